// An outline edge walked down cairo's scan-conversion grid as cairo's scan converter walks it:
// positions in 1/256 pixel across, 15 sample rows to a pixel down, each x kept as an exact
// fraction so that it falls in the same place as cairo's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <climits>

namespace VSTGUI {
namespace Raster {

// cairo's scan converter works on a grid of 1/256 pixel across and 15 sample rows per pixel
// down; a pixel's area is 2 x 256 x 15 cell units. Its coverage is reproduced here: a pixel row
// that no outline vertex falls into gets the area of each edge's trapezoid taken from the edge's
// positions at the first sample row of this and of the next pixel row, every other row is
// sampled on its 15 rows.
constexpr int kFixedOne = 256;
constexpr int kSampleRows = 15;
constexpr int kFullArea = 2 * kFixedOne * kSampleRows;

// area x 255 / 7680, rounded. cairo keeps the low 8 bits of what comes out: where a whole-row
// trapezoid takes an edge above its start (a corner inside the row's first sample row), a pixel
// beside the corner gets a negative area and comes out nearly opaque. It does here too, so that
// the pictures stay cairo's.
inline uint8_t coverageOf (int32_t area) { return static_cast<uint8_t> ((area * 17 + 256) >> 9); }

// The floored quotient and the remainder (0 <= remainder < divisor for a positive divisor).
struct QuoRem
{
	int64_t quo {0}, rem {0};
};

QuoRem flooredDivide (int64_t a, int64_t b);

// a / b for a >= 0, b > 0, through a double quotient made exact: a 64-bit division costs several
// times as much, and these come once per edge and pixel row.
inline QuoRem dividePositive (int64_t a, int64_t b)
{
	QuoRem r;
	r.quo = static_cast<int64_t> (static_cast<double> (a) / static_cast<double> (b));
	r.rem = a - r.quo * b;
	while (r.rem < 0)
	{
		--r.quo;
		r.rem += b;
	}
	while (r.rem >= b)
	{
		++r.quo;
		r.rem -= b;
	}
	return r;
}

// A position moved by less than one step either way brought back to 0 <= rem < dy.
inline void carry (QuoRem& x, int64_t dy)
{
	if (x.rem < 0)
	{
		--x.quo;
		x.rem += dy;
	}
	else if (x.rem >= dy)
	{
		++x.quo;
		x.rem -= dy;
	}
}

// A coordinate on cairo's grid (a multiple of 1/256) in 1/256 pixel.
inline int64_t toFixed (double v) { return static_cast<int64_t> (v * kFixedOne); }

// A device y in 1/256 pixel to the nearest sample row.
inline int64_t toSampleRow (int64_t y) { return (y * kSampleRows + kFixedOne / 2) >> 8; }

// An outline edge on the grid, from its upper end (x1, y1) to its lower end, both in 1/256 pixel.
// Its x at the centre of the current sample row is quo + rem / dy (1/256 pixel), rounded to cell.
struct GridEdge
{
	int64_t x1, y1, x2, y2;
	int64_t top, bottom; // sample rows [top, bottom)
	int dir;
	int64_t dy;          // 0 for a vertical edge
	int64_t halfDy;
	int64_t ex;          // the x extent, scaled to the grid
	QuoRem perRow, perPixelRow, halfRow, x; // halfRow: perRow halved as cairo halves it
	int64_t cell;
	int64_t rowsLeft;
};

// The edge along the line (x1, y1)-(x2, y2) (y1 < y2, 1/256 pixel) from yTop to yBottom, wound
// dir; false for one that spans no sample row.
bool makeEdge (int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t yTop, int64_t yBottom, int dir, GridEdge& e);

// The clip an outline is cut at, as cairo cuts its polygons (1/256 pixel); not at all unless cut.
struct EdgeLimits
{
	bool cut {false};
	int64_t left {0}, top {0}, right {0}, bottom {0};
};

// How far the edges reach across (1/256 pixel), as cairo measures its polygon: its scan converter
// leaves the pixel columns beyond alone, though a whole row's trapezoid may reach into them.
struct EdgeSpread
{
	int64_t left {INT64_MAX}, right {INT64_MIN};
};

// The outline's edge from (ax, ay) to (bx, by) as cairo keeps it inside the limits: the part
// inside, and in place of the parts beyond a side the side itself over the same rows (so that the
// winding stays). Writes up to three edges to out and returns how many; widens spread by them.
int cutEdge (int64_t ax, int64_t ay, int64_t bx, int64_t by, const EdgeLimits& limits, GridEdge* out,
             EdgeSpread& spread);

// Places the edge at the centre of sample row `row` (exactly where stepping would bring it).
void placeAt (GridEdge& e, int64_t row);

// Brings the remainder into [0, dy) and rounds the position to a cell.
inline void normalise (GridEdge& e)
{
	carry (e.x, e.dy);
	e.cell = e.x.quo + (e.x.rem >= e.halfDy);
}

inline void stepRow (GridEdge& e)
{
	if (e.dy == 0)
		return;
	e.x.quo += e.perRow.quo;
	e.x.rem += e.perRow.rem;
	normalise (e);
}

inline void stepPixelRow (GridEdge& e)
{
	if (e.dy == 0)
		return;
	e.x.quo += e.perPixelRow.quo;
	e.x.rem += e.perPixelRow.rem;
	normalise (e);
}

// A position a half sample row back (from a sample row's centre to its top).
inline void stepBackHalfRow (QuoRem& x, const GridEdge& e)
{
	x.quo -= e.halfRow.quo;
	x.rem -= e.halfRow.rem;
	carry (x, e.dy);
}

// An edge's centre of the first sample row a pixel row on.
inline QuoRem nextRow (const QuoRem& x, const GridEdge& e)
{
	if (e.dy == 0)
		return x;
	QuoRem n {x.quo + e.perPixelRow.quo, x.rem + e.perPixelRow.rem};
	carry (n, e.dy);
	return n;
}

inline int64_t cellOf (const QuoRem& x, const GridEdge& e) { return e.dy == 0 ? x.quo : x.quo + (x.rem >= e.halfDy); }

// Where an edge is at the top of this pixel row and of the next (a half sample row back from the
// centres of their first sample rows), without moving it.
inline void rowEnds (const GridEdge& e, QuoRem& top, QuoRem& bottom)
{
	top = e.x;
	bottom = nextRow (e.x, e);
	if (e.dy == 0)
		return;
	stepBackHalfRow (top, e);
	stepBackHalfRow (bottom, e);
}
// The edge's cell a pixel row on.
inline int64_t cellAfterPixelRow (const GridEdge& e) { return e.dy == 0 ? e.cell : cellOf (nextRow (e.x, e), e); }

// The top of the pixel row, a half sample row back from that centre.
inline QuoRem rowTop (QuoRem x, const GridEdge& e)
{
	if (e.dy != 0)
		stepBackHalfRow (x, e);
	return x;
}

} // namespace Raster
} // namespace VSTGUI
