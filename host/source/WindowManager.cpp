/*
 * Starts a window manager program as a child process on a virtual display and waits until it has
 * taken over that display. The constructor checks that the program is executable, launches it with
 * a home folder of its own, and polls the root window's check property every 20 ms until the
 * deadline passes or the child exits. It then maps a probe window and waits for it to be shown.
 * Every failure stops the child before throwing; stop and the destructor send SIGTERM and reap it,
 * and a pid of 0 means nothing is running.
 */
#include "grundmoor/testhost/WindowManager.h"

#include "grundmoor/testhost/ParentWindow.h"
#include "grundmoor/testhost/TestHost.h"

#include "ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace grundmoor::testhost {

// X_OK only asks whether the current user may execute the path; nothing is run.
bool WindowManager::installed (const std::string& program) { return access (program.c_str (), X_OK) == 0; }

bool WindowManager::managing (XDisplay* display)
{
	// An EWMH window manager names its check window on the root (openbox does once it runs).
	const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0, left = 0;
	unsigned char* data = nullptr;
	// Asks for one item of type window; the result counts as found only if the call succeeds, the
	// type matches and exactly one item came back, so an absent property (type None) gives false.
	const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
	                                       &format, &count, &left, &data) == Success &&
	                   type == XA_WINDOW && count == 1;
	// Whatever Xlib handed back is freed, found or not.
	if (data)
		XFree (data);
	return found;
}

WindowManager::WindowManager (const VirtualDisplay& display, const std::string& program, int startTimeoutMilliseconds)
: home ("grundmoor-wm")
{
	if (!installed (program))
		throw HostError ("no window manager at " + program);
	if (!display.display ())
		throw HostError ("no display for the window manager");
	const std::string h = home.path ().string ();
	// HOME and all three XDG folders lie inside the temporary home, so the manager's configuration
	// and cache go there.
	const std::vector<std::string> environment = {"DISPLAY=" + display.name (), "HOME=" + h,
	                                              "XDG_CONFIG_HOME=" + h + "/config", "XDG_CACHE_HOME=" + h + "/cache",
	                                              "XDG_DATA_HOME=" + h + "/data", "PATH=/usr/bin:/bin"};
	pid = startChildProcess ({program, "--sm-disable"}, &environment);
	if (pid < 0)
	{
		// Reset before throwing so pid is only ever a live child or 0.
		pid = 0;
		throw HostError ("fork failed");
	}

	// It announces itself before it handles windows: a probe window it shows tells when it does.
	XDisplay* dpy = display.display ();
	const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (startTimeoutMilliseconds);
	while (!managing (dpy))
	{
		// A child that already exited is reaped here and pid cleared, so stop neither signals nor
		// waits on it.
		if (waitpid (pid, nullptr, WNOHANG) == pid)
			pid = 0;
		// Example: with a timeout of 2000 ms the loop polls about every 20 ms, roughly 100 times,
		// before giving up.
		if (pid == 0 || std::chrono::steady_clock::now () >= deadline)
		{
			stop ();
			throw HostError (program + " did not take over the display");
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	const Window probe = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 0, 8, 8, 0, 0, 0);
	// The probe gets the same timeout as the startup wait, so the constructor can take up to about
	// twice that.
	const bool shown = mapAndWait (dpy, probe, startTimeoutMilliseconds);
	XDestroyWindow (dpy, probe);
	// Makes the server handle the destroy before the constructor returns or throws.
	XSync (dpy, False);
	if (!shown)
	{
		stop ();
		throw HostError (program + " does not show windows");
	}
}

WindowManager::~WindowManager () { stop (); }

void WindowManager::stop ()
{
	if (pid <= 0)
		return;
	kill (pid, SIGTERM);
	// waitpid is retried only when a signal interrupts it; any other error ends the loop, and pid
	// is cleared either way.
	while (waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
	{
	}
	pid = 0;
}

} // namespace grundmoor::testhost
