// A window's picture in this process's memory: cairo draws into it, and its changed parts go to
// the window through MIT-SHM shared memory where the server can attach it, else through the
// socket with XPutImage.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>

#include <vector>

namespace VSTGUI {
namespace Platform {

class X11Image
{
public:
	// shared: try shared memory (the server offers it and is on this machine). attachErrors counts
	// the connection's failed attaches (its error handler increments it).
	X11Image (Display* display, bool shared, const unsigned long& attachErrors);
	~X11Image () noexcept;
	X11Image (const X11Image&) = delete;
	X11Image& operator= (const X11Image&) = delete;

	// Device pixels (24-bit true colour). A new size starts with a black picture; false when
	// there is no memory for it.
	bool resize (int width, int height);
	cairo_surface_t* getSurface () const { return surface; }
	bool isShared () const { return segment.shmaddr != nullptr; }

	// False while the server may still read the last upload (cairo must not draw then); the
	// upload's completion event, read by the connection's event handler, ends the wait without a
	// round trip. lost: the server could not attach the segment, so nothing uploaded through it
	// reached the window; the picture goes through the socket from now on and must be drawn again.
	bool ready (bool& lost);
	// Sends these parts of the picture to the same place in the drawable.
	void upload (Drawable drawable, GC gc, const std::vector<XRectangle>& parts);

private:
	bool makeShared (int w, int h);
	bool makePlain (int w, int h);
	void release (bool detach); // detach: the server may hold the segment

	Display* display;
	bool tryShared;
	const unsigned long& attachErrors;
	XShmSegmentInfo segment {};
	XImage* image {nullptr};
	cairo_surface_t* surface {nullptr};
	int width {0}, height {0};
	unsigned long attachErrorsBefore {0};
	unsigned long attachSerial {0};
	bool attachConfirmed {false};
	bool uploadPending {false};
	unsigned long uploadSerial {0};
};

} // namespace Platform
} // namespace VSTGUI
