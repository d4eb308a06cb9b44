#include "strokeoutline.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

double snapToCairoGrid (double v)
{
	// Past cairo's 24.8 range its numbers wrap; ours stay where they are, unsnapped.
	if (!(std::fabs (v) < 8388608.))
		return v;
	// cairo's own rounding: adding 1.5 x 2^44 leaves 8 bits below the point, rounded to nearest
	// (ties to even) by the addition itself.
	constexpr double kMagic = 26388279066624.; // 1.5 x 2^44
	return (v + kMagic) - kMagic;
}

namespace {

// A unit vector along (dx, dy), exact along the axes (as cairo's stroker normalises slopes).
void normalise (double& dx, double& dy)
{
	if (dx == 0.)
		dy = dy > 0. ? 1. : -1.;
	else if (dy == 0.)
		dx = dx > 0. ? 1. : -1.;
	else
	{
		const double length = std::hypot (dx, dy);
		dx /= length;
		dy /= length;
	}
}

// cairo's test for a matrix that keeps lengths (a determinant of about +-1).
bool keepsLengths (const CGraphicsTransform& t)
{
	const double determinant = t.m11 * t.m22;
	return std::fabs (determinant * determinant - 1.) < 1. / 256.;
}

// How many vertices cairo's pen polygon has: its error stays within the tolerance on the longer
// axis of the transformed circle.
int penVertices (double radius, double tolerance, const CGraphicsTransform& t)
{
	double major = radius;
	if (!keepsLengths (t))
	{
		const double i = t.m11 * t.m11, j = t.m22 * t.m22;
		major = radius * std::sqrt (0.5 * (i + j) + std::hypot (0.5 * (i - j), 0.));
	}
	if (tolerance >= 4. * major)
		return 1;
	if (tolerance >= major)
		return 4;
	const double n = std::ceil (2. * M_PI / std::acos (1. - tolerance / major));
	if (!(n <= StrokeOutline::kMaxPenVertices))
		return StrokeOutline::kMaxPenVertices + 1;
	int count = static_cast<int> (n);
	count += count % 2;
	return std::max (count, 4);
}

// A direction on the fixed-point grid.
struct Slope
{
	int64_t dx, dy;
};

// cairo's order of slopes: by the cross product; zero vectors above all others; of two opposite
// slopes, the one pointing right (or down, for vertical ones) is the smaller.
int compare (const Slope& a, const Slope& b)
{
	const int64_t l = a.dy * b.dx, r = b.dy * a.dx;
	if (l != r)
		return l < r ? -1 : 1;
	const bool aZero = a.dx == 0 && a.dy == 0, bZero = b.dx == 0 && b.dy == 0;
	if (aZero && bZero)
		return 0;
	if (aZero)
		return 1;
	if (bZero)
		return -1;
	if ((a.dx ^ b.dx) < 0 || (a.dy ^ b.dy) < 0)
		return a.dx > 0 || (a.dx == 0 && a.dy > 0) ? -1 : 1;
	return 0;
}

// The pen: a polygon around the origin in 1/256 pixel.
struct PenPolygon
{
	int64_t x[StrokeOutline::kMaxPenVertices];
	int64_t y[StrokeOutline::kMaxPenVertices];
	int count {0};

	Slope arriving (int i) const
	{
		const int p = i == 0 ? count - 1 : i - 1;
		return {x[i] - x[p], y[i] - y[p]};
	}
	Slope leaving (int i) const
	{
		const int n = i + 1 == count ? 0 : i + 1;
		return {x[n] - x[i], y[n] - y[i]};
	}

	// The vertices of a fan on the counter-clockwise side turning from direction `in` to `out`:
	// from `from` down to `to` (not included), found by the binary searches cairo's pen uses.
	void fan (const Slope& in, const Slope& out, int& from, int& to) const
	{
		int lo = 0, hi = count;
		int i = (lo + hi) >> 1;
		do
		{
			if (compare (in, leaving (i)) < 0)
				lo = i;
			else
				hi = i;
			i = (lo + hi) >> 1;
		} while (hi - lo > 1);
		if (compare (in, leaving (i)) < 0)
			if (++i == count)
				i = 0;
		from = i;
		if (compare (arriving (i), out) <= 0)
		{
			lo = i;
			hi = i + count;
			i = (lo + hi) >> 1;
			do
			{
				const int j = i >= count ? i - count : i;
				if (compare (out, leaving (j)) > 0)
					hi = i;
				else
					lo = i;
				i = (lo + hi) >> 1;
			} while (hi - lo > 1);
			if (i >= count)
				i -= count;
		}
		to = i;
	}
};

} // namespace

void StrokeOutline::add (double px, double py)
{
	x[count] = px;
	y[count] = py;
	++count;
}

StrokeOutline::Result StrokeOutline::build (const CPoint& start, const CPoint& end, const Pen& pen)
{
	count = 0;
	box = false;
	if (!(pen.width > 0.))
		return Result::Empty;
	const CGraphicsTransform& t = pen.transform;
	const double ax = snapToCairoGrid (start.x * t.m11 + t.dx), ay = snapToCairoGrid (start.y * t.m22 + t.dy);
	const double bx = snapToCairoGrid (end.x * t.m11 + t.dx), by = snapToCairoGrid (end.y * t.m22 + t.dy);
	const bool round = pen.cap == CLineStyle::kLineCapRound;
	const bool degenerate = ax == bx && ay == by;

	// cairo's rough extents: half the width for butt and round caps, 1/sqrt(2) of it for square
	// ones, sqrt(2) times the miter limit of it for mitred joins off the axes.
	double expansion = pen.cap == CLineStyle::kLineCapSquare ? M_SQRT1_2 : 0.5;
	if (pen.join == CLineStyle::kLineJoinMiter && ax != bx && ay != by && expansion < M_SQRT2 * pen.miterLimit)
		expansion = M_SQRT2 * pen.miterLimit;
	expansion *= pen.width;
	double growX = expansion, growY = expansion;
	if (!keepsLengths (t))
	{
		growX = expansion * std::fabs (t.m11);
		growY = expansion * std::fabs (t.m22);
	}
	auto whole = [] (double v, bool up) {
		const double p = up ? std::ceil (v) : std::floor (v);
		return static_cast<int> (std::clamp (p, -1.0e9, 1.0e9));
	};
	extentLeft = whole (std::min (ax, bx) - snapToCairoGrid (growX), false);
	extentTop = whole (std::min (ay, by) - snapToCairoGrid (growY), false);
	extentRight = whole (std::max (ax, bx) + snapToCairoGrid (growX), true);
	extentBottom = whole (std::max (ay, by) + snapToCairoGrid (growY), true);
	// cairo strokes a segment without length as a dot with round caps, else not at all.
	if (degenerate && !round)
		return Result::Empty;

	// cairo strokes nothing with a pen it would make a single point (a width under a twentieth of
	// a pixel).
	const double radius = pen.width / 2.;
	const int vertices = penVertices (radius, pen.tolerance, t);
	if (vertices <= 1)
		return Result::Empty;
	if (round && vertices > kMaxPenVertices)
		return Result::Unsupported;
	// A segment along an axis is a box to cairo when its caps and joins keep right angles.
	box = !round && (ax == bx || ay == by) && pen.join == CLineStyle::kLineJoinMiter && pen.miterLimit >= M_SQRT2;

	// The direction in user space: the device slope taken back through the matrix. A dot takes
	// the x axis of the device.
	double ux = degenerate ? 1. : bx - ax, uy = degenerate ? 0. : by - ay;
	normalise (ux, uy);
	if (!t.isInvariant ())
	{
		ux *= 1. / t.m11;
		uy *= 1. / t.m22;
		normalise (ux, uy);
	}
	// Half the width across the segment, in device pixels.
	const double ox = snapToCairoGrid (-uy * radius * t.m11), oy = snapToCairoGrid (ux * radius * t.m22);

	if (!round)
	{
		double ex = 0., ey = 0.;
		if (pen.cap == CLineStyle::kLineCapSquare)
		{
			ex = snapToCairoGrid (ux * radius * t.m11);
			ey = snapToCairoGrid (uy * radius * t.m22);
		}
		add (bx + ox + ex, by + oy + ey);
		add (bx - ox + ex, by - oy + ey);
		add (ax - ox - ex, ay - oy - ey);
		add (ax + ox - ex, ay + oy - ey);
		if (pen.cap == CLineStyle::kLineCapSquare && ax != bx && ay != by)
		{
			// cairo keeps the face points between the cap's corners; with the offsets rounded on
			// their own they may stand a 1/512 pixel off the straight side.
			const double corners[4][2] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}, {x[3], y[3]}};
			count = 0;
			add (bx + ox, by + oy);
			add (corners[0][0], corners[0][1]);
			add (corners[1][0], corners[1][1]);
			add (bx - ox, by - oy);
			add (ax - ox, ay - oy);
			add (corners[2][0], corners[2][1]);
			add (corners[3][0], corners[3][1]);
			add (ax + ox, ay + oy);
		}
		return Result::Outline;
	}

	// Round caps: the pen's vertices between the end's two sides, found as cairo's stroker finds
	// them (by comparing slopes on its fixed-point grid), in the same order.
	PenPolygon penShape;
	for (int i = 0; i < vertices; ++i)
	{
		const double theta = 2. * M_PI * i / vertices;
		penShape.x[i] = static_cast<int64_t> (snapToCairoGrid (radius * std::cos (theta) * t.m11) * 256.);
		penShape.y[i] = static_cast<int64_t> (snapToCairoGrid (radius * std::sin (theta) * t.m22) * 256.);
	}
	penShape.count = vertices;
	const Slope along = degenerate ? Slope {256, 0}
	                               : Slope {static_cast<int64_t> ((bx - ax) * 256.), static_cast<int64_t> ((by - ay) * 256.)};
	const Slope back {-along.dx, -along.dy};
	// A cap turns half round, from the end's direction to its reverse.
	auto cap = [&] (double px, double py, const Slope& in, const Slope& out) {
		int from = 0, to = 0;
		penShape.fan (in, out, from, to);
		for (int i = from; i != to; i = i == 0 ? vertices - 1 : i - 1)
			add (px + penShape.x[i] / 256., py + penShape.y[i] / 256.);
	};
	add (bx + ox, by + oy);
	cap (bx, by, along, back);
	add (bx - ox, by - oy);
	add (ax - ox, ay - oy);
	cap (ax, ay, back, along);
	add (ax + ox, ay + oy);
	return Result::Outline;
}

} // namespace VSTGUI
