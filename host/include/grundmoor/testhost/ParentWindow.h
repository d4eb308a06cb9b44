// The host's window an editor is embedded in: a plain top-level window on the display. Without a
// window manager it stays where it is put and the pointer's window is simply the one under it;
// under one, the manager frames and places it (map and resize wait until it has done so).
#pragma once

#include "grundmoor/testhost/VirtualDisplay.h"

#include <cstdint>
#include <vector>

namespace grundmoor::testhost {

struct PixelPoint
{
	int x = 0;
	int y = 0;
};

/** Maps the window and waits until it shows (under a window manager, once the manager has framed
 * and mapped it); false when it does not within the time. */
bool mapAndWait (XDisplay* display, unsigned long window, int timeoutMilliseconds = 5000);

class ParentWindow
{
public:
	/** Creates and maps the window at (x, y) of the screen; background 0xRRGGBB. */
	ParentWindow (XDisplay* display, int width, int height, std::uint32_t background = 0x3c3f44, int x = 0,
	              int y = 0);
	~ParentWindow ();
	ParentWindow (const ParentWindow&) = delete;
	ParentWindow& operator= (const ParentWindow&) = delete;

	XDisplay* display () const { return connection; }
	unsigned long id () const { return window; }
	/** The parent pointer that attached() takes for "X11EmbedWindowID": the window id. */
	void* nativeHandle () const { return reinterpret_cast<void*> (static_cast<std::uintptr_t> (window)); }
	std::uint32_t background () const { return backgroundColour; }

	/** Resizes the window (what a host does for resizeView); waits until the server did it. */
	void resize (int width, int height);
	/** The size as the server has it. */
	int width () const;
	int height () const;
	/** Where the window's (0, 0) is on the screen. */
	PixelPoint originOnScreen () const;
	/** Whether a window manager has framed it (its parent is no longer the root window). */
	bool framed () const;
	/** The windows inside it (the editor's), bottom to top. */
	std::vector<unsigned long> children () const;

	/** From now on hears the key presses that reach the window, as a host with keyboard shortcuts
	 * does (the editor's window passes on the keys it does not select). */
	void listenToKeys ();
	/** The keysyms (XK_a, ...) of the key presses the window heard since the last call. */
	std::vector<unsigned long> heardKeys ();

private:
	XDisplay* connection;
	unsigned long window = 0;
	std::uint32_t backgroundColour;
};

} // namespace grundmoor::testhost
