// A window's picture, uploaded through shared memory or the socket.
#include "x11image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace VSTGUI {
namespace Platform {

namespace {
// Serials grow by one per request and wrap; a is at or after b when the distance is not negative.
bool atOrAfter (unsigned long a, unsigned long b) { return static_cast<long> (a - b) >= 0; }

Visual* defaultVisual (Display* display) { return DefaultVisual (display, DefaultScreen (display)); }
} // namespace

X11Image::X11Image (Display* d, bool shared, const unsigned long& errors)
: display (d), tryShared (shared), attachErrors (errors)
{
}

X11Image::~X11Image () noexcept { release (true); }

bool X11Image::resize (int w, int h)
{
	if (surface && w == width && h == height)
		return true;
	release (true);
	if (!(tryShared && makeShared (w, h)) && !makePlain (w, h))
		return false;
	width = w;
	height = h;
	return true;
}

bool X11Image::makeShared (int w, int h)
{
	image = XShmCreateImage (display, defaultVisual (display), 24, ZPixmap, nullptr, &segment,
	                         static_cast<unsigned> (w), static_cast<unsigned> (h));
	if (!image)
		return false;
	// cairo draws its RGB24 rows straight into the segment.
	if (image->bits_per_pixel != 32 || image->bytes_per_line % 4 != 0 ||
	    image->bytes_per_line < cairo_format_stride_for_width (CAIRO_FORMAT_RGB24, w))
	{
		release (false);
		return false;
	}
	const size_t bytes = static_cast<size_t> (image->bytes_per_line) * static_cast<size_t> (h);
	segment.shmid = shmget (IPC_PRIVATE, bytes, IPC_CREAT | 0600);
	if (segment.shmid < 0)
	{
		release (false);
		return false;
	}
	void* address = shmat (segment.shmid, nullptr, 0);
	if (address == reinterpret_cast<void*> (-1))
	{
		shmctl (segment.shmid, IPC_RMID, nullptr);
		release (false);
		return false;
	}
	segment.shmaddr = image->data = static_cast<char*> (address);
	segment.readOnly = False;
	// No round trip: a refusal reaches the connection's error handler, and ready () looks at it
	// once the server has answered anything sent after the attach.
	attachErrorsBefore = attachErrors;
	XShmAttach (display, &segment);
	attachSerial = NextRequest (display) - 1;
	attachConfirmed = false;
	// Linux lets the server attach a segment already marked for removal: marked now, it goes with
	// the last detach even when this process dies first.
	shmctl (segment.shmid, IPC_RMID, nullptr);
	surface = cairo_image_surface_create_for_data (reinterpret_cast<unsigned char*> (address), CAIRO_FORMAT_RGB24, w,
	                                               h, image->bytes_per_line);
	if (cairo_surface_status (surface) != CAIRO_STATUS_SUCCESS)
	{
		release (true);
		return false;
	}
	return true;
}

bool X11Image::makePlain (int w, int h)
{
	surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, w, h);
	unsigned char* data = cairo_surface_status (surface) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data (surface)
	                                                                              : nullptr;
	if (data)
		image = XCreateImage (display, defaultVisual (display), 24, ZPixmap, 0, reinterpret_cast<char*> (data),
		                      static_cast<unsigned> (w), static_cast<unsigned> (h), 32,
		                      cairo_image_surface_get_stride (surface));
	if (!image)
	{
		release (false);
		return false;
	}
	return true;
}

void X11Image::release (bool detach)
{
	if (surface)
		cairo_surface_destroy (surface);
	surface = nullptr;
	if (image)
	{
		// The memory is cairo's or the segment, and obdata points at our segment record.
		image->data = nullptr;
		image->obdata = nullptr;
		XDestroyImage (image);
		image = nullptr;
	}
	if (segment.shmaddr)
	{
		// The server finishes the uploads sent before it, and keeps its own mapping until then.
		if (detach)
			XShmDetach (display, &segment);
		shmdt (segment.shmaddr);
	}
	segment = XShmSegmentInfo {};
	width = height = 0;
	uploadPending = false;
}

bool X11Image::ready (bool& lost)
{
	lost = false;
	// The server answers in order: once anything sent at or after the upload has come back (its
	// completion event at the latest), the upload has been read.
	if (uploadPending && !atOrAfter (LastKnownRequestProcessed (display), uploadSerial))
		return false;
	uploadPending = false;
	if (isShared () && !attachConfirmed && atOrAfter (LastKnownRequestProcessed (display), attachSerial))
	{
		if (attachErrors == attachErrorsBefore)
			attachConfirmed = true;
		else
		{
			// Nothing sent through the segment reached the window.
			tryShared = false;
			release (false);
			lost = true;
		}
	}
	return true;
}

void X11Image::upload (Drawable drawable, GC gc, const std::vector<XRectangle>& parts)
{
	if (!image || parts.empty ())
		return;
	cairo_surface_flush (surface);
	const bool shared = isShared ();
	for (size_t i = 0; i < parts.size (); ++i)
	{
		const XRectangle& r = parts[i];
		if (shared)
		{
			// Only the last part asks for the completion event: the others are read before it.
			const bool last = i + 1 == parts.size ();
			XShmPutImage (display, drawable, gc, image, r.x, r.y, r.x, r.y, r.width, r.height, last ? True : False);
		}
		else
			XPutImage (display, drawable, gc, image, r.x, r.y, r.x, r.y, r.width, r.height);
	}
	if (shared)
	{
		uploadSerial = NextRequest (display) - 1;
		uploadPending = true;
	}
}

} // namespace Platform
} // namespace VSTGUI
