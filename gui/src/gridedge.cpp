#include "gridedge.h"

namespace VSTGUI {
namespace Raster {

QuoRem flooredDivide (int64_t a, int64_t b)
{
	QuoRem r {a / b, a % b};
	if ((a ^ b) < 0 && r.rem)
	{
		--r.quo;
		r.rem += b;
	}
	return r;
}


bool makeEdge (int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t yTop, int64_t yBottom, int dir, GridEdge& e)
{
	e.x1 = x1;
	e.y1 = y1;
	e.x2 = x2;
	e.y2 = y2;
	e.dir = dir;
	e.top = toSampleRow (yTop);
	e.bottom = toSampleRow (yBottom);
	if (e.bottom <= e.top)
		return false;
	e.dy = 0;
	e.halfDy = 0;
	if (x2 != x1)
	{
		e.ex = (x2 - x1) * kFixedOne;
		e.dy = (y2 - y1) * kSampleRows * 2 * kFixedOne;
		e.halfDy = e.dy / 2;
		// Truncated as C divides; the remainder may be negative, normalise () brings it back.
		e.perRow = {e.ex * 2 * kFixedOne / e.dy, e.ex * 2 * kFixedOne % e.dy};
		e.halfRow = {e.perRow.quo / 2, e.perRow.rem / 2};
		e.perPixelRow = {e.ex * 2 * kSampleRows * kFixedOne / e.dy, e.ex * 2 * kSampleRows * kFixedOne % e.dy};
	}
	return true;
}

namespace {
// a x b / c truncated as C divides, as cairo finds where an edge crosses the clip (its "floor"
// is a plain division).
int64_t mulDiv (int64_t a, int64_t b, int64_t c)
{
	return static_cast<int64_t> (static_cast<__int128> (a) * b / c);
}
} // namespace

int cutEdge (int64_t ax, int64_t ay, int64_t bx, int64_t by, const EdgeLimits& limits, GridEdge* out,
             EdgeSpread& spread)
{
	if (ay == by)
		return 0;
	int dir = 1;
	if (ay > by)
	{
		std::swap (ax, bx);
		std::swap (ay, by);
		dir = -1;
	}
	int count = 0;
	// An edge counts where it begins and ends, even one too short for a sample row.
	auto emit = [&] (int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t from, int64_t to) {
		if (from >= to)
			return;
		for (int64_t y : {from, to})
		{
			const int64_t x = y == y1 ? x1 : y == y2 ? x2 : x1 + mulDiv (y - y1, x2 - x1, y2 - y1);
			spread.left = std::min (spread.left, x);
			spread.right = std::max (spread.right, x);
		}
		if (makeEdge (x1, y1, x2, y2, from, to, dir, out[count]))
			++count;
	};
	if (!limits.cut)
	{
		emit (ax, ay, bx, by, ay, by);
		return count;
	}
	if (ay >= limits.bottom || by <= limits.top)
		return 0;
	int64_t top = std::max (ay, limits.top), bottom = std::min (by, limits.bottom);
	const int64_t left = std::min (ax, bx), right = std::max (ax, bx);
	auto side = [&] (int64_t x, int64_t from, int64_t to) { emit (x, limits.top, x, limits.bottom, from, to); };
	if (limits.left <= left && right <= limits.right)
		emit (ax, ay, bx, by, top, bottom);
	else if (right <= limits.left)
		side (limits.left, top, bottom);
	else if (limits.right <= left)
		side (limits.right, top, bottom);
	else
	{
		// Where the edge crosses a side: the y rounded down, a step along the edge when that left
		// the point outside the clip. The part outside becomes the side, between the same ys.
		auto yFor = [&] (int64_t x) {
			return x == ax ? ay : x == bx ? by : ay + mulDiv (x - ax, by - ay, bx - ax);
		};
		auto xFor = [&] (int64_t y) {
			return y == ay ? ax : y == by ? bx : ax + mulDiv (y - ay, bx - ax, by - ay);
		};
		if (ax <= bx)
		{
			// Running right as it runs down: the left side above the edge, the right side below.
			int64_t leftY = top;
			if (left < limits.left)
			{
				leftY = yFor (limits.left);
				if (xFor (leftY) < limits.left)
					++leftY;
			}
			leftY = std::min (leftY, bottom);
			if (top < leftY)
			{
				side (limits.left, top, leftY);
				top = leftY;
			}
			int64_t rightY = bottom;
			if (right > limits.right)
			{
				rightY = yFor (limits.right);
				if (xFor (rightY) > limits.right)
					--rightY;
			}
			rightY = std::max (rightY, top);
			if (bottom > rightY)
			{
				side (limits.right, rightY, bottom);
				bottom = rightY;
			}
		}
		else
		{
			int64_t rightY = top;
			if (right > limits.right)
			{
				rightY = yFor (limits.right);
				if (xFor (rightY) > limits.right)
					++rightY;
			}
			rightY = std::min (rightY, bottom);
			if (top < rightY)
			{
				side (limits.right, top, rightY);
				top = rightY;
			}
			int64_t leftY = bottom;
			if (left < limits.left)
			{
				leftY = yFor (limits.left);
				if (xFor (leftY) < limits.left)
					--leftY;
			}
			leftY = std::max (leftY, top);
			if (bottom > leftY)
			{
				side (limits.left, leftY, bottom);
				bottom = leftY;
			}
		}
		emit (ax, ay, bx, by, top, bottom);
	}
	return count;
}

void placeAt (GridEdge& e, int64_t row)
{
	e.rowsLeft = e.bottom - row;
	if (e.dy == 0)
	{
		e.x = {e.x1, 0};
		e.cell = e.x1;
		return;
	}
	const __int128 t = static_cast<__int128> (((2 * row + 1) << 8) - e.y1 * 2 * kSampleRows) * e.ex;
	__int128 quo = t / e.dy, rem = t % e.dy;
	if (rem < 0)
	{
		--quo;
		rem += e.dy;
	}
	e.x.quo = static_cast<int64_t> (quo) + e.x1;
	e.x.rem = static_cast<int64_t> (rem);
	normalise (e);
}


} // namespace Raster
} // namespace VSTGUI
