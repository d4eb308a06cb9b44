/*
 * Turns a pixel row's edges into coverage cells and composites them. addTrapezoid spreads one
 * edge's trapezoid over the cells it crosses, and addEdgeOverRow marks those cells as touched
 * before it steps the edge a row on. blitRow then merges the touched ranges and lets
 * compositeCells blend each range, clearing it for the next row, with one run covering each
 * untouched gap.
 */
#include "rowcells.h"

namespace VSTGUI {
namespace Raster {

void addTrapezoid (RowCells& cells, const GridEdge& e, const QuoRem& top, const QuoRem& bottom, int sign)
{
	QuoRem x1 = top, x2 = bottom;
	int64_t ix1 = x1.quo >> 8, fx1 = x1.quo & 255, ix2 = x2.quo >> 8, fx2 = x2.quo & 255;
	// Both ends lie in one cell. The edge covers every sample row there, so the cell's uncovered
	// area is the sum of the two fractions times the row count.
	if (ix1 == ix2)
	{
		cells.add (ix1, static_cast<int32_t> (sign * (fx1 + fx2) * kSampleRows), sign * kSampleRows);
		return;
	}
	// Walks left to right whatever the edge's slope. The swapped ends keep their remainders.
	if (ix2 < ix1)
	{
		std::swap (ix1, ix2);
		std::swap (fx1, fx2);
		std::swap (x1, x2);
	}
	// Sample rows as fractions of 1/dy: where the edge leaves each cell.
	const int64_t dx = (x2.quo - x1.quo) * e.dy + (x2.rem - x1.rem);
	// The distance to the first cell's right border, scaled so that dividing by dx gives the
	// sample rows spent in that cell.
	const int64_t toCellEnd = (((ix1 + 1) * kFixedOne - x1.quo) * e.dy - x1.rem) * kSampleRows;
	QuoRem y = dividePositive (toCellEnd, dx);
	cells.add (ix1, static_cast<int32_t> (sign * y.quo * (kFixedOne + fx1)), static_cast<int32_t> (sign * y.quo));
	int64_t last = y.quo;
	if (ix1 + 1 < ix2)
	{
		const QuoRem perCell = dividePositive (kSampleRows * kFixedOne * e.dy, dx);
		int64_t x = ix1 + 1;
		if (x < cells.first)
		{
			// Cells left of the columns only add their heights: all at once.
			const int64_t skipped = std::min<int64_t> (cells.first, ix2) - x;
			// The remainder times the skipped count can pass 64 bits. This carries it whole, then
			// leaves a remainder below dx.
			const __int128 rem = static_cast<__int128> (perCell.rem) * skipped + y.rem;
			y.quo += perCell.quo * skipped + static_cast<int64_t> (rem / dx);
			y.rem = static_cast<int64_t> (rem % dx);
			// x lies left of first, so add folds this height into height[first].
			cells.add (x, 0, static_cast<int32_t> (sign * (y.quo - last)));
			last = y.quo;
			x += skipped;
		}
		const int64_t stop = std::min<int64_t> (ix2, cells.end);
		for (; x < stop; ++x)
		{
			y.quo += perCell.quo;
			y.rem += perCell.rem;
			// y.rem stays below dx, so at most one row carries per cell.
			if (y.rem >= dx)
			{
				++y.quo;
				y.rem -= dx;
			}
			const int32_t rows = static_cast<int32_t> (sign * (y.quo - last));
			cells.uncovered[x] += rows * kFixedOne;
			cells.height[x] += rows;
			last = y.quo;
		}
		// ix2 lies at or past end. add would drop the last cell anyway.
		if (stop < ix2)
			return; // nothing right of the columns is drawn
	}
	cells.add (ix2, static_cast<int32_t> (sign * (kSampleRows - last) * fx2),
	           static_cast<int32_t> (sign * (kSampleRows - last)));
}


void addEdgeOverRow (RowCells& cells, GridEdge& e, int sign)
{
	QuoRem top, bottom;
	rowEnds (e, top, bottom);
	cells.touch (top.quo >> 8, bottom.quo >> 8);
	addTrapezoid (cells, e, top, bottom, sign);
	stepPixelRow (e);
}


int32_t compositeCells (RowCells& cells, uint32_t* row, int from, int to, int32_t cover, const SolidColour& colour)
{
	// Runs of at most three pixels are blended one at a time, skipping the coverage buffer.
	if (to - from <= 3)
	{
		for (int x = from; x < to; ++x)
		{
			cover += cells.height[x] * 2 * kFixedOne;
			row[x] = SpanCompositor::blendOne (row[x], coverageOf (cover - cells.uncovered[x]), colour);
			cells.height[x] = 0;
			cells.uncovered[x] = 0;
		}
		return cover;
	}
	for (int x = from; x < to; ++x)
	{
		cover += cells.height[x] * 2 * kFixedOne;
		cells.coverage[x] = coverageOf (cover - cells.uncovered[x]);
		cells.height[x] = 0;
		cells.uncovered[x] = 0;
	}
	SpanCompositor::blend (row + from, cells.coverage + from, to - from, colour);
	return cover;
}


PixelBounds blitRow (RowCells& cells, uint32_t* row, const SolidColour& colour)
{
	// A dense row has one range, [low, high].
	int count = cells.dense ? 1 : cells.ranges;
	if (cells.dense)
	{
		cells.rangeFrom[0] = cells.low;
		cells.rangeTo[0] = cells.high;
	}
	// The ranges in order, merged where they meet.
	for (int i = 1; i < count; ++i)
		for (int k = i; k > 0 && cells.rangeFrom[k - 1] > cells.rangeFrom[k]; --k)
		{
			std::swap (cells.rangeFrom[k - 1], cells.rangeFrom[k]);
			std::swap (cells.rangeTo[k - 1], cells.rangeTo[k]);
		}
	int merged = 0;
	for (int i = 0; i < count; ++i)
	{
		// Touching or overlapping ranges join. [5,7] and [8,10] become [5,10], while [5,7] and
		// [9,10] stay apart, and pixel 8 gets the run.
		if (merged > 0 && cells.rangeFrom[i] <= cells.rangeTo[merged - 1] + 1)
			cells.rangeTo[merged - 1] = std::max (cells.rangeTo[merged - 1], cells.rangeTo[i]);
		else
		{
			cells.rangeFrom[merged] = cells.rangeFrom[i];
			cells.rangeTo[merged] = cells.rangeTo[i];
			++merged;
		}
	}
	int32_t cover = 0;
	int x = cells.rangeFrom[0];
	// The vertical extent is this one row, 0 to 1.
	PixelBounds drawn {x, 0, x, 1};
	for (int i = 0; i < merged; ++i)
	{
		const int from = cells.rangeFrom[i], to = cells.rangeTo[i] + 1;
		// No edge touched the gap, so its coverage is the cover carried from the left.
		if (cover != 0 && from > x)
			SpanCompositor::Run (colour, coverageOf (cover)).apply (row + x, from - x);
		cover = compositeCells (cells, row, from, to, cover, colour);
		x = to;
	}
	// A cover still nonzero here reaches the last column.
	if (cover != 0 && x < cells.end)
	{
		SpanCompositor::Run (colour, coverageOf (cover)).apply (row + x, cells.end - x);
		x = cells.end;
	}
	drawn.right = x;
	return drawn;
}

} // namespace Raster
} // namespace VSTGUI
