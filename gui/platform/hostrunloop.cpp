// Timers on the host's Steinberg::Linux::IRunLoop.
#include "platform.h"
#include "runloophandler.h"

#include "vstgui/lib/cvstguitimer.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

namespace VSTGUI {
namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

// The timers of one interval share one of the host's timers, so that one wake-up of the host's loop
// fires them all (the editor's ticks, a meter's, the library's own) and the windows are painted once
// after them. A timer that joins a running group fires first on the group's first tick at least one
// interval after it joined.
class TimerGroup : public RunLoopHandler<Steinberg::Linux::ITimerHandler>
{
public:
	explicit TimerGroup (uint32_t ms) : interval (std::chrono::milliseconds (ms)) {}
	virtual ~TimerGroup () = default;

	void PLUGIN_API onTimer () override
	{
		addRef (); // a callback may stop every timer of the group, and so release it
		{
			X11DispatchScope dispatch; // what they invalidate is painted below, not on a timer of its own
			const auto now = Clock::now ();
			// A callback may stop, start or delete any timer: each one is looked up again before it fires.
			const auto due = members;
			for (const Member& m : due)
			{
				auto it = std::find_if (members.begin (), members.end (),
				                        [&] (const Member& x) { return x.timer == m.timer && x.serial == m.serial; });
				if (it == members.end ())
					continue;
				if (!it->fired)
				{
					// Host timers come a little early as often as late.
					if (now - it->joined < interval - std::chrono::milliseconds (1))
						continue;
					it->fired = true;
				}
				m.timer->fire ();
			}
		}
		paintInvalidX11Windows ();
		handleQueuedX11Events ();
		release ();
	}

	struct Member
	{
		CVSTGUITimer* timer;
		uint64_t serial; // tells a new timer at a freed one's address from it
		Clock::time_point joined;
		bool fired;
	};
	const Clock::duration interval;
	std::vector<Member> members;
};

class HostRunLoop : public IRunLoop
{
public:
	explicit HostRunLoop (Steinberg::Linux::IRunLoop* h) : host (h) { host->addRef (); }
	~HostRunLoop () noexcept override
	{
		for (auto& [ms, group] : groups)
		{
			host->unregisterTimer (group);
			group->members.clear ();
			group->release ();
		}
		host->release ();
	}
	bool registerTimer (CVSTGUITimer* timer, uint32_t ms) override
	{
		unregisterTimer (timer);
		auto it = groups.find (ms);
		// The host's first call of a new timer comes an interval after it was registered.
		bool first = false;
		if (it == groups.end ())
		{
			auto* group = new TimerGroup (ms);
			if (host->registerTimer (group, ms) != Steinberg::kResultOk)
			{
				group->release ();
				return false;
			}
			it = groups.emplace (ms, group).first;
			first = true;
		}
		it->second->members.push_back ({timer, ++serials, Clock::now (), first});
		return true;
	}
	void unregisterTimer (CVSTGUITimer* timer) override
	{
		for (auto it = groups.begin (); it != groups.end (); ++it)
		{
			auto& members = it->second->members;
			auto m = std::find_if (members.begin (), members.end (), [&] (const auto& x) { return x.timer == timer; });
			if (m == members.end ())
				continue;
			members.erase (m);
			if (members.empty ())
			{
				host->unregisterTimer (it->second);
				it->second->release ();
				groups.erase (it);
			}
			return;
		}
	}
	Steinberg::Linux::IRunLoop* getHost () const { return host; }

private:
	Steinberg::Linux::IRunLoop* host;
	std::map<uint32_t, TimerGroup*> groups; // by interval
	uint64_t serials {0};
};

HostRunLoop* installed = nullptr;

// Every run loop an editor handed in, with the number of editors that use it: the timers run on
// one of them, and move to another when that one's last editor goes.
struct AttachedLoop
{
	Steinberg::Linux::IRunLoop* host;
	int users;
};
std::vector<AttachedLoop>& attachedLoops ()
{
	static std::vector<AttachedLoop> loops;
	return loops;
}

void install (Steinberg::Linux::IRunLoop* runLoop)
{
	installed = new HostRunLoop (runLoop);
	RunLoop::set (installed); // registers the running timers with it
}

} // namespace

void attachHostRunLoop (Steinberg::Linux::IRunLoop* runLoop)
{
	if (!runLoop)
		return;
	auto& loops = attachedLoops ();
	auto it = std::find_if (loops.begin (), loops.end (), [&] (const auto& l) { return l.host == runLoop; });
	if (it == loops.end ())
	{
		runLoop->addRef ();
		loops.push_back ({runLoop, 0});
		it = std::prev (loops.end ());
	}
	++it->users;
	if (!installed)
		install (runLoop);
}

void detachHostRunLoop (Steinberg::Linux::IRunLoop* runLoop)
{
	auto& loops = attachedLoops ();
	auto it = std::find_if (loops.begin (), loops.end (), [&] (const auto& l) { return l.host == runLoop; });
	if (it == loops.end () || --it->users > 0)
		return;
	loops.erase (it);
	if (installed && installed->getHost () == runLoop)
	{
		RunLoop::clear (installed); // takes the timers off this loop
		delete installed;
		installed = nullptr;
		if (!loops.empty ())
			install (loops.front ().host);
	}
	runLoop->release ();
}

} // namespace Platform
} // namespace VSTGUI
