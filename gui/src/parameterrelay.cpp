#include "parameterrelay.h"

#include "base/source/updatehandler.h"

#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace VSTGUI {

using namespace Steinberg;

// Every relay made, by the object it is subscribed to. Only UI threads come here. No reference is
// taken on a parameter (its count would be touched from two threads); when one goes, its relays
// stay under its address, which a later object there (most often a parameter of a later
// controller) finds subscribed already.
class ParameterRelayPool
{
public:
	static ParameterRelayPool& instance ()
	{
		static ParameterRelayPool pool;
		return pool;
	}

	ParameterRelay* take (Vst::Parameter* parameter)
	{
		FUnknown* subject = parameter->unknownCast (); // what the update handler reports
		std::lock_guard<std::mutex> guard (mutex);
		auto& relays = bySubject[subject];
		for (auto* relay : relays)
			if (!relay->inUse)
			{
				relay->inUse = true;
				return relay;
			}
		auto* relay = new ParameterRelay (subject);
		relay->inUse = true;
		relays.push_back (relay);
		parameter->addDependent (relay);
		return relay;
	}

	void giveBack (ParameterRelay* relay)
	{
		std::lock_guard<std::mutex> guard (mutex);
		relay->inUse = false;
	}

private:
	// At unload, when nothing notifies any more. The subjects may be gone: the relays are
	// removed from the handler by themselves alone.
	~ParameterRelayPool ()
	{
		for (auto& [subject, relays] : bySubject)
			for (auto* relay : relays)
			{
				if (auto* handler = FObject::getUpdateHandler ())
					handler->removeDependent (nullptr, relay);
				relay->release ();
			}
	}

	std::mutex mutex;
	std::unordered_map<FUnknown*, std::vector<ParameterRelay*>> bySubject;
};

ParameterRelay* ParameterRelay::link (Vst::Parameter* parameter, ParameterChangeTarget* t)
{
	ParameterRelay* relay = ParameterRelayPool::instance ().take (parameter);
	relay->target.store (t, std::memory_order_seq_cst);
	return relay;
}

void ParameterRelay::unlink ()
{
	// A notification from another thread either sees no target, or counted itself before it
	// read the target and is waited for (both sides sequentially consistent).
	target.store (nullptr, std::memory_order_seq_cst);
	while (readers.load (std::memory_order_seq_cst) > 0)
		std::this_thread::yield ();
	ParameterRelayPool::instance ().giveBack (this);
}

void PLUGIN_API ParameterRelay::update (FUnknown* changedUnknown, int32 message)
{
	if (message != IDependent::kChanged || changedUnknown != subject)
		return;
	readers.fetch_add (1, std::memory_order_seq_cst);
	ParameterChangeTarget* t = target.load (std::memory_order_seq_cst);
	if (t && t->isOwnThread ())
	{
		// The target is only released on its own thread, which is here now: not counted, so
		// that a change it applies may unbind it.
		readers.fetch_sub (1, std::memory_order_seq_cst);
		t->changedHere ();
		return;
	}
	if (t)
		t->changedElsewhere ();
	readers.fetch_sub (1, std::memory_order_seq_cst);
}

} // namespace VSTGUI
