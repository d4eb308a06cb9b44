/*
 * Serves a VST3 plug-in view as both its IPlugFrame and its Linux IRunLoop, recording resize
 * requests and the file-descriptor handlers and timers the plug-in registers. Tests drive it in
 * real time with pump, pumpFor and pumpUntil, which poll the descriptors and fire due timers until
 * a deadline. With the manual clock, advance instead moves time forward through virtualOffset and
 * fires each timer at the moment it is due. Each registration carries a serial from nextSerial, so
 * a dispatch pass can skip entries removed by earlier callbacks. The counts field tallies
 * registrations, callbacks and the thread CPU time they take.
 */
#include "grundmoor/testhost/PlugFrameRunLoop.h"

#include <ctime>

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace grundmoor::testhost {

namespace {
// CPU time of the calling thread: what the plug-in's callbacks cost, whatever else the machine does.
double threadCpuSeconds ()
{
	timespec t {};
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	// For example, 2 s and 500000000 ns give 2.5.
	return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}
} // namespace

using namespace Steinberg;
using Linux::FileDescriptor;
using Linux::IEventHandler;
using Linux::ITimerHandler;
using Linux::TimerInterval;

// Only kManualClock selects the manual clock; every other kind runs in real time.
PlugFrameRunLoop::PlugFrameRunLoop (ClockKind clock) : manualClock (clock == kManualClock) {}

PlugFrameRunLoop::~PlugFrameRunLoop () = default;

tresult PLUGIN_API PlugFrameRunLoop::resizeView (IPlugView* view, ViewRect* newSize)
{
	if (!view || !newSize)
		return kInvalidArgument;
	// Every request is recorded, even one that onResize refuses. A refusal returns kResultFalse
	// without calling onSize.
	resizes.push_back ({newSize->getWidth (), newSize->getHeight ()});
	if (onResize && !onResize (newSize->getWidth (), newSize->getHeight ()))
		return kResultFalse;
	view->onSize (newSize);
	return kResultTrue;
}

tresult PLUGIN_API PlugFrameRunLoop::registerEventHandler (IEventHandler* handler, FileDescriptor fd)
{
	if (!handler || fd < 0)
		return kInvalidArgument;
	// The IPtr keeps the handler alive while it is registered. The same handler may be registered
	// several times, each entry with its own serial.
	eventHandlers.push_back ({nextSerial++, IPtr<IEventHandler> (handler), fd});
	++counts.eventHandlersRegistered;
	return kResultTrue;
}

tresult PLUGIN_API PlugFrameRunLoop::unregisterEventHandler (IEventHandler* handler)
{
	const auto before = eventHandlers.size ();
	// Released after the entries are gone: a handler's release may call back into the loop.
	std::vector<IPtr<IEventHandler>> gone;
	for (auto& e : eventHandlers)
		if (e.handler.get () == handler)
			gone.push_back (e.handler);
	// Every entry for this handler goes at once, and the count rises by the number removed, for
	// example 2 for a handler registered on two descriptors. If nothing matches, including a null
	// handler, the result is kInvalidArgument.
	std::erase_if (eventHandlers, [&] (const EventEntry& e) { return e.handler.get () == handler; });
	if (eventHandlers.size () == before)
		return kInvalidArgument;
	counts.eventHandlersUnregistered += before - eventHandlers.size ();
	return kResultTrue;
}

tresult PLUGIN_API PlugFrameRunLoop::registerTimer (ITimerHandler* handler, TimerInterval milliseconds)
{
	if (!handler)
		return kInvalidArgument;
	// An interval of 0 becomes 1 ms. The first firing is one interval after registration.
	const TimerInterval interval = std::max<TimerInterval> (milliseconds, 1);
	timers.push_back ({nextSerial++, IPtr<ITimerHandler> (handler), interval,
	                   now () + std::chrono::milliseconds (interval)});
	++counts.timersRegistered;
	return kResultTrue;
}

tresult PLUGIN_API PlugFrameRunLoop::unregisterTimer (ITimerHandler* handler)
{
	const auto before = timers.size ();
	// As with event handlers, gone holds the removed handlers until return, so each release
	// happens after the list no longer contains them.
	std::vector<IPtr<ITimerHandler>> gone;
	for (auto& t : timers)
		if (t.handler.get () == handler)
			gone.push_back (t.handler);
	std::erase_if (timers, [&] (const TimerEntry& t) { return t.handler.get () == handler; });
	if (timers.size () == before)
		return kInvalidArgument;
	counts.timersUnregistered += before - timers.size ();
	return kResultTrue;
}

tresult PLUGIN_API PlugFrameRunLoop::queryInterface (const TUID iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// FUnknown is answered with the IPlugFrame base. Each success adds a reference that the caller
	// must release.
	if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
		*obj = static_cast<IPlugFrame*> (this);
	else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		*obj = static_cast<Linux::IRunLoop*> (this);
	else
	{
		*obj = nullptr;
		return kNoInterface;
	}
	addRef ();
	return kResultOk;
}

uint32 PLUGIN_API PlugFrameRunLoop::addRef () { return ++refCount; }

uint32 PLUGIN_API PlugFrameRunLoop::release ()
{
	const uint32 left = --refCount;
	// The object deletes itself, so it must have been created with new and must not be touched
	// after the count reaches zero.
	if (left == 0)
		delete this;
	return left;
}

std::vector<int> PlugFrameRunLoop::eventHandlerFds () const
{
	std::vector<int> fds;
	for (const auto& e : eventHandlers)
		fds.push_back (e.fd);
	return fds;
}

std::vector<TimerInterval> PlugFrameRunLoop::timerIntervals () const
{
	std::vector<TimerInterval> intervals;
	for (const auto& t : timers)
		intervals.push_back (t.interval);
	return intervals;
}

// The pointer is valid only until timers changes, so callers look the entry up again after every
// callback.
PlugFrameRunLoop::TimerEntry* PlugFrameRunLoop::findTimer (std::uint64_t serial)
{
	for (auto& t : timers)
		if (t.serial == serial)
			return &t;
	return nullptr;
}

bool PlugFrameRunLoop::hasEventEntry (std::uint64_t serial) const
{
	return std::any_of (eventHandlers.begin (), eventHandlers.end (),
	                    [&] (const EventEntry& e) { return e.serial == serial; });
}

void PlugFrameRunLoop::dispatchFds (int timeoutMilliseconds)
{
	if (eventHandlers.empty ())
		return;
	// The handlers may (un)register others while they run: work on a copy that keeps them alive.
	const std::vector<EventEntry> entries = eventHandlers;
	std::vector<pollfd> fds;
	for (const auto& e : entries)
		fds.push_back ({e.fd, POLLIN, 0});
	// A timeout of 0 checks without waiting. An error or a timeout dispatches nothing.
	const int ready = poll (fds.data (), fds.size (), timeoutMilliseconds);
	if (ready <= 0)
		return;
	for (size_t i = 0; i < entries.size (); ++i)
	{
		// A descriptor that hung up or failed is dispatched too. An entry that an earlier callback
		// in this pass unregistered is skipped by its serial.
		if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || !hasEventEntry (entries[i].serial))
			continue;
		++counts.fdCallbacks;
		const double before = threadCpuSeconds ();
		entries[i].handler->onFDIsSet (entries[i].fd);
		counts.callbackCpuSeconds += threadCpuSeconds () - before;
	}
}

int PlugFrameRunLoop::fireDueTimers (Clock::time_point limit, bool exactSchedule)
{
	struct Due
	{
		Clock::time_point at;
		std::uint64_t serial;
		IPtr<ITimerHandler> handler;
	};
	std::vector<Due> due;
	// Due timers are copied with their own references and sorted by due time, then by registration
	// order. Handlers can therefore change timers while this list is fired.
	for (const auto& t : timers)
		if (t.due <= limit)
			due.push_back ({t.due, t.serial, t.handler});
	std::sort (due.begin (), due.end (), [] (const Due& a, const Due& b) {
		return a.at != b.at ? a.at < b.at : a.serial < b.serial;
	});
	int fired = 0;
	for (const auto& d : due)
	{
		TimerEntry* entry = findTimer (d.serial);
		if (!entry) // unregistered by a timer that fired before it
			continue;
		if (exactSchedule && d.at > now ())
			virtualOffset += d.at - now (); // virtual time moves to the timer's moment
		const auto interval = std::chrono::milliseconds (entry->interval);
		// The next due time counts from the scheduled moment, not the firing moment, so a 10 ms
		// timer due at 100 keeps 110, 120 even if fired at 103.
		entry->due = d.at + interval;
		// A loop that fell behind fires a late timer once, not once per missed interval.
		if (!exactSchedule && entry->due <= now ())
			entry->due = now () + interval;
		++counts.timerCallbacks;
		++fired;
		const double before = threadCpuSeconds ();
		// The call goes through the copied reference, so a handler that unregisters itself stays
		// alive until it returns.
		d.handler->onTimer ();
		counts.callbackCpuSeconds += threadCpuSeconds () - before;
	}
	return fired;
}

PlugFrameRunLoop::Clock::time_point PlugFrameRunLoop::nextTimerDue () const
{
	auto next = Clock::time_point::max ();
	for (const auto& t : timers)
		next = std::min (next, t.due);
	return next;
}

void PlugFrameRunLoop::pump (int milliseconds) { pumpFor (std::chrono::milliseconds (std::max (milliseconds, 0))); }

void PlugFrameRunLoop::pumpFor (Clock::duration duration)
{
	if (manualClock)
	{
		advanceBy (duration); // no time would pass while waiting
		return;
	}
	const auto end = now () + duration;
	do
	{
		// next is bounded by end, so a wait never runs past the pump's end. The wait is rounded up
		// to whole milliseconds and clamped to 0..1000, so a timer 2.3 ms away gives a 3 ms
		// timeout. The do-while runs at least once, even for a zero duration.
		auto next = end;
		for (const auto& t : timers)
			next = std::min (next, t.due);
		const auto wait = std::chrono::ceil<std::chrono::milliseconds> (next - now ()).count ();
		const int timeout = static_cast<int> (std::clamp<long long> (wait, 0, 1000));
		if (eventHandlers.empty ())
		{
			if (timeout > 0)
				poll (nullptr, 0, timeout);
		}
		else
			dispatchFds (timeout);
		// Because the schedule is not exact, a timer that is late by several intervals fires once.
		fireDueTimers (now (), false);
	} while (now () < end);
}

bool PlugFrameRunLoop::pumpUntil (const std::function<bool ()>& done, int timeoutMilliseconds)
{
	const auto end = now () + std::chrono::milliseconds (std::max (timeoutMilliseconds, 0));
	// A condition already met costs no pumping. After that, done is checked after each slice of at
	// most 10 ms, and once more after the deadline.
	if (done ())
		return true;
	while (now () < end)
	{
		pumpFor (std::min<Clock::duration> (std::chrono::milliseconds (10), end - now ()));
		if (done ())
			return true;
	}
	return done ();
}

void PlugFrameRunLoop::advance (int milliseconds) { advanceBy (std::chrono::milliseconds (std::max (milliseconds, 0))); }

void PlugFrameRunLoop::advanceBy (Clock::duration duration)
{
	// A negative duration becomes zero. Ready descriptors are still dispatched once and overdue
	// timers still fire.
	const auto end = now () + std::max (duration, Clock::duration::zero ());
	for (;;)
	{
		dispatchFds (0);
		// One timer at a time, so each sees the moment it is due and later ones follow in order.
		auto next = Clock::time_point::max ();
		for (const auto& t : timers)
			next = std::min (next, t.due);
		if (next > end)
			break;
		// Only the timers due at next fire in this pass; their new due times come back in later
		// passes. For example, timers of 10 and 25 ms advanced by 30 fire at 10, 20, 25 and 30.
		fireDueTimers (next, true);
	}
	// Time ends at exactly end, even when the last timer fired earlier.
	if (end > now ())
		virtualOffset += end - now ();
}

} // namespace grundmoor::testhost
