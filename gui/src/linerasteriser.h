// Stroked line segments drawn straight into an image's pixels: the outline cairo's stroker makes,
// the coverage cairo's scan converter gives each pixel, composited as cairo composites.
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
// target, with the coverage cairo gives its pixels: its scan converter's, cut at the clip where
// cairo cuts, or a box's exact areas. As in cairo, rows an outline cut at the clip shares with the
// cut may differ slightly from the same rows drawn with a larger clip. Returns the pixels it may
// have changed.
PixelBounds fill (const PixelTarget& target, const StrokeOutline& outline, const CRect& clip,
                  const SolidColour& colour);

// The rows of coverage the calling thread keeps between lines, in bytes, and their release.
size_t threadScratchBytes ();
void releaseThreadScratch ();

} // namespace LineRasteriser

} // namespace VSTGUI
