// The counting XPutImage: calls are counted per window and passed on, and the picture of the first
// upload after captureNext is copied.
#include "grundmoor/testhost/ParentWindow.h"
#include "grundmoor/testhost/Screenshot.h"
#include "grundmoor/testhost/UploadCounter.h"
#include "grundmoor/testhost/VirtualDisplay.h"

#include <gtest/gtest.h>

// After gtest: Xlib's None macro would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

using namespace grundmoor::testhost;

namespace {

TEST (UploadCounter, CountsEachWindowsUploadsPassesThemOnAndCopiesTheAskedOne)
{
	if (!VirtualDisplay::xvfbInstalled ())
		GTEST_SKIP () << "no Xvfb";
	ASSERT_TRUE (UploadCounter::hooksInstalled ());
	VirtualDisplay::Options o;
	o.width = 320;
	o.height = 240;
	VirtualDisplay server (o);
	Display* dpy = server.display ();
	ParentWindow a (dpy, 40, 30, 0x000000, 0, 0);
	ParentWindow b (dpy, 40, 30, 0x000000, 100, 0);

	// A 40 x 30 picture: pixel (x, y) is 0x0000YYXX.
	const int width = 40, height = 30;
	char* data = static_cast<char*> (std::calloc (static_cast<size_t> (width * height), 4));
	ASSERT_NE (data, nullptr);
	XImage* image = XCreateImage (dpy, DefaultVisual (dpy, DefaultScreen (dpy)), 24, ZPixmap, 0, data, width, height,
	                              32, 0);
	ASSERT_NE (image, nullptr);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			XPutPixel (image, x, y, static_cast<unsigned long> (y << 8 | x));
	GC gc = XCreateGC (dpy, a.id (), 0, nullptr);

	UploadCounter::reset ();
	XPutImage (dpy, a.id (), gc, image, 0, 0, 0, 0, width, height);
	XPutImage (dpy, a.id (), gc, image, 0, 0, 0, 0, 10, 10);
	UploadCounter::captureNext (b.id ());
	XPutImage (dpy, a.id (), gc, image, 0, 0, 0, 0, 5, 5);
	EXPECT_FALSE (UploadCounter::captured ().has_value ()) << "only an upload to the asked window is copied";
	XPutImage (dpy, b.id (), gc, image, 4, 3, 4, 3, 20, 10);
	XSync (dpy, False);
	EXPECT_EQ (UploadCounter::count (a.id ()), 3u);
	EXPECT_EQ (UploadCounter::count (b.id ()), 1u);

	const auto copy = UploadCounter::captured ();
	ASSERT_TRUE (copy.has_value ());
	EXPECT_EQ (copy->x, 4);
	EXPECT_EQ (copy->y, 3);
	EXPECT_EQ (copy->width, 20);
	EXPECT_EQ (copy->height, 10);
	ASSERT_EQ (copy->picture.width (), width);
	ASSERT_EQ (copy->picture.height (), height);
	EXPECT_EQ (copy->picture.pixel (7, 12), 0x0c07u) << "the whole picture the part was taken from";

	// The real XPutImage ran: the window shows the picture.
	const Image shown = captureWindow (dpy, a.id ());
	EXPECT_EQ (shown.pixel (39, 29), 0x1d27u);
	EXPECT_EQ (captureWindow (dpy, b.id ()).pixel (4, 3), 0x0304u);

	UploadCounter::reset ();
	EXPECT_EQ (UploadCounter::count (a.id ()), 0u);
	XFreeGC (dpy, gc);
	XDestroyImage (image); // frees data
}

} // namespace
