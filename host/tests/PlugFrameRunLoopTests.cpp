// The host's frame and run loop: timers in time order, fds, registrations, references, resizes.
#include "grundmoor/testhost/PlugFrameRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace grundmoor::testhost;
using namespace Steinberg;

namespace {

// A counted handler, as a plug-in makes them.
template <typename Interface>
class Counted : public Interface
{
public:
	// Hands itself out with one more reference, which the caller gives back with release.
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
		{
			addRef ();
			*obj = this;
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return ++refs; }
	// The tests compare refs to see which references the loop took and gave back.
	uint32 PLUGIN_API release () override { return --refs; } // on the test's stack: never deleted
	uint32 refs = 1;
};

class Timer : public Counted<Linux::ITimerHandler>
{
public:
	// All timers share one log, so it records the order across them.
	Timer (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}
	void PLUGIN_API onTimer () override
	{
		log.push_back (name);
		if (onFire)
			onFire ();
	}
	std::string name;
	std::vector<std::string>& log;
	std::function<void ()> onFire;
};

class Reader : public Counted<Linux::IEventHandler>
{
public:
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
	{
		char c;
		// Reads until read stops returning a byte; on a non-blocking pipe an empty pipe ends the
		// loop rather than blocking it.
		while (read (fd, &c, 1) == 1)
			++bytes;
		calls.push_back (fd);
	}
	std::vector<int> calls;
	int bytes = 0;
};

// Just enough of a view for resizeView.
class SizedView : public Counted<IPlugView>
{
public:
	explicit SizedView (std::vector<std::string>& l) : log (l) {}
	tresult PLUGIN_API isPlatformTypeSupported (FIDString) override { return kResultFalse; }
	tresult PLUGIN_API attached (void*, FIDString) override { return kResultFalse; }
	tresult PLUGIN_API removed () override { return kResultOk; }
	tresult PLUGIN_API onWheel (float) override { return kResultFalse; }
	tresult PLUGIN_API onKeyDown (char16, int16, int16) override { return kResultFalse; }
	tresult PLUGIN_API onKeyUp (char16, int16, int16) override { return kResultFalse; }
	tresult PLUGIN_API getSize (ViewRect*) override { return kResultFalse; }
	tresult PLUGIN_API onSize (ViewRect* r) override
	{
		log.push_back ("onSize " + std::to_string (r->getWidth ()) + "x" + std::to_string (r->getHeight ()));
		return kResultTrue;
	}
	tresult PLUGIN_API onFocus (TBool) override { return kResultOk; }
	tresult PLUGIN_API setFrame (IPlugFrame*) override { return kResultOk; }
	tresult PLUGIN_API canResize () override { return kResultTrue; }
	tresult PLUGIN_API checkSizeConstraint (ViewRect*) override { return kResultTrue; }
	std::vector<std::string>& log;
};

} // namespace

TEST (PlugFrameRunLoop, TimersFireInTimeOrderAsOftenAsTheirIntervalFits)
{
	// The manual clock moves only through advance, so firing times are exact.
	auto loop = owned (new PlugFrameRunLoop (PlugFrameRunLoop::kManualClock));
	std::vector<std::string> log;
	Timer a ("a", log), b ("b", log), c ("c", log);
	ASSERT_EQ (loop->registerTimer (&a, 10), kResultTrue);
	ASSERT_EQ (loop->registerTimer (&b, 25), kResultTrue);
	ASSERT_EQ (loop->registerTimer (&c, 40), kResultTrue);
	loop->advance (50);
	// 10 a, 20 a, 25 b, 30 a, 40 a c, 50 a b: timers due together fire in registration order.
	const std::vector<std::string> expected = {"a", "a", "b", "a", "a", "c", "a", "b"};
	EXPECT_EQ (log, expected);
	EXPECT_EQ (loop->totals ().timerCallbacks, expected.size ());
	log.clear ();
	loop->advance (9);
	EXPECT_TRUE (log.empty ()) << "the next is due at 60";
	// At 60 only a is due; b's next is 75 and c's is 80.
	loop->advance (1);
	EXPECT_EQ (log, std::vector<std::string> {"a"});
	loop->unregisterTimer (&a);
	loop->unregisterTimer (&b);
	loop->unregisterTimer (&c);
}

TEST (PlugFrameRunLoop, NextTimerDueIsTheEarliestRegisteredTimersMoment)
{
	using std::chrono::milliseconds;
	auto loop = owned (new PlugFrameRunLoop (PlugFrameRunLoop::kManualClock));
	const PlugFrameRunLoop::Clock::time_point start {}; // the manual clock starts at the epoch
	EXPECT_EQ (loop->nextTimerDue (), PlugFrameRunLoop::Clock::time_point::max ());
	std::vector<std::string> log;
	Timer a ("a", log), b ("b", log);
	loop->registerTimer (&a, 25);
	loop->registerTimer (&b, 10);
	// The earliest due timer counts, not the first registered.
	EXPECT_EQ (loop->nextTimerDue (), start + milliseconds (10));
	loop->advance (10); // b fired and is due at 20, a still at 25
	EXPECT_EQ (loop->nextTimerDue (), start + milliseconds (20));
	loop->unregisterTimer (&b);
	EXPECT_EQ (loop->nextTimerDue (), start + milliseconds (25));
	loop->unregisterTimer (&a);
	EXPECT_EQ (loop->nextTimerDue (), PlugFrameRunLoop::Clock::time_point::max ());
}

TEST (PlugFrameRunLoop, ATimerUnregisteredByAnotherDoesNotFireAfterIt)
{
	auto loop = owned (new PlugFrameRunLoop (PlugFrameRunLoop::kManualClock));
	std::vector<std::string> log;
	Timer first ("first", log), second ("second", log), third ("third", log);
	first.onFire = [&] {
		loop->unregisterTimer (&second);
		// Example: fired at 10, so third is due at 15, and second, also due at 10, does not fire.
		loop->registerTimer (&third, 5); // registered while firing: due 5 ms later, not at once
	};
	loop->registerTimer (&first, 10);
	loop->registerTimer (&second, 10);
	loop->advance (10);
	EXPECT_EQ (log, std::vector<std::string> {"first"});
	EXPECT_EQ (second.refs, 1u) << "its reference was given back";
	loop->unregisterTimer (&first);
	// From 10 to 15 only third is still registered and due.
	loop->advance (5);
	EXPECT_EQ (log, (std::vector<std::string> {"first", "third"}));
	loop->unregisterTimer (&third);
	EXPECT_EQ (loop->timerCount (), 0u);
}

TEST (PlugFrameRunLoop, RegistrationsAreCountedAndHoldAReference)
{
	auto loop = owned (new PlugFrameRunLoop);
	std::vector<std::string> log;
	Timer t ("t", log);
	Reader r;
	int fds[2];
	// Non-blocking, so Reader's read loop ends once the pipe is empty.
	ASSERT_EQ (pipe2 (fds, O_NONBLOCK), 0);

	struct Case
	{
		const char* what;
		tresult result;
		tresult expected;
	};
	// Every call runs while the array is built, before anything is registered, so unregistering t
	// and r is refused as unknown.
	const Case refused[] = {
	    {"a null timer", loop->registerTimer (nullptr, 10), kInvalidArgument},
	    {"a null event handler", loop->registerEventHandler (nullptr, fds[0]), kInvalidArgument},
	    {"a negative fd", loop->registerEventHandler (&r, -1), kInvalidArgument},
	    {"an unknown timer", loop->unregisterTimer (&t), kInvalidArgument},
	    {"an unknown event handler", loop->unregisterEventHandler (&r), kInvalidArgument},
	};
	for (const auto& c : refused)
		EXPECT_EQ (c.result, c.expected) << c.what;

	ASSERT_EQ (loop->registerTimer (&t, 33), kResultTrue);
	ASSERT_EQ (loop->registerEventHandler (&r, fds[0]), kResultTrue);
	// 2 means the loop holds one reference for each registration.
	EXPECT_EQ (t.refs, 2u);
	EXPECT_EQ (r.refs, 2u);
	EXPECT_EQ (loop->timerCount (), 1u);
	EXPECT_EQ (loop->eventHandlerCount (), 1u);
	EXPECT_EQ (loop->timerIntervals (), std::vector<Linux::TimerInterval> {33});
	EXPECT_EQ (loop->eventHandlerFds (), std::vector<int> {fds[0]});

	EXPECT_EQ (loop->unregisterTimer (&t), kResultTrue);
	EXPECT_EQ (loop->unregisterEventHandler (&r), kResultTrue);
	EXPECT_EQ (t.refs, 1u);
	EXPECT_EQ (r.refs, 1u);
	EXPECT_EQ (loop->timerCount (), 0u);
	EXPECT_EQ (loop->eventHandlerCount (), 0u);
	const auto& totals = loop->totals ();
	// The totals keep counting after unregistration, unlike timerCount and eventHandlerCount.
	EXPECT_EQ (totals.timersRegistered, 1u);
	EXPECT_EQ (totals.timersUnregistered, 1u);
	EXPECT_EQ (totals.eventHandlersRegistered, 1u);
	EXPECT_EQ (totals.eventHandlersUnregistered, 1u);
	close (fds[0]);
	close (fds[1]);
}

TEST (PlugFrameRunLoop, OffersFrameAndRunLoopAndLivesUntilTheLastRelease)
{
	bool gone = false;
	struct Watched : PlugFrameRunLoop
	{
		explicit Watched (bool& g) : flag (g) {}
		// The destructor sets the flag, so the test sees when the last release deletes the loop.
		~Watched () override { flag = true; }
		bool& flag;
	};
	auto* loop = new Watched (gone);
	EXPECT_EQ (loop->referenceCount (), 1u);

	const FUID* offered[] = {&IPlugFrame::iid, &Linux::IRunLoop::iid, &FUnknown::iid};
	for (const FUID* iid : offered)
	{
		void* obj = nullptr;
		ASSERT_EQ (loop->queryInterface (iid->toTUID (), &obj), kResultOk);
		ASSERT_NE (obj, nullptr);
		// Each query adds one reference, given back at once so the next round starts from 1 again.
		EXPECT_EQ (loop->referenceCount (), 2u);
		static_cast<FUnknown*> (obj)->release ();
	}
	void* run = nullptr;
	loop->queryInterface (Linux::IRunLoop::iid, &run);
	// The pointer handed out for IRunLoop is the loop's own IRunLoop base.
	EXPECT_EQ (run, static_cast<Linux::IRunLoop*> (loop));
	static_cast<Linux::IRunLoop*> (run)->release ();

	// Starts non-null to show that a refused query clears the out pointer.
	void* none = &gone;
	EXPECT_EQ (loop->queryInterface (IPlugView::iid, &none), kNoInterface);
	EXPECT_EQ (none, nullptr);
	EXPECT_EQ (loop->referenceCount (), 1u);

	loop->addRef ();
	loop->release ();
	EXPECT_FALSE (gone);
	// The release that takes the count from 1 to 0 deletes the loop.
	loop->release ();
	EXPECT_TRUE (gone);
}

TEST (PlugFrameRunLoop, CallsTheEventHandlerWhenItsFdHasData)
{
	auto loop = owned (new PlugFrameRunLoop);
	Reader r;
	int fds[2];
	ASSERT_EQ (pipe2 (fds, O_NONBLOCK), 0);
	loop->registerEventHandler (&r, fds[0]);
	// A pass with nothing readable calls no handler.
	loop->advance (0);
	EXPECT_TRUE (r.calls.empty ()) << "nothing to read yet";
	ASSERT_EQ (write (fds[1], "xy", 2), 2);
	EXPECT_TRUE (loop->pumpUntil ([&] { return r.bytes == 2; }, 5000));
	ASSERT_FALSE (r.calls.empty ());
	EXPECT_EQ (r.calls.front (), fds[0]);
	EXPECT_EQ (loop->totals ().fdCallbacks, r.calls.size ());
	// As hosts do: with everything read, the handler is not called again until new data comes.
	const auto calls = r.calls.size ();
	// Pumping 50 ms more with the pipe drained adds no call.
	loop->pump (50);
	EXPECT_EQ (r.calls.size (), calls);
	loop->unregisterEventHandler (&r);
	close (fds[0]);
	close (fds[1]);
}

TEST (PlugFrameRunLoop, PumpRunsTimersInRealTime)
{
	auto loop = owned (new PlugFrameRunLoop);
	std::vector<std::string> log;
	Timer t ("t", log);
	loop->registerTimer (&t, 5);
	// With a 5 ms timer on the real clock, three firings well within 10000 ms.
	EXPECT_TRUE (loop->pumpUntil ([&] { return log.size () >= 3; }, 10000));
	loop->unregisterTimer (&t);
	const auto fired = log.size ();
	loop->pump (20);
	EXPECT_EQ (log.size (), fired) << "an unregistered timer stays quiet";
}

TEST (PlugFrameRunLoop, ResizeViewResizesTheWindowThenTellsTheView)
{
	auto loop = owned (new PlugFrameRunLoop);
	std::vector<std::string> log;
	SizedView view (log);
	bool accept = true;
	// Stands in for the host window; its return value decides whether the size is accepted.
	loop->setResizeHandler ([&] (int32 w, int32 h) {
		log.push_back ("window " + std::to_string (w) + "x" + std::to_string (h));
		return accept;
	});
	ViewRect r (0, 0, 300, 200);
	// The window is resized first, then the view is told.
	EXPECT_EQ (loop->resizeView (&view, &r), kResultTrue);
	EXPECT_EQ (log, (std::vector<std::string> {"window 300x200", "onSize 300x200"}));

	log.clear ();
	accept = false;
	EXPECT_EQ (loop->resizeView (&view, &r), kResultFalse);
	EXPECT_EQ (log, std::vector<std::string> {"window 300x200"}) << "a refused size is not passed on";
	EXPECT_EQ (loop->resizeView (&view, nullptr), kInvalidArgument);
	// The refused size still counts as a request, and the null rect does not, which leaves two.
	EXPECT_EQ (loop->resizeRequests ().size (), 2u);
}
