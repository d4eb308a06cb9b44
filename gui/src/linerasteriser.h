// Stroked line segments drawn straight into an image's pixels: the outline cairo's stroker makes,
// the exact area of every pixel it covers, composited as cairo composites.
#pragma once

#include "spancompositor.h"
#include "strokeoutline.h"

#include <cstddef>
#include <cstdint>

namespace VSTGUI {

// Pixels as cairo's ARGB32 and RGB24 image surfaces hold them: a premultiplied 32-bit word each.
struct PixelTarget
{
	uint8_t* data {nullptr};
	int stride {0};
	int width {0};
	int height {0};
};

// Whole pixels [left, right) x [top, bottom).
struct PixelBounds
{
	int left {0}, top {0}, right {0}, bottom {0};
	bool empty () const { return right <= left || bottom <= top; }
	void add (const PixelBounds& other);
};

namespace LineRasteriser {

// Fills the outline into the target, clipped to clip (device pixels, may be fractional) and to the
// target, with the coverage cairo's scan converter gives its pixels and cairo's way with the clip.
// A pixel inside whole-pixel clip sides gets the same coverage wherever they are, so that a partial
// repaint gives the pixels of a full one. rectilinear: cairo fills an outline along the axes as
// boxes (its stroker does so for butt and square caps with mitred joins); each pixel then takes
// its exact area. Returns the pixels it may have changed.
PixelBounds fill (const PixelTarget& target, const StrokeOutline& outline, const CRect& clip,
                  const SolidColour& colour, bool rectilinear);

// The rows of coverage the calling thread keeps between lines, in bytes, and their release.
size_t threadScratchBytes ();
void releaseThreadScratch ();

} // namespace LineRasteriser

} // namespace VSTGUI
