// The outline of one stroked line segment in device pixels, as cairo's stroker makes it.
#pragma once

#include "vstgui/lib/cdrawcontext.h"

namespace VSTGUI {

// A convex polygon: the pen's rectangle along the segment with its caps. Points are snapped to
// cairo's 1/256 pixel grid the way its stroker snaps them (ends, then each offset on its own), so
// that edges fall where cairo's fall.
class StrokeOutline
{
public:
	// Beyond this many pen vertices (a round cap more than 2600 pixels across) the line is left to cairo.
	static constexpr int kMaxPenVertices = 512;
	static constexpr int kMaxPoints = kMaxPenVertices + 8;

	struct Pen
	{
		double width {1.};
		CLineStyle::LineCap cap {CLineStyle::kLineCapButt};
		CLineStyle::LineJoin join {CLineStyle::kLineJoinMiter};
		CGraphicsTransform transform; // user space to device pixels: scale and translation only
		double tolerance {0.1};        // device pixels a round cap may lie inside the true circle
		double miterLimit {10.};
	};

	enum class Result
	{
		Empty,      // nothing to draw (no width, a pen cairo makes a point of, or a zero-length
		            // segment without round caps)
		Outline,    // points hold the polygon
		Unsupported // too large a round cap for the fixed point count
	};

	Result build (const CPoint& start, const CPoint& end, const Pen& pen);

	int count {0};
	double x[kMaxPoints];
	double y[kMaxPoints];
	// The polygon is a rectangle with sides along the axes that cairo's stroker fills as a box
	// (butt and square caps on a horizontal or vertical segment, mitred joins keeping right
	// angles): coverage is the product of its x and y overlaps.
	bool box {false};
	// cairo's rough extents of the stroke in whole pixels (the segment's box grown by a
	// multiple of the width that allows for any join): whether it fits the clip's whole pixels
	// decides whether cairo cuts the outline at the clip.
	int extentLeft {0}, extentTop {0}, extentRight {0}, extentBottom {0};

private:
	void add (double px, double py);
};

// cairo's fixed-point rounding of a device coordinate (24.8, nearest, ties to even).
double snapToCairoGrid (double v);

} // namespace VSTGUI
