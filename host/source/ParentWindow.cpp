/*
 * Creates and owns a top-level X window for a plug-in view to be placed into, and answers test
 * queries about it: its size, its screen position, whether a window manager framed it, its
 * children and the key presses it received. Mapping and resizing wait, because under a window
 * manager both take effect only later. mapAndWait repeats the map request until the window is
 * viewable. Every query reads the server directly, so it reports the window's current state.
 */
#include "grundmoor/testhost/ParentWindow.h"

#include "grundmoor/testhost/TestHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace grundmoor::testhost {

namespace {

// For example, 0 or any negative value becomes 1, and 40000 becomes 32767.
unsigned int side (int pixels) { return static_cast<unsigned int> (std::clamp (pixels, 1, 32767)); }

// Under a window manager the window is resized when the manager gets to it: waits (a while at
// most) until it is as asked. Without one it is so at once.
void waitUntil (const std::function<bool ()>& done)
{
	// After five seconds it returns without reporting failure, so callers must check the state
	// themselves.
	const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (5);
	while (!done () && std::chrono::steady_clock::now () < deadline)
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

} // namespace

bool mapAndWait (XDisplay* display, unsigned long window, int timeoutMilliseconds)
{
	// A window manager may drop a map request that comes while it starts or is busy with another
	// window: it is asked again until the window shows.
	const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMilliseconds);
	// askAgain starts at now, so the first pass that finds the window not viewable sends the map
	// request at once. Further requests follow every 100 ms, and the state is polled every 2 ms.
	auto askAgain = std::chrono::steady_clock::now ();
	for (;;)
	{
		XWindowAttributes a {};
		// A failed attribute query counts as not viewable.
		if (XGetWindowAttributes (display, window, &a) && a.map_state == IsViewable)
			return true;
		const auto now = std::chrono::steady_clock::now ();
		if (now >= deadline)
			return false;
		if (now >= askAgain)
		{
			XMapWindow (display, window);
			XSync (display, False);
			askAgain = now + std::chrono::milliseconds (100);
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
}

// The background is masked to its low 24 bits, so 0xFF123456 is painted as 0x123456.
ParentWindow::ParentWindow (XDisplay* display, int width, int height, std::uint32_t background, int x, int y)
: connection (display), backgroundColour (background & 0xFFFFFF)
{
	if (!connection)
		throw HostError ("no X display for the host window");
	// Pixel values are 0xRRGGBB on the 24-bit true-colour screens the editor paints on.
	window = XCreateSimpleWindow (connection, DefaultRootWindow (connection), x, y, side (width), side (height), 0, 0,
	                              backgroundColour);
	if (!window)
		throw HostError ("cannot create the host window");
	XStoreName (connection, window, "Grundmoor editor host");
	// The result is not checked, so construction succeeds even if the window does not become
	// viewable in time.
	mapAndWait (connection, window);
}

ParentWindow::~ParentWindow ()
{
	if (window)
	{
		XDestroyWindow (connection, window);
		XSync (connection, False);
	}
}

void ParentWindow::resize (int width, int height)
{
	XResizeWindow (connection, window, side (width), side (height));
	XSync (connection, False);
	waitUntil ([&] {
		// The comparison uses the clamped sizes, because those are what the server was asked for.
		return this->width () == static_cast<int> (side (width)) && this->height () == static_cast<int> (side (height));
	});
}

int ParentWindow::width () const
{
	XWindowAttributes a {};
	// A failed query gives 0.
	return XGetWindowAttributes (connection, window, &a) ? a.width : 0;
}

int ParentWindow::height () const
{
	XWindowAttributes a {};
	return XGetWindowAttributes (connection, window, &a) ? a.height : 0;
}

PixelPoint ParentWindow::originOnScreen () const
{
	int x = 0, y = 0;
	Window child = 0;
	XTranslateCoordinates (connection, window, DefaultRootWindow (connection), 0, 0, &x, &y, &child);
	return {x, y};
}

bool ParentWindow::framed () const
{
	Window root = 0, parent = 0, *list = nullptr;
	unsigned int count = 0;
	const bool known = XQueryTree (connection, window, &root, &parent, &list, &count);
	if (list)
		XFree (list);
	// A window manager reparents the windows it manages into a frame, so a parent other than the
	// root means framed. A failed query reports unframed.
	return known && parent != root;
}

std::vector<unsigned long> ParentWindow::children () const
{
	Window root = 0, parent = 0, *list = nullptr;
	unsigned int count = 0;
	std::vector<unsigned long> out;
	if (XQueryTree (connection, window, &root, &parent, &list, &count))
		out.assign (list, list + count);
	if (list)
		XFree (list);
	return out;
}

void ParentWindow::listenToKeys ()
{
	XWindowAttributes a {};
	XGetWindowAttributes (connection, window, &a);
	// The events already selected on this connection are kept and KeyPressMask is added. XSync
	// makes the selection effective before any key is sent.
	XSelectInput (connection, window, a.your_event_mask | KeyPressMask);
	XSync (connection, False);
}

std::vector<unsigned long> ParentWindow::heardKeys ()
{
	// XSync first, so key presses already sent have arrived in the queue. XCheckWindowEvent
	// removes matching events without blocking, and XLookupKeysym index 0 reports each key's
	// first-level keysym.
	XSync (connection, False);
	std::vector<unsigned long> keys;
	XEvent e;
	while (XCheckWindowEvent (connection, window, KeyPressMask, &e))
		keys.push_back (XLookupKeysym (&e.xkey, 0));
	return keys;
}

} // namespace grundmoor::testhost
