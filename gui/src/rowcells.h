// One pixel row's coverage cells, as cairo's scan converter keeps them, and their compositing.
#pragma once

#include "gridedge.h"
#include "linerasteriser.h"

#include <climits>

namespace VSTGUI {
namespace Raster {

// One pixel row's cells: uncovered area and covered height per pixel column, as cairo's scan
// converter keeps them, over the columns [first, end). Heights of cells left of the columns are
// carried into the first one, so that a column's sum never depends on where the columns start.
// The columns touched are kept as a few ranges: between them the coverage stays the same.
struct RowCells
{
	static constexpr int kMaxRanges = 8;
	int32_t* uncovered {nullptr};
	int32_t* height {nullptr};
	uint8_t* coverage {nullptr}; // the row's coverage, for compositing
	int first {0}, end {0};
	int rangeFrom[kMaxRanges] {}, rangeTo[kMaxRanges] {}; // inclusive
	int ranges {0};
	bool dense {false};                             // too many ranges: all of [low, high]
	int low {INT_MAX}, high {INT_MIN};

	// A sampled row touches two cells per sample row: it takes its whole range at once.
	void startRow (bool sampled)
	{
		ranges = 0;
		dense = sampled;
		low = INT_MAX;
		high = INT_MIN;
	}

	// Cells from..to (inclusive, any order) are about to be added to.
	void touch (int64_t from, int64_t to)
	{
		if (from > to)
			std::swap (from, to);
		if (from >= end)
			return;
		const int a = static_cast<int> (std::max<int64_t> (from, first));
		const int b = static_cast<int> (std::clamp<int64_t> (to, first, end - 1));
		low = std::min (low, a);
		high = std::max (high, b);
		if (dense)
			return;
		if (ranges == kMaxRanges)
		{
			dense = true;
			return;
		}
		rangeFrom[ranges] = a;
		rangeTo[ranges] = b;
		++ranges;
	}

	void add (int64_t x, int32_t uncoveredArea, int32_t coveredHeight)
	{
		if (x >= end)
			return;
		if (x < first)
		{
			if (first < end) // no columns at all when the clip lies within one
				height[first] += coveredHeight;
			return;
		}
		uncovered[x] += uncoveredArea;
		height[x] += coveredHeight;
	}

	// A sample row's span [x1, x2) in 1/256 pixel.
	void addSpan (int64_t x1, int64_t x2)
	{
		if (x1 >= x2)
			return;
		const int64_t ix1 = x1 >> 8, fx1 = x1 & 255, ix2 = x2 >> 8, fx2 = x2 & 255;
		touch (ix1, ix2);
		if (ix1 == ix2)
			add (ix1, static_cast<int32_t> (2 * (fx1 - fx2)), 0);
		else
		{
			add (ix1, static_cast<int32_t> (2 * fx1), 1);
			add (ix2, static_cast<int32_t> (-2 * fx2), -1);
		}
	}
};

// The trapezoid an edge cuts through a whole pixel row between its row ends, spread over the
// cells it crosses with its height in each cell in whole sample rows.
void addTrapezoid (RowCells& cells, const GridEdge& e, const QuoRem& top, const QuoRem& bottom, int sign);

// An edge's trapezoid in the row into the cells (their range marked as touched), the edge then a
// pixel row on.
void addEdgeOverRow (RowCells& cells, GridEdge& e, int sign);

// Composites cells [from, to) after the coverage `cover` left of them and clears them; returns the
// coverage right of them.
int32_t compositeCells (RowCells& cells, uint32_t* row, int from, int to, int32_t cover, const SolidColour& colour);

// Composites the row's cells and clears them: pixel by pixel where edges touched cells, as one
// run of the same coverage between them and on to the end of the columns while it is not zero.
PixelBounds blitRow (RowCells& cells, uint32_t* row, const SolidColour& colour);

// Composites an edge's pixels in a whole row, the coverage left of them being `cover`, and
// returns the coverage right of them: one or two cells worked out at once, more through the cells.
// The ends come by reference and are read as plain integers: a 16-byte value passed into an
// out-of-line copy is stored in halves and reloaded whole, which stalls on every row.
inline int32_t compositeEdge (RowCells& cells, const GridEdge& e, const QuoRem& top, const QuoRem& bottom, int sign,
                              int32_t cover, uint32_t* row, const SolidColour& colour)
{
	int64_t q1 = top.quo, r1 = top.rem, q2 = bottom.quo, r2 = bottom.rem;
	int64_t ix1 = q1 >> 8, ix2 = q2 >> 8;
	if (ix1 == ix2)
	{
		cover += sign * kFullArea;
		const int32_t area = cover - static_cast<int32_t> (sign * ((q1 & 255) + (q2 & 255)) * kSampleRows);
		row[ix1] = SpanCompositor::blendOne (row[ix1], coverageOf (area), colour);
		return cover;
	}
	if (ix2 < ix1)
	{
		std::swap (q1, q2);
		std::swap (r1, r2);
		std::swap (ix1, ix2);
	}
	if (ix2 == ix1 + 1)
	{
		// The sample rows the edge spends in the first cell, the rest in the second.
		const int64_t dx = (q2 - q1) * e.dy + (r2 - r1);
		const int64_t toCellEnd = (((ix1 + 1) * kFixedOne - q1) * e.dy - r1) * kSampleRows;
		const int64_t rows = dividePositive (toCellEnd, dx).quo;
		cover += static_cast<int32_t> (sign * rows * 2 * kFixedOne);
		int32_t area = cover - static_cast<int32_t> (sign * rows * (kFixedOne + (q1 & 255)));
		row[ix1] = SpanCompositor::blendOne (row[ix1], coverageOf (area), colour);
		cover += static_cast<int32_t> (sign * (kSampleRows - rows) * 2 * kFixedOne);
		area = cover - static_cast<int32_t> (sign * (kSampleRows - rows) * (q2 & 255));
		row[ix2] = SpanCompositor::blendOne (row[ix2], coverageOf (area), colour);
		return cover;
	}
	addTrapezoid (cells, e, top, bottom, sign);
	return compositeCells (cells, row, static_cast<int> (ix1), static_cast<int> (ix2) + 1, cover, colour);
}

} // namespace Raster
} // namespace VSTGUI
