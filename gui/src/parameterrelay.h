// Carries a parameter's change notifications to a binding that may go while another thread is
// notifying it.
#pragma once

#include "base/source/fobject.h"
#include "public.sdk/source/vst/vstparameters.h"

#include <atomic>

namespace VSTGUI {

// What a relay tells of a change.
class ParameterChangeTarget
{
public:
	// Whether the calling thread is the target's own (its UI thread).
	virtual bool isOwnThread () const = 0;
	// On the target's own thread, at once.
	virtual void changedHere () = 0;
	// On any other thread: may only raise atomic flags.
	virtual void changedElsewhere () = 0;

protected:
	~ParameterChangeTarget () = default;
};

// The dependent registered with the update handler in a binding's place. The handler calls its
// dependents after releasing its lock and removing one does not wait for such a call, so a
// relay is never freed while the process runs: a released binding unlinks it (waiting for a
// notification from another thread that has already read the link), and it stays subscribed to
// its parameter for the next binding of that parameter. Nor is it ever removed while a
// notification could be under way.
class ParameterRelay final : public Steinberg::FObject
{
public:
	// UI thread: a relay of the parameter, linked to the target from now on.
	static ParameterRelay* link (Steinberg::Vst::Parameter* parameter, ParameterChangeTarget* target);
	// UI thread: no call reaches the target once this returns; the relay goes back to the pool.
	void unlink ();

	void PLUGIN_API update (Steinberg::FUnknown* changedUnknown, Steinberg::int32 message) override;

private:
	explicit ParameterRelay (Steinberg::FUnknown* s) : subject (s) {}
	friend class ParameterRelayPool;

	Steinberg::FUnknown* const subject; // only compared: it may go before the relay
	std::atomic<ParameterChangeTarget*> target {nullptr};
	std::atomic<int> readers {0}; // notifications that may be reading target
	bool inUse {false};                // the pool's, under its lock
};

} // namespace VSTGUI
