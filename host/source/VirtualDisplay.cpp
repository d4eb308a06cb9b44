/*
 * Provides an X display for tests: either the one named by DISPLAY, or a private Xvfb server
 * started as a child process, and then opens a connection to it. startServer runs Xvfb with
 * -displayfd and reads the display number it writes to a pipe. The constructor retries the
 * connection until it succeeds, the server exits or the start timeout passes. One process-wide
 * handler counts X errors on each registered connection and passes errors on other connections to
 * the previous handler. stop closes the connection and terminates and reaps the server; it runs on
 * every failure path and in the destructor.
 */
#include "grundmoor/testhost/VirtualDisplay.h"

#include "grundmoor/testhost/TestHost.h"

#include "ChildProcess.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace grundmoor::testhost {

namespace {

std::mutex errorMutex;
std::map<XDisplay*, unsigned long>& countedDisplays ()
{
	static std::map<XDisplay*, unsigned long> displays;
	return displays;
}
// The previous handler is saved on the first install, and onXError stays installed after counting
// stops.
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

int onXError (Display* display, XErrorEvent* event)
{
	{
		std::lock_guard<std::mutex> lock (errorMutex);
		auto it = countedDisplays ().find (display);
		if (it != countedDisplays ().end ())
		{
			++it->second;
			return 0;
		}
	}
	// The lock is released before this call, so a previous handler that calls back into the
	// counting functions does not deadlock.
	return previousHandler ? previousHandler (display, event) : 0;
}

using Clock = std::chrono::steady_clock;

int millisecondsLeft (Clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now ()).count ();
	// A deadline that has passed gives 0, so poll returns at once.
	return left > 0 ? static_cast<int> (left) : 0;
}

} // namespace

void countErrorsOf (XDisplay* display)
{
	std::lock_guard<std::mutex> lock (errorMutex);
	// emplace leaves an existing count in place, so registering a display twice does not reset it.
	countedDisplays ().emplace (display, 0);
	if (!handlerInstalled)
	{
		previousHandler = XSetErrorHandler (onXError);
		handlerInstalled = true;
	}
}

void stopCountingErrorsOf (XDisplay* display)
{
	std::lock_guard<std::mutex> lock (errorMutex);
	countedDisplays ().erase (display);
}

unsigned long errorsOf (XDisplay* display)
{
	std::lock_guard<std::mutex> lock (errorMutex);
	auto it = countedDisplays ().find (display);
	return it == countedDisplays ().end () ? 0 : it->second;
}

// Only checks that the path can be executed by this process.
bool VirtualDisplay::xvfbInstalled (const std::string& xvfb) { return access (xvfb.c_str (), X_OK) == 0; }

VirtualDisplay::VirtualDisplay (const Options& options)
{
	if (options.useExisting)
	{
		const char* existing = std::getenv ("DISPLAY");
		// An unset or empty DISPLAY is refused.
		if (!existing || !*existing)
			throw HostError ("no DISPLAY to use");
		displayName = existing;
	}
	else
		startServer (options);

	// The server takes connections once it has told its display number; a few tries cover the
	// moment in between on slow machines.
	const auto deadline = Clock::now () + std::chrono::milliseconds (options.startTimeoutMilliseconds);
	while (!(connection = XOpenDisplay (displayName.c_str ())))
	{
		// WNOHANG reaps a server that has already exited, so a dead server ends the retries at
		// once instead of at the deadline. With an existing display, the first failure throws.
		if (!options.useExisting && waitpid (serverPid, nullptr, WNOHANG) == serverPid)
			serverPid = 0;
		if (options.useExisting || serverPid == 0 || Clock::now () >= deadline)
		{
			// stop also terminates a started server before the throw.
			stop ();
			throw HostError ("cannot connect to the X display " + displayName);
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	countErrorsOf (connection);
}

void VirtualDisplay::startServer (const Options& options)
{
	if (!xvfbInstalled (options.xvfb))
		throw HostError ("no Xvfb at " + options.xvfb);
	// Xvfb picks a free display number itself and writes it to this pipe when it is ready.
	int fds[2];
	// O_CLOEXEC keeps both pipe ends out of other programs this process starts. Xvfb is told to
	// write to descriptor 3, and the write end goes to startChildProcess for the child.
	if (pipe2 (fds, O_CLOEXEC) != 0)
		throw HostError ("pipe failed");
	// For example, 1280 by 800 gives "1280x800x24", a 24-bit screen.
	const std::string screen = std::to_string (options.width) + "x" + std::to_string (options.height) + "x24";
	const std::string childFd = "3";
	const pid_t pid = startChildProcess (
	    {options.xvfb, "-displayfd", childFd, "-screen", "0", screen, "-nolisten", "tcp"}, nullptr, fds[1]);
	if (pid < 0)
	{
		close (fds[0]);
		close (fds[1]);
		throw HostError ("fork failed");
	}
	// The parent's copy of the write end is closed, so read sees end of file once Xvfb exits or
	// closes its end.
	close (fds[1]);
	serverPid = pid;

	std::string number;
	const auto deadline = Clock::now () + std::chrono::milliseconds (options.startTimeoutMilliseconds);
	bool done = false;
	while (!done)
	{
		pollfd p {fds[0], POLLIN, 0};
		// The wait runs in slices of at most 100 ms so the deadline is checked, and an interrupted
		// poll is retried.
		const int ready = poll (&p, 1, std::min (millisecondsLeft (deadline), 100));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready > 0)
		{
			char c = 0;
			const ssize_t n = read (fds[0], &c, 1);
			// Digits collect until the newline: "12\n" gives ":12". A read error leaves done
			// unset, so the loop goes on until the deadline.
			if (n == 1 && c != '\n')
				number.push_back (c);
			else if (n == 1 || n == 0)
				done = true; // the line's end, or the server closed the pipe (it failed)
		}
		if (!done && Clock::now () >= deadline)
			done = true;
	}
	close (fds[0]);
	// No number by the deadline, or a pipe that closed first, counts as a failed start.
	if (number.empty ())
	{
		stop ();
		throw HostError ("Xvfb did not start");
	}
	displayName = ":" + number;
}

VirtualDisplay::~VirtualDisplay () { stop (); }

void VirtualDisplay::stop ()
{
	if (connection)
	{
		stopCountingErrorsOf (connection);
		XCloseDisplay (connection);
		connection = nullptr;
	}
	if (serverPid > 0)
	{
		// After SIGTERM, waitpid blocks and is retried on EINTR, so the server is reaped before
		// stop returns.
		kill (serverPid, SIGTERM);
		while (waitpid (serverPid, nullptr, 0) < 0 && errno == EINTR)
		{
		}
		serverPid = 0;
	}
}

int VirtualDisplay::screenWidth () const
{
	// Without a connection, the width is 0.
	return connection ? DisplayWidth (connection, DefaultScreen (connection)) : 0;
}

int VirtualDisplay::screenHeight () const
{
	return connection ? DisplayHeight (connection, DefaultScreen (connection)) : 0;
}

void VirtualDisplay::setInputFocus (unsigned long window)
{
	if (!connection)
		return;
	// XSync makes the focus change complete before returning. If the window later becomes
	// unviewable, focus reverts to the pointer root.
	XSetInputFocus (connection, window, RevertToPointerRoot, CurrentTime);
	XSync (connection, False);
}

unsigned long VirtualDisplay::inputFocus () const
{
	if (!connection)
		return None;
	Window focus = None;
	int revert = 0;
	XGetInputFocus (connection, &focus, &revert);
	return focus;
}

// Without a connection, the count is 0.
unsigned long VirtualDisplay::errorCount () const { return connection ? errorsOf (connection) : 0; }

} // namespace grundmoor::testhost
