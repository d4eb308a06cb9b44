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


bool makeEdge (int64_t ax, int64_t ay, int64_t bx, int64_t by, GridEdge& e)
{
	if (ay == by)
		return false;
	e.dir = by > ay ? 1 : -1;
	if (ay > by)
	{
		std::swap (ax, bx);
		std::swap (ay, by);
	}
	e.x1 = ax;
	e.y1 = ay;
	e.x2 = bx;
	e.y2 = by;
	e.top = toSampleRow (ay);
	e.bottom = toSampleRow (by);
	if (e.bottom <= e.top)
		return false;
	e.dy = 0;
	e.halfDy = 0;
	if (bx != ax)
	{
		e.ex = (bx - ax) * kFixedOne;
		e.dy = (by - ay) * kSampleRows * 2 * kFixedOne;
		e.halfDy = e.dy / 2;
		// Truncated as C divides; the remainder may be negative, normalise () brings it back.
		e.perRow = {e.ex * 2 * kFixedOne / e.dy, e.ex * 2 * kFixedOne % e.dy};
		e.halfRow = {e.perRow.quo / 2, e.perRow.rem / 2};
		e.perPixelRow = {e.ex * 2 * kSampleRows * kFixedOne / e.dy, e.ex * 2 * kSampleRows * kFixedOne % e.dy};
	}
	return true;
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
