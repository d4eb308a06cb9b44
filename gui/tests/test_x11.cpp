// X11 embedding on a private virtual X server (skipped where Xvfb is not installed).
#include "helpers.h"

#include "vstgui/plugin-bindings/vst3editor.h"

#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <thread>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace VSTGUI;
using namespace Steinberg;

namespace {

const std::string kDataDir = GRUNDMOOR_GUI_TEST_DATA;

// How the private server runs: more arguments, or in IPC and user namespaces of its own (where
// it cannot see this process's shared memory segments, as a server on another machine).
struct ServerOptions
{
	std::vector<std::string> arguments;
	bool ownIpcNamespace {false};
};

// Starts Xvfb on a display of its own and stops it again. The server picks a free display
// number and tells it when it is ready (-displayfd): a number guessed here might be another
// process's server.
class VirtualDisplay
{
public:
	explicit VirtualDisplay (const ServerOptions& options = {})
	{
		if (access ("/usr/bin/Xvfb", X_OK) != 0)
			return;
		if (options.ownIpcNamespace && access ("/usr/bin/unshare", X_OK) != 0)
			return;
		int ready[2];
		if (pipe (ready) != 0)
			return;
		std::vector<std::string> args;
		if (options.ownIpcNamespace)
			args = {"unshare", "--user", "--map-root-user", "--ipc", "/usr/bin/Xvfb"};
		else
			args = {"Xvfb"};
		const std::string fd = std::to_string (ready[1]);
		for (const char* a : {"-displayfd", fd.c_str (), "-screen", "0", "800x600x24", "-nolisten", "tcp"})
			args.emplace_back (a);
		args.insert (args.end (), options.arguments.begin (), options.arguments.end ());
		std::vector<char*> argv;
		for (auto& a : args)
			argv.push_back (a.data ());
		argv.push_back (nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_addclose (&actions, ready[0]);
		// Not the test's output: a server outliving a test that died would keep ctest waiting for
		// the end of that output.
		for (int fd : {0, 1, 2})
			posix_spawn_file_actions_addopen (&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
		const char* program = options.ownIpcNamespace ? "/usr/bin/unshare" : "/usr/bin/Xvfb";
		const bool spawned = posix_spawn (&pid, program, &actions, nullptr, argv.data (), environ) == 0;
		posix_spawn_file_actions_destroy (&actions);
		close (ready[1]);
		if (!spawned)
		{
			pid = 0;
			close (ready[0]);
			return;
		}
		// The number comes once the server accepts connections; nothing when it could not start.
		std::string number;
		pollfd waitFor {ready[0], POLLIN, 0};
		char c = 0;
		while (poll (&waitFor, 1, 10000) > 0 && read (ready[0], &c, 1) == 1 && c != '\n')
			number += c;
		close (ready[0]);
		if (number.empty ())
			return;
		name = ":" + number;
		display = XOpenDisplay (name.c_str ());
	}
	~VirtualDisplay ()
	{
		if (display)
			XCloseDisplay (display);
		if (pid > 0)
		{
			kill (pid, SIGTERM);
			waitpid (pid, nullptr, 0);
		}
	}
	Display* display {nullptr};
	std::string name;
	pid_t pid {0};
};

class RunLoopHost : public IPlugFrame, public Linux::IRunLoop
{
public:
	Linux::IEventHandler* events {nullptr};
	Linux::FileDescriptor fd {-1};
	std::vector<Linux::ITimerHandler*> timers;
	tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultOk; }
	tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* h, Linux::FileDescriptor f) override
	{
		events = h;
		fd = f;
		return kResultOk;
	}
	tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* h) override
	{
		if (events == h)
			events = nullptr;
		return kResultOk;
	}
	tresult PLUGIN_API registerTimer (Linux::ITimerHandler* h, Linux::TimerInterval) override
	{
		timers.push_back (h);
		return kResultOk;
	}
	tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* h) override
	{
		timers.erase (std::remove (timers.begin (), timers.end (), h), timers.end ());
		return kResultOk;
	}
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		{
			*obj = static_cast<Linux::IRunLoop*> (this);
			return kResultOk;
		}
		*obj = static_cast<IPlugFrame*> (this);
		return FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid)
		           ? kResultOk
		           : kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return 1; }
	uint32 PLUGIN_API release () override { return 1; }
};

// An editor embedded in a window of a private X server, with the host's side at hand.
struct X11Session
{
	VirtualDisplay server;
	std::string oldDisplay;
	Window parent {0};
	Window child {0};
	Vst::EditController* controller {nullptr};
	VST3Editor* editor {nullptr};
	RunLoopHost host;

	bool available () const { return server.display != nullptr; }
	explicit X11Session (std::function<VST3Editor* (Vst::EditController*)> make = {}, const ServerOptions& options = {})
	: server (options)
	{
		if (!server.display)
			return;
		oldDisplay = getenv ("DISPLAY") ? getenv ("DISPLAY") : "";
		setenv ("DISPLAY", server.name.c_str (), 1);
		Display* dpy = server.display;
		parent = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 0, 400, 240, 0, 0, 0);
		XMapWindow (dpy, parent);
		XSync (dpy, False);
		controller = new Vst::EditController ();
		controller->initialize (nullptr);
		editor = make ? make (controller) : new VST3Editor (controller, "view", (kDataDir + "/test.uidesc").c_str ());
	}
	bool open ()
	{
		editor->setFrame (&host);
		if (editor->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID) != kResultTrue)
			return false;
		XSync (server.display, False);
		Window root = 0, parentOut = 0, *children = nullptr;
		unsigned int count = 0;
		XQueryTree (server.display, parent, &root, &parentOut, &children, &count);
		if (count > 0)
			child = children[0];
		if (children)
			XFree (children);
		return child != 0;
	}
	// What the host's run loop would do for a while.
	void pump (int rounds = 3)
	{
		for (int i = 0; i < rounds; ++i)
		{
			if (host.events)
				host.events->onFDIsSet (0);
			for (auto* t : std::vector<Linux::ITimerHandler*> (host.timers))
				t->onTimer ();
			XSync (server.display, False);
		}
	}
	XEvent buttonEvent (bool press, unsigned int number, int x, int y, unsigned int state = 0)
	{
		XEvent e {};
		e.xbutton.type = press ? ButtonPress : ButtonRelease;
		e.xbutton.display = server.display;
		e.xbutton.window = child;
		e.xbutton.x = x;
		e.xbutton.y = y;
		e.xbutton.button = number;
		e.xbutton.state = state;
		e.xbutton.time = static_cast<Time> (1000 * (++clicks));
		e.xbutton.same_screen = True;
		return e;
	}
	void button (bool press, unsigned int number, int x, int y, unsigned int state = 0)
	{
		XEvent e = buttonEvent (press, number, x, y, state);
		XSendEvent (server.display, child, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
		XSync (server.display, False);
		if (host.events)
			host.events->onFDIsSet (0);
	}
	// A move with the left button down.
	static XEvent leftButtonMotion (int x, int y)
	{
		XEvent e {};
		e.xmotion.type = MotionNotify;
		e.xmotion.x = x;
		e.xmotion.y = y;
		e.xmotion.state = Button1Mask;
		e.xmotion.same_screen = True;
		return e;
	}
	// The test description's knob (Gain), at 20, 60 and 60 wide.
	CKnob* knob () const
	{
		auto* root = dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0));
		return root ? dynamic_cast<CKnob*> (root->getView (2)) : nullptr;
	}
	// The description's option menu (Mode), at 100, 75 and 120 x 22.
	COptionMenu* menu () const
	{
		auto* root = dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0));
		return root ? dynamic_cast<COptionMenu*> (root->getView (3)) : nullptr;
	}
	// A key pressed on the server's keyboard, as it reaches the editor's window (when selected).
	void key (KeySym sym)
	{
		XEvent e {};
		e.xkey.type = KeyPress;
		e.xkey.keycode = XKeysymToKeycode (server.display, sym);
		e.xkey.same_screen = True;
		send (e, KeyPressMask);
	}
	// The text edit inside the description's inner container.
	CTextEdit* textEdit () const
	{
		auto* root = dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0));
		auto* inner = root ? dynamic_cast<CViewContainer*> (root->getView (5)) : nullptr;
		return inner ? dynamic_cast<CTextEdit*> (inner->getView (0)) : nullptr;
	}
	// Rounds of the host's loop until the condition holds: what the editor's own connection asked
	// of the server may reach it after our questions, and a paint waits for the server to have
	// read the last one (a millisecond or two on a busy machine).
	bool pumpUntil (const std::function<bool ()>& condition, int rounds = 50)
	{
		for (int i = 0; i < rounds; ++i)
		{
			if (condition ())
				return true;
			pump (1);
			usleep (1000);
		}
		return condition ();
	}
	Window focus () const
	{
		Window w = 0;
		int revert = 0;
		XGetInputFocus (server.display, &w, &revert);
		return w;
	}
	long childEventMasks () const
	{
		XWindowAttributes a {};
		XGetWindowAttributes (server.display, child, &a);
		return a.all_event_masks;
	}
	void send (XEvent& e, long mask)
	{
		post (e, mask);
		if (host.events)
			host.events->onFDIsSet (0);
	}
	// Sends the event to the editor's window and waits until it has reached the editor's socket,
	// without calling the editor.
	bool post (XEvent& e, long mask)
	{
		e.xany.display = server.display;
		e.xany.window = child;
		XSendEvent (server.display, child, False, mask, &e);
		XSync (server.display, False);
		return socketReadable (1000);
	}
	bool socketReadable (int milliseconds)
	{
		pollfd p {host.fd, POLLIN, 0};
		return host.fd >= 0 && poll (&p, 1, milliseconds) > 0 && (p.revents & POLLIN) != 0;
	}
	// The host's loop as hosts run it: the event handler only when poll finds the editor's socket
	// readable, the timers every 16 ms; until the condition holds or the time is up.
	bool pumpAsAHost (const std::function<bool ()>& condition, int milliseconds)
	{
		using Clock = std::chrono::steady_clock;
		const auto end = Clock::now () + std::chrono::milliseconds (milliseconds);
		auto timersDue = Clock::now () + std::chrono::milliseconds (16);
		while (!condition ())
		{
			const auto now = Clock::now ();
			if (now >= end)
				return false;
			const auto wait = std::chrono::ceil<std::chrono::milliseconds> (std::min (timersDue, end) - now);
			if (host.events && socketReadable (static_cast<int> (wait.count ())))
				host.events->onFDIsSet (host.fd);
			if (Clock::now () >= timersDue)
			{
				for (auto* t : std::vector<Linux::ITimerHandler*> (host.timers))
					t->onTimer ();
				timersDue = Clock::now () + std::chrono::milliseconds (16);
			}
		}
		return true;
	}
	~X11Session ()
	{
		if (!server.display)
			return;
		if (editor)
		{
			editor->removed ();
			editor->setFrame (nullptr);
			editor->release ();
		}
		controller->terminate ();
		controller->release ();
		XDestroyWindow (server.display, parent);
		XSync (server.display, False);
		if (oldDisplay.empty ())
			unsetenv ("DISPLAY");
		else
			setenv ("DISPLAY", oldDisplay.c_str (), 1);
	}
	int clicks {0};
};

// One pixel of a window as 0xRRGGBB, or ~0 when it cannot be read.
unsigned long windowPixel (Display* display, Window window, int x, int y)
{
	XImage* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
	if (!image)
		return ~0ul;
	const unsigned long pixel = XGetPixel (image, 0, 0) & 0xFFFFFF;
	XDestroyImage (image);
	return pixel;
}

// The child window's pixels against a full repaint of the frame (renderFrame), counted over the
// pixels the frame covers whole.
struct WindowComparison
{
	int compared {0};
	int differing {0};
	std::string first; // where the first few differ
};

WindowComparison compareWithFullRepaint (X11Session& x)
{
	WindowComparison c;
	auto reference = renderFrame (x.editor->getFrame ());
	if (!reference)
	{
		c.differing = -1;
		c.first = " no reference picture";
		return c;
	}
	// The editor's own connection uploads the picture; the server may answer our request for it
	// before it has read that upload, so a mismatch is looked at again after more rounds.
	for (int attempt = 0; attempt < 20; ++attempt)
	{
		XImage* image = XGetImage (x.server.display, x.child, 0, 0, static_cast<unsigned> (reference->getWidth ()),
		                           static_cast<unsigned> (reference->getHeight ()), AllPlanes, ZPixmap);
		if (!image)
		{
			c.differing = -1;
			c.first = " no window picture";
			return c;
		}
		c = WindowComparison ();
		for (int py = 0; py < reference->getHeight (); ++py)
			for (int px = 0; px < reference->getWidth (); ++px)
			{
				const CColor want = reference->getPixel (px, py);
				if (want.alpha != 255)
					continue; // the frame's last row of pixels is only partly covered at some zooms
				++c.compared;
				const unsigned long got = XGetPixel (image, px, py);
				const unsigned long expected =
				    (unsigned long) want.red << 16 | (unsigned long) want.green << 8 | want.blue;
				if ((got & 0xFFFFFF) != expected && c.differing++ < 4)
					c.first += " (" + std::to_string (px) + "," + std::to_string (py) + ")";
			}
		XDestroyImage (image);
		if (c.differing == 0)
			break;
		x.pump (1);
		usleep (2000);
	}
	return c;
}

TEST (X11, TheHostMayDestroyItsWindowBeforeTheEditorIsRemoved)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (x.open ());
	x.pump ();
	XDestroyWindow (x.server.display, x.parent); // takes our child window with it
	XSync (x.server.display, False);
	x.parent = 0;
	// Each of these talks to the window that is gone; the process must live on.
	x.editor->setZoomFactor (1.5);
	x.editor->getFrame ()->invalid ();
	x.pump ();
	EXPECT_EQ (x.editor->removed (), kResultOk);
	EXPECT_EQ (x.editor->getFrame (), nullptr);
	// And a new window works on the same connection.
	x.parent = XCreateSimpleWindow (x.server.display, DefaultRootWindow (x.server.display), 0, 0, 400, 240, 0, 0, 0);
	XSync (x.server.display, False);
	x.child = 0;
	EXPECT_TRUE (x.open ());
}

TEST (X11, EmbedsPaintsAndTakesClicks)
{
	VirtualDisplay server;
	if (!server.display)
		GTEST_SKIP () << "no Xvfb";
	const std::string oldDisplay = getenv ("DISPLAY") ? getenv ("DISPLAY") : "";
	setenv ("DISPLAY", server.name.c_str (), 1);

	Display* dpy = server.display;
	const Window parent = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 0, 400, 240, 0, 0, 0);
	XMapWindow (dpy, parent);
	XSync (dpy, False);

	auto* controller = new Vst::EditController ();
	controller->initialize (nullptr);
	auto* editor = new VST3Editor (controller, "view", (kDataDir + "/test.uidesc").c_str ());
	RunLoopHost host;
	EXPECT_EQ (editor->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID), kResultFalse)
	    << "without the host's run loop";
	editor->setFrame (&host);
	ASSERT_EQ (editor->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID), kResultTrue);
	ASSERT_NE (host.events, nullptr);
	ASSERT_FALSE (host.timers.empty ());

	// Find the child window and let the frame paint into it.
	XSync (dpy, False);
	Window root = 0, parentOut = 0, *children = nullptr;
	unsigned int count = 0;
	XQueryTree (dpy, parent, &root, &parentOut, &children, &count);
	ASSERT_EQ (count, 1u);
	const Window child = children[0];
	XFree (children);
	// The server reads the editor's upload in its own time: look again after more rounds.
	unsigned long pixel = 0;
	for (int i = 0; i < 50 && pixel != 0x101820u; ++i)
	{
		host.events->onFDIsSet (0);
		for (auto* t : std::vector<Linux::ITimerHandler*> (host.timers))
			t->onTimer ();
		XSync (dpy, False);
		usleep (1000);
		pixel = windowPixel (dpy, child, 390, 120);
	}
	EXPECT_EQ ((pixel >> 16) & 0xFF, 0x10u);
	EXPECT_EQ ((pixel >> 8) & 0xFF, 0x18u);
	EXPECT_EQ (pixel & 0xFF, 0x20u) << "the panel colour of the test description";

	// A click on the text edit, sent through the server, gives it the focus.
	XEvent press {};
	press.xbutton.type = ButtonPress;
	press.xbutton.display = dpy;
	press.xbutton.window = child;
	press.xbutton.x = 60;
	press.xbutton.y = 160;
	press.xbutton.button = 1;
	press.xbutton.same_screen = True;
	XSendEvent (dpy, child, False, ButtonPressMask, &press);
	XSync (dpy, False);
	host.events->onFDIsSet (0);
	EXPECT_NE (dynamic_cast<CTextEdit*> (editor->getFrame ()->getFocusView ()), nullptr);

	EXPECT_EQ (editor->removed (), kResultOk);
	EXPECT_EQ (host.events, nullptr) << "the window's events are no longer read";
	editor->setFrame (nullptr);
	editor->release ();
	controller->terminate ();
	controller->release ();
	XDestroyWindow (dpy, parent);
	XSync (dpy, False);
	if (oldDisplay.empty ())
		unsetenv ("DISPLAY");
	else
		setenv ("DISPLAY", oldDisplay.c_str (), 1);
}

// At a zoom that puts view edges between pixels, the window's partial repaints (a changed text
// edit and knob) leave exactly the pixels of a full repaint, without seams at their edges.
TEST (X11, PartialRepaintsAtAFractionalZoomMatchAFullRepaint)
{
	for (double zoom : {0.65, 0.77})
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		x.editor->setZoomFactor (zoom);
		ASSERT_TRUE (x.open ()) << zoom;
		x.pump ();
		CFrame* frame = x.editor->getFrame ();
		auto* knob = x.knob ();
		ASSERT_NE (knob, nullptr);
		auto* edit = x.textEdit ();
		ASSERT_NE (edit, nullptr);
		knob->setValueNormalized (0.8f);
		knob->invalid ();
		edit->setText ("a much longer name");
		const CRect dirty = frame->getDirtyRect ();
		EXPECT_FALSE (dirty.isEmpty ());
		EXPECT_LT (dirty.getWidth (), 300.) << "only a part is repainted";
		x.pump ();
		const WindowComparison c = compareWithFullRepaint (x);
		EXPECT_GT (c.compared, 40000) << zoom;
		EXPECT_EQ (c.differing, 0) << "zoom " << zoom << ", first at" << c.first;
	}
}

TEST (X11, NoDisplayFailsCleanly)
{
	const std::string oldDisplay = getenv ("DISPLAY") ? getenv ("DISPLAY") : "";
	setenv ("DISPLAY", ":4711", 1);
	auto* controller = new Vst::EditController ();
	auto* editor = new VST3Editor (controller, "view", (kDataDir + "/test.uidesc").c_str ());
	RunLoopHost host;
	editor->setFrame (&host);
	int parent = 0;
	EXPECT_EQ (editor->attached (&parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
	EXPECT_EQ (editor->getFrame (), nullptr);
	editor->setFrame (nullptr);
	editor->release ();
	controller->release ();
	if (oldDisplay.empty ())
		unsetenv ("DISPLAY");
	else
		setenv ("DISPLAY", oldDisplay.c_str (), 1);
}

TEST (X11, OnlyTheButtonThatStartedADragEndsIt)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (x.open ());
	x.pump ();
	auto* root = dynamic_cast<CViewContainer*> (x.editor->getFrame ()->getView (0));
	auto* knob = dynamic_cast<CKnob*> (root->getView (2));
	ASSERT_NE (knob, nullptr);
	struct Case
	{
		const char* name;
		unsigned int other;
	};
	const Case cases[] = {{"right button", 3}, {"middle button", 2}};
	for (const auto& k : cases)
	{
		x.button (true, 1, 50, 90, 0);
		ASSERT_TRUE (knob->isEditing ()) << k.name;
		x.button (true, k.other, 50, 90, Button1Mask);
		EXPECT_TRUE (knob->isEditing ()) << k.name << ": another press";
		x.button (false, k.other, 50, 90, Button1Mask | (k.other == 3 ? Button3Mask : Button2Mask));
		EXPECT_TRUE (knob->isEditing ()) << k.name << ": another release";
		x.button (false, 1, 50, 90, Button1Mask);
		EXPECT_FALSE (knob->isEditing ()) << k.name << ": the left release";
	}
}

TEST (X11, AnEventThatClosesTheEditorEndsTheEventLoopSafely)
{
	// Switching the Enable button on closes the editor, as a host might from a follow-up.
	struct ClosingEditor : VST3Editor
	{
		using VST3Editor::VST3Editor;
		void valueChanged (CControl* c) override
		{
			VST3Editor::valueChanged (c);
			if (c->getTag () == 102)
				removed ();
		}
	};
	X11Session x ([] (Vst::EditController* c) {
		return new ClosingEditor (c, "view", (kDataDir + "/test.uidesc").c_str ());
	});
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (x.open ());
	x.pump ();
	// Queue a click and more events behind it, then let the host's loop deliver them at once.
	auto* events = x.host.events;
	ASSERT_NE (events, nullptr);
	x.host.events = nullptr; // keeps button () from delivering
	x.button (true, 1, 260, 80);
	x.button (false, 1, 260, 80, Button1Mask);
	x.button (true, 1, 60, 160);
	x.button (false, 1, 60, 160, Button1Mask);
	events->onFDIsSet (0);
	EXPECT_EQ (x.editor->getFrame (), nullptr) << "the click closed the editor";
	EXPECT_EQ (x.host.events, nullptr);
	// The connection was closed with the last frame; a new one opens for the next editor.
	x.child = 0;
	EXPECT_TRUE (x.open ());
	x.pump ();
}

// Another editor whose host handed in its loop first: the process's library timers run there, and
// a session's own loop holds its window's timers alone.
struct LibraryTimersElsewhere
{
	RunLoopHost loop;
	VST3Editor* editor;
	explicit LibraryTimersElsewhere (Vst::EditController* controller)
	: editor (new VST3Editor (controller, "view", (kDataDir + "/test.uidesc").c_str ()))
	{
		editor->setFrame (&loop);
	}
	~LibraryTimersElsewhere ()
	{
		editor->setFrame (nullptr);
		editor->release ();
	}
};

TEST (X11, ThePaintTimerRunsOnTheFramesOwnRunLoop)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	LibraryTimersElsewhere other (x.controller);
	ASSERT_TRUE (x.open ());
	EXPECT_EQ (x.host.timers.size (), 1u) << "the paint timer is with the loop that reads the window's events";
	EXPECT_EQ (other.loop.timers.size (), 1u) << "only the editor's library timer, which runs with the process's timers";
	// It paints: the panel colour reaches the window.
	EXPECT_TRUE (x.pumpUntil ([&] { return windowPixel (x.server.display, x.child, 390, 120) == 0x101820u; }));
	x.editor->removed ();
	EXPECT_TRUE (x.host.timers.empty ());
	EXPECT_TRUE (other.loop.timers.empty ()) << "the library timer went with the editor";
}

// Counts what a control tells its listener.
struct EditCounter : IControlListener
{
	int begins {0}, ends {0}, changes {0};
	void valueChanged (CControl*) override { ++changes; }
	void controlBeginEdit (CControl*) override { ++begins; }
	void controlEndEdit (CControl*) override { ++ends; }
};

// A drag whose pointer grab goes away (another client grabs the pointer while it runs, the window
// is unmapped) will see no button release: the captured knob is cancelled once and ends its edit.
// The end of a grab and the keyboard focus moving (a click-to-focus window manager focuses the
// top-level window on the press) leave the drag running.
TEST (X11, ADragThatLosesItsGrabIsCancelledAndFocusChangesLeaveIt)
{
	enum class Kind { Crossing, Focus, Unmap };
	struct Case
	{
		const char* name;
		Kind kind;
		int type;
		int mode;
		int detail;
		bool cancels;
	};
	const Case cases[] = {
	    {"leave: another client grabs the pointer", Kind::Crossing, LeaveNotify, NotifyGrab, NotifyAncestor, true},
	    {"enter: a grab begins", Kind::Crossing, EnterNotify, NotifyGrab, NotifyAncestor, true},
	    {"leave: a grab ends", Kind::Crossing, LeaveNotify, NotifyUngrab, NotifyAncestor, false},
	    {"enter: a grab ends", Kind::Crossing, EnterNotify, NotifyUngrab, NotifyAncestor, false},
	    {"focus moves away", Kind::Focus, FocusOut, NotifyNormal, NotifyAncestor, false},
	    {"focus to the top-level, the pointer in us", Kind::Focus, FocusOut, NotifyNormal, NotifyPointer, false},
	    {"focus to another top-level", Kind::Focus, FocusOut, NotifyNormal, NotifyNonlinear, false},
	    {"the keyboard is grabbed", Kind::Focus, FocusOut, NotifyGrab, NotifyAncestor, false},
	    {"focus to an inferior window", Kind::Focus, FocusOut, NotifyNormal, NotifyInferior, false},
	    {"the window is unmapped", Kind::Unmap, UnmapNotify, 0, 0, true},
	    {"leaving the window while dragging goes on", Kind::Crossing, LeaveNotify, NotifyNormal, NotifyAncestor, false},
	};
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (x.open ());
	x.pump ();
	auto* knob = x.knob ();
	ASSERT_NE (knob, nullptr);
	EditCounter counter;
	knob->setListener (&counter);
	x.editor->setKnobMode (kLinearMode);
	for (const auto& k : cases)
	{
		counter = EditCounter ();
		knob->setValueNormalized (0.5f);
		x.button (true, 1, 50, 90);
		ASSERT_TRUE (knob->isEditing ()) << k.name;
		XEvent motion = X11Session::leftButtonMotion (50, 60);
		x.send (motion, PointerMotionMask);
		const float dragged = knob->getValueNormalized ();
		EXPECT_NE (dragged, 0.5f) << k.name << ": dragged";
		for (int repeat = 0; repeat < 2; ++repeat)
		{
			XEvent e {};
			e.type = k.type;
			long mask = 0; // none: to the window's own client, whatever it selected
			if (k.kind == Kind::Crossing)
			{
				e.xcrossing.mode = k.mode;
				e.xcrossing.detail = k.detail;
				e.xcrossing.same_screen = True;
				e.xcrossing.state = Button1Mask;
				mask = k.type == LeaveNotify ? LeaveWindowMask : EnterWindowMask;
			}
			else if (k.kind == Kind::Focus)
			{
				e.xfocus.mode = k.mode;
				e.xfocus.detail = k.detail;
			}
			else
			{
				e.xunmap.event = x.child;
				mask = StructureNotifyMask;
			}
			x.send (e, mask);
		}
		EXPECT_EQ (knob->isEditing (), !k.cancels) << k.name;
		EXPECT_EQ (counter.ends, k.cancels ? 1 : 0) << k.name << ": cancelled once";
		if (k.cancels)
		{
			EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.5f) << k.name << ": back where the drag began";
		}
		else
		{
			EXPECT_FLOAT_EQ (knob->getValueNormalized (), dragged) << k.name << ": where it was dragged";
		}
		x.button (false, 1, 50, 60, Button1Mask);
		EXPECT_FALSE (knob->isEditing ()) << k.name;
		EXPECT_EQ (counter.begins, 1) << k.name;
		EXPECT_EQ (counter.ends, 1) << k.name << ": one end";
		if (!k.cancels)
		{
			EXPECT_FLOAT_EQ (knob->getValueNormalized (), dragged) << k.name << ": ends where it was dragged";
		}
	}
	knob->setListener (x.editor);
}

// A click-to-focus window manager's button grab sees the press first and replays it to us: a
// leave (grab) and an enter (ungrab) come before the press. The drag that follows is whole.
TEST (X11, AGrabAndItsEndBeforeThePressLeaveTheDragWhole)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (x.open ());
	x.pump ();
	auto* knob = x.knob ();
	ASSERT_NE (knob, nullptr);
	EditCounter counter;
	knob->setListener (&counter);
	x.editor->setKnobMode (kLinearMode);
	knob->setValueNormalized (0.5f);
	for (int type : {LeaveNotify, EnterNotify})
	{
		XEvent e {};
		e.type = type;
		e.xcrossing.mode = type == LeaveNotify ? NotifyGrab : NotifyUngrab;
		e.xcrossing.detail = NotifyAncestor;
		e.xcrossing.x = 50;
		e.xcrossing.y = 90;
		e.xcrossing.same_screen = True;
		e.xcrossing.state = Button1Mask;
		x.send (e, 0);
	}
	x.button (true, 1, 50, 90);
	XEvent motion = X11Session::leftButtonMotion (50, 60);
	x.send (motion, PointerMotionMask);
	const float dragged = knob->getValueNormalized ();
	x.button (false, 1, 50, 60, Button1Mask);
	EXPECT_GT (dragged, 0.5f);
	EXPECT_FLOAT_EQ (knob->getValueNormalized (), dragged);
	EXPECT_EQ (counter.begins, 1);
	EXPECT_EQ (counter.ends, 1);
	knob->setListener (x.editor);
}

// The same with real events from the server: another client grabs the pointer (the drag ends), or
// the focus moves from the editor's window to the host's (the drag goes on to its release).
TEST (X11, ARealGrabCancelsTheDragAndARealFocusChangeLeavesIt)
{
	struct Case
	{
		const char* name;
		bool grab;
	};
	for (const auto& k : {Case {"another client grabs the pointer", true}, Case {"the focus moves to the host", false}})
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		ASSERT_TRUE (x.open ()) << k.name;
		Display* dpy = x.server.display;
		XWarpPointer (dpy, None, x.child, 0, 0, 0, 0, 50, 90);
		if (!k.grab)
			XSetInputFocus (dpy, x.child, RevertToParent, CurrentTime);
		XSync (dpy, False);
		x.pump ();
		auto* knob = x.knob ();
		EditCounter counter;
		knob->setListener (&counter);
		x.button (true, 1, 50, 90);
		ASSERT_TRUE (knob->isEditing ()) << k.name;
		if (k.grab)
			EXPECT_EQ (XGrabPointer (dpy, DefaultRootWindow (dpy), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
			                         None, None, CurrentTime),
			           GrabSuccess)
			    << k.name;
		else
			XSetInputFocus (dpy, x.parent, RevertToParent, CurrentTime);
		XSync (dpy, False);
		if (k.grab)
		{
			EXPECT_TRUE (x.pumpUntil ([&] { return !knob->isEditing (); })) << k.name;
			EXPECT_EQ (counter.ends, 1) << k.name;
			XUngrabPointer (dpy, CurrentTime);
			XSync (dpy, False);
			x.pump ();
			EXPECT_EQ (counter.ends, 1) << k.name << ": the grab's end cancels nothing more";
		}
		else
		{
			x.pump (10);
			EXPECT_TRUE (knob->isEditing ()) << k.name;
			EXPECT_EQ (counter.ends, 0) << k.name;
			x.button (false, 1, 50, 90, Button1Mask);
			EXPECT_EQ (counter.ends, 1) << k.name << ": the release ends it";
		}
		knob->setListener (x.editor);
	}
}

// A view that, while it is drawn, has the server send the editor's window events (a user who
// clicks while the editor paints), once per arming.
struct ArrivesWhileDrawn : CView
{
	using CView::CView;
	std::function<void ()> arrive;
	void draw (CDrawContext* context) override
	{
		CView::draw (context);
		if (arrive)
		{
			auto a = std::move (arrive);
			arrive = nullptr;
			a ();
		}
	}
};

// Xlib reads what has come in whenever the editor's connection flushes or waits for a reply, into
// a queue of its own; the host's loop calls the editor only when the socket has new bytes. A
// press and a move that come in while the editor paints, or while a timer asks the server
// something, are handled at once all the same, not when the next event happens to come.
TEST (X11, EventsThatComeInWhileTheEditorTalksToTheServerAreHandledAtOnce)
{
	enum class When { PaintTimer, PaintAfterAnEvent, TimerRoundTrip };
	struct Case
	{
		const char* name;
		When when;
	};
	const Case cases[] = {
	    {"the paint timer paints", When::PaintTimer},
	    {"the paint after an event", When::PaintAfterAnEvent},
	    {"a timer asks the server for the input focus", When::TimerRoundTrip},
	};
	for (const auto& k : cases)
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		ASSERT_TRUE (x.open ()) << k.name;
		x.pump ();
		CFrame* frame = x.editor->getFrame ();
		auto* knob = x.knob ();
		ASSERT_NE (knob, nullptr) << k.name;
		auto* edit = x.textEdit ();
		ASSERT_NE (edit, nullptr) << k.name;
		x.editor->setKnobMode (kLinearMode);
		knob->setValueNormalized (0.5f);
		auto* arrives = new ArrivesWhileDrawn (CRect (380, 220, 390, 230));
		frame->addView (arrives);
		x.pump ();

		bool sent = false;
		auto pressAndMove = [&] {
			XEvent press = x.buttonEvent (true, 1, 50, 90);
			XEvent motion = X11Session::leftButtonMotion (50, 60);
			sent = x.post (press, ButtonPressMask) && x.post (motion, PointerMotionMask);
		};
		SharedPointer<CVSTGUITimer> timer;
		switch (k.when)
		{
			case When::PaintTimer:
				arrives->arrive = pressAndMove;
				arrives->invalid ();
				for (auto* t : std::vector<Linux::ITimerHandler*> (x.host.timers))
					t->onTimer ();
				break;
			case When::PaintAfterAnEvent:
			{
				arrives->arrive = pressAndMove;
				XEvent expose {};
				expose.xexpose.type = Expose;
				expose.xexpose.x = 380;
				expose.xexpose.y = 220;
				expose.xexpose.width = 10;
				expose.xexpose.height = 10;
				ASSERT_TRUE (x.post (expose, ExposureMask)) << k.name;
				x.host.events->onFDIsSet (x.host.fd);
				break;
			}
			case When::TimerRoundTrip:
				timer = makeOwned<CVSTGUITimer> (
				    [&] (CVSTGUITimer* t) {
					    t->stop ();
					    pressAndMove ();
					    frame->setFocusView (edit); // asks the server where the focus is
				    },
				    1, true);
				for (auto* t : std::vector<Linux::ITimerHandler*> (x.host.timers))
					t->onTimer ();
				break;
		}
		// With shared memory a paint waits until the server has read the last upload: the step
		// that paints is repeated until it has painted (the events are sent from inside the paint).
		for (int i = 0; !sent && i < 2000 && k.when != When::TimerRoundTrip; ++i)
		{
			usleep (1000);
			if (k.when == When::PaintTimer)
			{
				for (auto* t : std::vector<Linux::ITimerHandler*> (x.host.timers))
					t->onTimer ();
			}
			else
				x.host.events->onFDIsSet (x.host.fd);
		}
		ASSERT_TRUE (sent) << k.name << ": the events reached the editor's socket";
		EXPECT_TRUE (x.pumpAsAHost ([&] { return knob->isEditing () && knob->getValueNormalized () != 0.5f; }, 100))
		    << k.name << ": the press and the move are handled without another event";
		x.button (false, 1, 50, 60, Button1Mask);
		EXPECT_FALSE (knob->isEditing ()) << k.name;
	}
}

// The editor's window takes the keyboard only while a text is typed, and gives it back after:
// otherwise the keys stay with the host (its window, an ancestor of ours, gets them).
TEST (X11, TheKeyboardFocusIsTakenOnlyWhileATextIsEdited)
{
	enum class End { Return, Escape, ClickElsewhere, Close };
	struct Case
	{
		const char* name;
		End end;
	};
	const Case cases[] = {
	    {"Return", End::Return},
	    {"Escape", End::Escape},
	    {"a click outside the text", End::ClickElsewhere},
	    {"closing the editor", End::Close},
	};
	for (const auto& k : cases)
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		ASSERT_TRUE (x.open ()) << k.name;
		Display* dpy = x.server.display;
		XSetInputFocus (dpy, x.parent, RevertToPointerRoot, CurrentTime);
		XSync (dpy, False);
		x.pump ();
		// A click on the knob leaves the keyboard alone.
		x.button (true, 1, 50, 90);
		x.button (false, 1, 50, 90, Button1Mask);
		x.pump ();
		EXPECT_EQ (x.focus (), x.parent) << k.name;
		EXPECT_EQ (x.childEventMasks () & KeyPressMask, 0) << k.name << ": keys go on to the host's window";

		// A click into the text edit takes it.
		x.button (true, 1, 60, 160);
		x.button (false, 1, 60, 160, Button1Mask);
		auto* edit = dynamic_cast<CTextEdit*> (x.editor->getFrame ()->getFocusView ());
		ASSERT_NE (edit, nullptr) << k.name;
		EXPECT_TRUE (x.pumpUntil ([&] { return x.focus () == x.child; })) << k.name;
		EXPECT_NE (x.childEventMasks () & KeyPressMask, 0) << k.name;

		// Keys from the server now reach the text: a space among them.
		edit->setText ("");
		for (KeySym sym : {XK_a, XK_space, XK_b})
		{
			XEvent key {};
			key.xkey.type = KeyPress;
			key.xkey.keycode = XKeysymToKeycode (dpy, sym);
			key.xkey.same_screen = True;
			x.send (key, KeyPressMask);
		}
		EXPECT_EQ (edit->getEditText (), "a b") << k.name;

		switch (k.end)
		{
			case End::Return: x.editor->onKeyDown (0, VKEY_RETURN, 0); break;
			case End::Escape: x.editor->onKeyDown (0, VKEY_ESCAPE, 0); break;
			case End::ClickElsewhere:
				x.button (true, 1, 50, 90);
				x.button (false, 1, 50, 90, Button1Mask);
				break;
			case End::Close: x.editor->removed (); break;
		}
		if (k.end != End::Close)
		{
			EXPECT_FALSE (edit->isEditingText ()) << k.name;
			EXPECT_EQ (x.childEventMasks () & KeyPressMask, 0) << k.name;
		}
		EXPECT_TRUE (x.pumpUntil ([&] { return x.focus () == x.parent; })) << k.name << ": given back";
	}
}

TEST (X11, TheFocusFallsBackWhenTheWindowThatHadItIsGone)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (x.open ());
	Display* dpy = x.server.display;
	const Window other = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 500, 0, 50, 50, 0, 0, 0);
	XMapWindow (dpy, other);
	XSync (dpy, False);
	XSetInputFocus (dpy, other, RevertToPointerRoot, CurrentTime);
	XSync (dpy, False);
	x.pump ();
	x.button (true, 1, 60, 160);
	x.button (false, 1, 60, 160, Button1Mask);
	ASSERT_TRUE (x.pumpUntil ([&] { return x.focus () == x.child; }));
	XDestroyWindow (dpy, other);
	XSync (dpy, False);
	x.editor->onKeyDown (0, VKEY_RETURN, 0);
	EXPECT_TRUE (x.pumpUntil ([&] { return x.focus () == PointerRoot; })) << "not left on our window";
	// And the editor goes on working.
	x.button (true, 1, 60, 160);
	EXPECT_TRUE (x.pumpUntil ([&] { return x.focus () == x.child; }));
}

// An open pop-up menu is modal: it takes the keyboard as a typed text does (Escape, the arrows,
// Page Up/Down and Return are its), from the server and from the host's onKeyDown alike, and gives
// it back however it closes.
TEST (X11, AnOpenMenuHasTheKeyboardUntilItClosesHoweverItCloses)
{
	// The SDK's VirtualKeyCodes (pluginterfaces/base/keycodes.h) that a host passes to onKeyDown.
	constexpr int16 kHostReturn = 4, kHostEscape = 6, kHostDown = 14;
	enum class End { XEscape, XDownReturn, XPages, HostEscape, HostDownReturn, ClickOutside, Close };
	struct Case
	{
		const char* name;
		End end;
		int chosen; // the menu's index afterwards
	};
	const Case cases[] = {
	    {"Escape from the server", End::XEscape, 0},
	    {"Down and Return from the server", End::XDownReturn, 1},
	    {"Page Down, Page Up and Escape from the server (a list longer than the frame)", End::XPages, 0},
	    {"Escape from the host", End::HostEscape, 0},
	    {"Down and Return from the host", End::HostDownReturn, 1},
	    {"a click outside the list", End::ClickOutside, 0},
	    {"closing the editor", End::Close, 0},
	};
	for (const auto& k : cases)
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		ASSERT_TRUE (x.open ()) << k.name;
		Display* dpy = x.server.display;
		auto menu = SharedPointer<COptionMenu> (x.menu ());
		ASSERT_TRUE (menu) << k.name;
		for (const char* entry : {"Soft", "Hard", "Deep"})
			menu->addEntry (entry);
		if (k.end == End::XPages)
			for (int i = 0; i < 40; ++i)
				menu->addEntry ("More " + std::to_string (i));
		menu->setCurrent (0);
		XSetInputFocus (dpy, x.parent, RevertToPointerRoot, CurrentTime);
		XSync (dpy, False);
		x.pump ();

		x.button (true, 1, 150, 85);
		x.button (false, 1, 150, 85, Button1Mask);
		ASSERT_NE (menu->getPopupView (), nullptr) << k.name;
		EXPECT_TRUE (x.pumpUntil ([&] { return x.focus () == x.child; })) << k.name << ": the menu takes the keyboard";
		EXPECT_NE (x.childEventMasks () & KeyPressMask, 0) << k.name;
		// A letter does nothing to it, and it stays open.
		x.key (XK_a);
		ASSERT_NE (menu->getPopupView (), nullptr) << k.name;

		switch (k.end)
		{
			case End::XEscape: x.key (XK_Escape); break;
			case End::XDownReturn:
				x.key (XK_Down);
				x.key (XK_Return);
				break;
			case End::XPages:
			{
				auto* popup = dynamic_cast<IOptionMenuPopup*> (menu->getPopupView ());
				ASSERT_TRUE (popup && popup->isScrollable ()) << k.name;
				x.key (XK_Page_Down);
				EXPECT_EQ (popup->getFirstVisible (), popup->getVisibleRows ()) << k.name << ": a page on";
				x.key (XK_Page_Up);
				EXPECT_EQ (popup->getFirstVisible (), 0) << k.name << ": and back";
				x.key (XK_Escape);
				break;
			}
			case End::HostEscape:
				EXPECT_EQ (x.editor->onKeyDown (0, kHostEscape, 0), kResultTrue) << k.name;
				break;
			case End::HostDownReturn:
				EXPECT_EQ (x.editor->onKeyDown (0, kHostDown, 0), kResultTrue) << k.name;
				EXPECT_EQ (x.editor->onKeyDown (0, kHostReturn, 0), kResultTrue) << k.name;
				break;
			case End::ClickOutside:
				x.button (true, 1, 350, 200);
				x.button (false, 1, 350, 200, Button1Mask);
				break;
			case End::Close: x.editor->removed (); break;
		}
		if (k.end != End::Close)
		{
			EXPECT_EQ (menu->getPopupView (), nullptr) << k.name << ": closed";
			EXPECT_EQ (menu->getCurrentIndex (), k.chosen) << k.name;
			EXPECT_EQ (x.childEventMasks () & KeyPressMask, 0) << k.name;
		}
		EXPECT_TRUE (x.pumpUntil ([&] { return x.focus () == x.parent; })) << k.name << ": given back";
	}
}

// A view that fills its rectangle with the colour it is given, and counts its draws.
struct Patch : CView
{
	Patch (const CRect& r, CColor c) : CView (r), colour (c) {}
	void draw (CDrawContext* context) override
	{
		++draws;
		context->setFillColor (colour);
		context->drawRect (getViewSize (), kDrawFilled);
		setDirty (false);
	}
	CColor colour;
	int draws {0};
};

// Two small views far apart change at once: each is repainted on its own, the views between
// them are not drawn, and the window shows the pixels of a full repaint (at a fractional zoom
// too, where the parts' edges fall inside pixels).
TEST (X11, DistantInvalidViewsArePaintedOnTheirOwn)
{
	for (double zoom : {1.0, 0.65})
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		x.editor->setZoomFactor (zoom);
		ASSERT_TRUE (x.open ()) << zoom;
		auto* root = dynamic_cast<CViewContainer*> (x.editor->getFrame ()->getView (0));
		ASSERT_NE (root, nullptr);
		auto* top = new Patch (CRect (330.3, 110.6, 370.9, 128.2), kRedCColor);
		auto* bottom = new Patch (CRect (12.4, 222.7, 60.1, 236.5), kGreenCColor);
		auto* between = new Patch (CRect (150, 120, 170, 130), kBlueCColor);
		for (CView* v : {static_cast<CView*> (top), static_cast<CView*> (bottom), static_cast<CView*> (between)})
			root->addView (v);
		// A paint waits for the server to read the last one, which may take a few rounds.
		ASSERT_TRUE (x.pumpUntil ([&] { return between->draws > 0; })) << zoom << ": painted with the whole editor";
		x.pump ();
		top->draws = bottom->draws = between->draws = 0;
		top->colour = kYellowCColor;
		top->invalid ();
		bottom->colour = MakeCColor (200, 0, 200);
		bottom->invalid ();
		EXPECT_TRUE (x.pumpUntil ([&] { return top->draws > 0 && bottom->draws > 0; })) << zoom;
		x.pump ();
		EXPECT_EQ (between->draws, 0) << zoom << ": the area between the two is not repainted";
		const WindowComparison c = compareWithFullRepaint (x);
		EXPECT_GT (c.compared, 0.9 * 400 * 240 * zoom * zoom) << zoom;
		EXPECT_EQ (c.differing, 0) << "zoom " << zoom << ", first at" << c.first;
	}
}

// This process's shared memory segments, as the kernel lists them.
struct Segment
{
	int id {-1};
	size_t size {0};
	int attachments {0};
	bool markedForRemoval {false};
};

std::vector<Segment> ourSegments ()
{
	std::vector<Segment> result;
	std::ifstream in ("/proc/sysvipc/shm");
	std::string line;
	std::getline (in, line); // the column names
	while (std::getline (in, line))
	{
		std::istringstream fields (line);
		long key = 0, creator = 0, last = 0;
		std::string perms;
		Segment s;
		if (!(fields >> key >> s.id >> perms >> s.size >> creator >> last >> s.attachments) || creator != getpid ())
			continue;
		s.markedForRemoval = (std::stoul (perms, nullptr, 8) & SHM_DEST) != 0;
		result.push_back (s);
	}
	return result;
}

// The server attaches and detaches segments when it comes to our requests: wait for it.
bool segmentsSettle (X11Session& x, const std::function<bool (const std::vector<Segment>&)>& condition)
{
	for (int i = 0; i < 100; ++i)
	{
		if (condition (ourSegments ()))
			return true;
		x.pump (1);
		usleep (10000);
	}
	return condition (ourSegments ());
}

// The picture goes to the window through a shared memory segment where the server can attach
// it, else through the socket; either way the window shows a full repaint's pixels, after a
// partial repaint and after a size change too. The segment is the frame's, reused, replaced for
// a new window size, marked for removal at once and gone with the frame.
TEST (X11, TheUploadPathsShowTheSamePicture)
{
	struct Case
	{
		const char* name;
		ServerOptions server;
		bool forceSocket;
		bool shared;
	};
	const Case cases[] = {
	    {"a local server that offers MIT-SHM", {}, false, true},
	    {"the socket forced", {}, true, false},
	    {"a server without MIT-SHM", {{"-extension", "MIT-SHM"}, false}, false, false},
	    {"a server that cannot see our segments", {{}, true}, false, false},
	};
	for (const auto& k : cases)
	{
		if (k.forceSocket)
			setenv ("GRUNDMOOR_X11_NO_SHM", "1", 1);
		{
			X11Session x ({}, k.server);
			if (!x.available ())
			{
				if (!k.server.ownIpcNamespace)
					GTEST_SKIP () << "no Xvfb";
				std::cout << "skipped (no user namespaces here): " << k.name << "\n";
				continue;
			}
			ASSERT_TRUE (x.open ()) << k.name;
			x.pump ();
			// The first picture, with nothing invalid after it.
			const WindowComparison first = compareWithFullRepaint (x);
			EXPECT_EQ (first.differing, 0) << k.name << ", the first picture, first at" << first.first;
			auto* root = dynamic_cast<CViewContainer*> (x.editor->getFrame ()->getView (0));
			auto* knob = dynamic_cast<CKnob*> (root->getView (2));
			ASSERT_NE (knob, nullptr);
			for (double zoom : {1.0, 0.5})
			{
				x.editor->setZoomFactor (zoom);
				x.pump ();
				int segment = -1;
				for (float value : {0.8f, 0.2f})
				{
					knob->setValueNormalized (value);
					knob->invalid ();
					x.pump ();
					const WindowComparison c = compareWithFullRepaint (x);
					EXPECT_GT (c.compared, 0.9 * 400 * 240 * zoom * zoom) << k.name << ", zoom " << zoom;
					EXPECT_EQ (c.differing, 0) << k.name << ", zoom " << zoom << ", first at" << c.first;
					const size_t bytes = static_cast<size_t> (400 * zoom) * static_cast<size_t> (240 * zoom) * 4;
					if (!k.shared)
					{
						EXPECT_TRUE (ourSegments ().empty ()) << k.name << ", zoom " << zoom;
						continue;
					}
					EXPECT_TRUE (segmentsSettle (x, [&] (const std::vector<Segment>& s) {
						return s.size () == 1 && s[0].size == bytes && s[0].attachments == 2 && s[0].markedForRemoval;
					})) << k.name << ", zoom " << zoom << ": one segment, ours and the server's, to be removed with them";
					const auto now = ourSegments ();
					if (segment >= 0 && !now.empty ())
					{
						EXPECT_EQ (now[0].id, segment) << k.name << ", zoom " << zoom << ": the same segment for the next paint";
					}
					segment = now.empty () ? -1 : now[0].id;
				}
			}
			x.editor->removed ();
			EXPECT_TRUE (segmentsSettle (x, [] (const std::vector<Segment>& s) { return s.empty (); }))
			    << k.name << ": gone with the frame";
		}
		unsetenv ("GRUNDMOOR_X11_NO_SHM");
	}
}

// Cairo draws into the segment again only after the server has read the last upload from it,
// which its completion event tells without a round trip; through the socket the data is copied
// at once and nothing waits.
TEST (X11, APaintWaitsUntilTheServerHasReadTheSegment)
{
	struct Case
	{
		const char* name;
		bool forceSocket;
	};
	for (const auto& k : {Case {"shared memory", false}, Case {"the socket", true}})
	{
		if (k.forceSocket)
			setenv ("GRUNDMOOR_X11_NO_SHM", "1", 1);
		{
			X11Session x;
			if (!x.available ())
				GTEST_SKIP () << "no Xvfb";
			ASSERT_TRUE (x.open ()) << k.name;
			auto* root = dynamic_cast<CViewContainer*> (x.editor->getFrame ()->getView (0));
			auto* patch = new Patch (CRect (330, 110, 370, 130), kRedCColor);
			root->addView (patch);
			// Until the window shows the patch and the editor has read what the server said of it.
			auto shows = [&] (CColor c) {
				return windowPixel (x.server.display, x.child, 350, 120) ==
				       ((unsigned long) c.red << 16 | (unsigned long) c.green << 8 | c.blue);
			};
			ASSERT_TRUE (x.pumpUntil ([&] { return shows (kRedCColor); })) << k.name;
			x.host.events->onFDIsSet (0);
			auto timers = [&] {
				for (auto* t : std::vector<Linux::ITimerHandler*> (x.host.timers))
					t->onTimer ();
			};
			// While the server serves only us, it reads none of the editor's uploads.
			XGrabServer (x.server.display);
			XSync (x.server.display, False);
			patch->colour = kGreenCColor;
			patch->invalid ();
			const int before = patch->draws;
			timers ();
			ASSERT_EQ (patch->draws, before + 1) << k.name;
			patch->colour = kBlueCColor;
			patch->invalid ();
			for (int i = 0; i < 5; ++i)
				timers ();
			if (k.forceSocket)
				EXPECT_EQ (patch->draws, before + 2) << k.name;
			else
				EXPECT_EQ (patch->draws, before + 1) << k.name << ": the segment is still to be read";
			XUngrabServer (x.server.display);
			XSync (x.server.display, False);
			EXPECT_TRUE (x.pumpUntil ([&] { return shows (kBlueCColor); })) << k.name;
			const WindowComparison c = compareWithFullRepaint (x);
			EXPECT_EQ (c.differing, 0) << k.name << ", first at" << c.first;
		}
		unsetenv ("GRUNDMOOR_X11_NO_SHM");
	}
}

// --- a window the host hides ----------------------------------------------------------------------

// Moves the session's host window into a top-level window of its own, before or after the editor
// is attached: the editor's window then has two ancestors below the root, as in a host that embeds
// it in a part of its window. The session destroys its window, the top-level goes with the server.
Window wrapInTopLevel (X11Session& x)
{
	Display* dpy = x.server.display;
	const Window top = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 0, 400, 240, 0, 0, 0);
	XReparentWindow (dpy, x.parent, top, 0, 0);
	XMapWindow (dpy, top);
	XSync (dpy, False);
	return top;
}

// Whether some client follows the window's structure: with no window manager and a test that
// selects nothing, only the editor's connection can.
bool followed (Display* dpy, Window w)
{
	XWindowAttributes a {};
	return XGetWindowAttributes (dpy, w, &a) && (a.all_event_masks & StructureNotifyMask) != 0;
}

// A patch on top of the test description's panel, drawn once before it returns.
Patch* addPatch (X11Session& x)
{
	auto* root = dynamic_cast<CViewContainer*> (x.editor->getFrame ()->getView (0));
	auto* patch = new Patch (CRect (330, 110, 370, 130), kRedCColor);
	if (root)
		root->addView (patch);
	return patch;
}

// Changes the patch and the knob and runs the host's loop a while.
void changeAndPump (X11Session& x, Patch* patch, int rounds = 5)
{
	for (int i = 0; i < rounds; ++i)
	{
		patch->colour = i % 2 ? kGreenCColor : kBlueCColor;
		patch->invalid ();
		x.knob ()->setValueNormalized (0.15f * static_cast<float> (i));
		x.knob ()->invalid ();
		x.pump (1);
		usleep (2000);
	}
}

// A host that hides its window unmaps its top-level (or a window between) and tells the editor
// nothing. While an ancestor is unmapped nothing is drawn; once it is mapped again the window
// shows everything as it is then.
TEST (X11, AnEditorInAHiddenWindowDrawsNothingAndShowsItsPresentPictureAgain)
{
	struct Case
	{
		const char* name;
		bool topLevel; // else the window between, the editor's parent
		bool beforeAttach;
	};
	const Case cases[] = {
	    {"the top-level unmapped", true, false},
	    {"the window between unmapped", false, false},
	    {"attached while the top-level is unmapped", true, true},
	};
	for (const auto& k : cases)
	{
		X11Session x;
		if (!x.available ())
			GTEST_SKIP () << "no Xvfb";
		Display* dpy = x.server.display;
		const Window top = wrapInTopLevel (x);
		const Window hidden = k.topLevel ? top : x.parent;
		if (k.beforeAttach)
			XUnmapWindow (dpy, hidden);
		XSync (dpy, False);
		ASSERT_TRUE (x.open ()) << k.name;
		CFrame* frame = x.editor->getFrame ();
		Patch* patch = addPatch (x);
		if (!k.beforeAttach)
		{
			ASSERT_TRUE (x.pumpUntil ([&] { return patch->draws > 0; })) << k.name;
			EXPECT_TRUE (frame->isViewable ()) << k.name;
			XUnmapWindow (dpy, hidden);
			XSync (dpy, False);
		}
		ASSERT_TRUE (x.pumpUntil ([&] { return !frame->isViewable (); })) << k.name;
		const int before = patch->draws;
		changeAndPump (x, patch);
		EXPECT_EQ (patch->draws, before) << k.name << ": nothing is drawn while hidden";
		EXPECT_FALSE (frame->isViewable ()) << k.name;

		XMapWindow (dpy, hidden);
		XSync (dpy, False);
		ASSERT_TRUE (x.pumpUntil ([&] { return frame->isViewable () && patch->draws > before; })) << k.name;
		x.pump ();
		const WindowComparison c = compareWithFullRepaint (x);
		EXPECT_GT (c.compared, 0.9 * 400 * 240) << k.name;
		EXPECT_EQ (c.differing, 0) << k.name << ": the present picture, first at" << c.first;
	}
}

// A window manager moves the host's top-level into a frame of its own when it shows it, and back
// to the root when it withdraws it: the editor follows its new ancestors, and stops following the
// old ones.
TEST (X11, TheEditorFollowsItsHostWindowIntoAManagersFrameAndOut)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	Display* dpy = x.server.display;
	ASSERT_TRUE (x.open ());
	CFrame* frame = x.editor->getFrame ();
	Patch* patch = addPatch (x);
	ASSERT_TRUE (x.pumpUntil ([&] { return patch->draws > 0; }));
	EXPECT_TRUE (followed (dpy, x.parent));

	const Window managerFrame = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 0, 420, 260, 0, 0, 0);
	XMapWindow (dpy, managerFrame);
	XReparentWindow (dpy, x.parent, managerFrame, 10, 10); // unmapped, moved and mapped again
	XSync (dpy, False);
	EXPECT_TRUE (x.pumpUntil ([&] { return followed (dpy, managerFrame); })) << "the new ancestor is followed";
	EXPECT_TRUE (x.pumpUntil ([&] { return frame->isViewable (); }));

	// Iconified: the manager unmaps its frame only.
	XUnmapWindow (dpy, managerFrame);
	XSync (dpy, False);
	ASSERT_TRUE (x.pumpUntil ([&] { return !frame->isViewable (); }));
	const int before = patch->draws;
	changeAndPump (x, patch);
	EXPECT_EQ (patch->draws, before) << "nothing is drawn inside the unmapped frame";
	XMapWindow (dpy, managerFrame);
	XSync (dpy, False);
	ASSERT_TRUE (x.pumpUntil ([&] { return frame->isViewable () && patch->draws > before; }));

	// Withdrawn to the root, the frame destroyed; the host's window stays mapped there.
	XReparentWindow (dpy, x.parent, DefaultRootWindow (dpy), 0, 0);
	XSync (dpy, False);
	EXPECT_TRUE (x.pumpUntil ([&] { return !followed (dpy, managerFrame); })) << "the old frame is no longer followed";
	XDestroyWindow (dpy, managerFrame);
	XSync (dpy, False);
	EXPECT_TRUE (x.pumpUntil ([&] { return frame->isViewable (); }));
	changeAndPump (x, patch);
	x.pump ();
	const WindowComparison c = compareWithFullRepaint (x);
	EXPECT_EQ (c.differing, 0) << "first at" << c.first;
	EXPECT_TRUE (followed (dpy, x.parent));
}

// The host destroys the window the editor is embedded in, with the editor's window, while a
// window above it lives on: the editor draws no more, stops following that window and is removed
// cleanly. (Requests about windows that are gone are counted by the connection's error handler.)
TEST (X11, AnAncestorDestroyedUnderTheEditorEndsWhatItFollows)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	Display* dpy = x.server.display;
	const Window top = wrapInTopLevel (x);
	ASSERT_TRUE (x.open ());
	CFrame* frame = x.editor->getFrame ();
	Patch* patch = addPatch (x);
	ASSERT_TRUE (x.pumpUntil ([&] { return patch->draws > 0; }));
	EXPECT_TRUE (followed (dpy, top));

	XDestroyWindow (dpy, x.parent);
	XSync (dpy, False);
	x.parent = top; // what the session destroys at the end
	ASSERT_TRUE (x.pumpUntil ([&] { return !frame->isViewable (); }));
	EXPECT_TRUE (x.pumpUntil ([&] { return !followed (dpy, top); })) << "the top-level is no longer followed";
	const int before = patch->draws;
	changeAndPump (x, patch);
	x.editor->setZoomFactor (1.5);
	x.pump ();
	EXPECT_EQ (patch->draws, before);
	EXPECT_EQ (x.editor->removed (), kResultOk);
	EXPECT_EQ (x.editor->getFrame (), nullptr);
}

// All frames share one connection, and so its selections: a window above two editors is followed
// until the last of them is removed, also while another editor keeps the connection open.
TEST (X11, TwoEditorsInOneHostWindowFollowItUntilTheLastIsRemoved)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	Display* dpy = x.server.display;
	const Window top = wrapInTopLevel (x);
	const std::string description = kDataDir + "/test.uidesc";
	struct Other
	{
		RunLoopHost host;
		VST3Editor* editor {nullptr};
	};
	Other second, elsewhere;
	const Window otherWindow = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 300, 400, 240, 0, 0, 0);
	XMapWindow (dpy, otherWindow);
	XSync (dpy, False);
	ASSERT_TRUE (x.open ());
	for (auto [other, window] : {std::pair {&second, x.parent}, std::pair {&elsewhere, otherWindow}})
	{
		other->editor = new VST3Editor (x.controller, "view", description.c_str ());
		other->editor->setFrame (&other->host);
		ASSERT_EQ (other->editor->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID),
		           kResultTrue);
	}
	// The loop of whichever host still has the editors' events.
	auto pumpUntil = [&] (const std::function<bool ()>& condition) {
		for (int i = 0; i < 200 && !condition (); ++i)
		{
			for (RunLoopHost* h : {&x.host, &second.host, &elsewhere.host})
			{
				if (h->events)
					h->events->onFDIsSet (0);
				for (auto* t : std::vector<Linux::ITimerHandler*> (h->timers))
					t->onTimer ();
			}
			XSync (dpy, False);
			usleep (1000);
		}
		return condition ();
	};
	auto viewable = [] (VST3Editor* e) { return e->getFrame () && e->getFrame ()->isViewable (); };
	auto hideAndShow = [&] (const std::string& step, std::vector<VST3Editor*> inside) {
		XUnmapWindow (dpy, top);
		XSync (dpy, False);
		EXPECT_TRUE (pumpUntil ([&] {
			return std::none_of (inside.begin (), inside.end (), viewable);
		})) << step;
		EXPECT_TRUE (viewable (elsewhere.editor)) << step << ": the editor in another window is shown";
		XMapWindow (dpy, top);
		XSync (dpy, False);
		EXPECT_TRUE (pumpUntil ([&] { return std::all_of (inside.begin (), inside.end (), viewable); })) << step;
	};

	EXPECT_TRUE (pumpUntil ([&] { return viewable (x.editor) && viewable (second.editor); }));
	hideAndShow ("two editors", {x.editor, second.editor});
	x.editor->removed ();
	EXPECT_TRUE (followed (dpy, top)) << "still followed for the second editor";
	EXPECT_TRUE (followed (dpy, x.parent));
	hideAndShow ("the second editor alone", {second.editor});
	second.editor->removed ();
	XSync (dpy, False);
	EXPECT_FALSE (followed (dpy, top)) << "let go with the last editor inside it";
	EXPECT_FALSE (followed (dpy, x.parent));
	EXPECT_TRUE (followed (dpy, otherWindow));

	for (Other* other : {&second, &elsewhere})
	{
		other->editor->removed ();
		other->editor->setFrame (nullptr);
		other->editor->release ();
	}
	XDestroyWindow (dpy, otherWindow);
	XSync (dpy, False);
}

} // namespace

// The paint timer runs while there is something to paint and rests a few ticks after: an idle editor,
// and a hidden one, do not wake the host's loop 60 times a second. An invalidation wakes it again,
// and so does the window showing again.
TEST (X11, ThePaintTimerRestsWithNothingToPaintAndWakesForAChange)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	LibraryTimersElsewhere other (x.controller); // this host's loop holds the paint timer alone
	Display* dpy = x.server.display;
	const Window top = wrapInTopLevel (x);
	ASSERT_TRUE (x.open ());
	Patch* patch = addPatch (x);
	EXPECT_EQ (x.host.timers.size (), 1u) << "running: the editor is to be painted";
	ASSERT_TRUE (x.pumpUntil ([&] { return patch->draws > 0; }));
	x.pump (6);
	EXPECT_TRUE (x.host.timers.empty ()) << "resting after four ticks with nothing to paint";

	const int drawn = patch->draws;
	patch->colour = kGreenCColor;
	patch->invalid ();
	EXPECT_EQ (x.host.timers.size (), 1u) << "woken by the invalidation";
	ASSERT_TRUE (x.pumpUntil ([&] { return patch->draws > drawn; }));
	EXPECT_TRUE (x.pumpUntil ([&] { return windowPixel (dpy, x.child, 350, 120) == 0x00ff00u; }));
	x.pump (6);
	EXPECT_TRUE (x.host.timers.empty ());

	// Hidden: changes wake nothing; shown again: the window is painted as it is now.
	XUnmapWindow (dpy, top);
	XSync (dpy, False);
	ASSERT_TRUE (x.pumpUntil ([&] { return !x.editor->getFrame ()->isViewable (); }));
	x.pump (6);
	patch->colour = kBlueCColor;
	patch->invalid ();
	x.pump (2);
	EXPECT_TRUE (x.host.timers.empty ()) << "a hidden window has nothing to paint";
	XMapWindow (dpy, top);
	XSync (dpy, False);
	EXPECT_TRUE (x.pumpUntil ([&] { return windowPixel (dpy, x.child, 350, 120) == 0x0000ffu; }));
	x.pump (6);
	EXPECT_TRUE (x.host.timers.empty ());

	x.editor->removed ();
}

// What a library timer invalidates is painted at the end of that wake-up of the host's loop: the
// window shows it when the tick returns, and the paint timer stays at rest.
TEST (X11, WhatATimerInvalidatesIsPaintedAtTheEndOfItsTick)
{
	X11Session x;
	if (!x.available ())
		GTEST_SKIP () << "no Xvfb";
	Display* dpy = x.server.display;
	ASSERT_TRUE (x.open ());
	Patch* patch = addPatch (x);
	ASSERT_TRUE (x.pumpUntil ([&] { return patch->draws > 0; }));
	x.pump (6);
	const size_t resting = x.host.timers.size (); // the editor's own 33 ms timer's group, no paint timer
	auto tick = makeOwned<CVSTGUITimer> (
	    [&] (CVSTGUITimer*) {
		    patch->colour = kGreenCColor;
		    patch->invalid ();
	    },
	    33, true);
	EXPECT_EQ (x.host.timers.size (), resting) << "the new timer joined the editor's group";
	Linux::ITimerHandler* group = x.host.timers.front ();
	std::this_thread::sleep_for (std::chrono::milliseconds (40));
	group->onTimer ();
	XSync (dpy, False);
	EXPECT_EQ (windowPixel (dpy, x.child, 350, 120), 0x00ff00u) << "painted before the tick returned";
	EXPECT_EQ (x.host.timers.size (), resting) << "no paint timer woken";
	tick = nullptr;
	x.editor->removed ();
}
