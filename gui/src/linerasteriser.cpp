#include "linerasteriser.h"

#include "rowcells.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace VSTGUI {

void PixelBounds::add (const PixelBounds& other)
{
	if (other.empty ())
		return;
	if (empty ())
	{
		*this = other;
		return;
	}
	left = std::min (left, other.left);
	top = std::min (top, other.top);
	right = std::max (right, other.right);
	bottom = std::max (bottom, other.bottom);
}

using namespace Raster;

namespace {

// The edges crossing the row, in order of their cells as cairo keeps them.
struct ActiveList
{
	int* items;
	int count {0};
};

// One sample row: the spans between edges where the winding is not zero (the edges' cells at
// the row's centre), then every edge a row on.
template <typename Sink>
void sampleRow (GridEdge* edges, ActiveList& active, Sink&& sink)
{
	if (active.count == 2)
	{
		// The common sample row: one span between a left and a right edge.
		GridEdge& a = edges[active.items[0]];
		GridEdge& b = edges[active.items[1]];
		if (a.dir + b.dir == 0)
			sink (a.cell, b.cell);
		const bool aGoes = --a.rowsLeft <= 0, bGoes = --b.rowsLeft <= 0;
		if (!aGoes)
			stepRow (a);
		if (!bGoes)
			stepRow (b);
		if (aGoes || bGoes)
		{
			active.count = 0;
			if (!aGoes)
				active.items[active.count++] = active.items[0];
			if (!bGoes)
				active.items[active.count++] = active.items[1];
		}
		else if (b.cell < a.cell)
			std::swap (active.items[0], active.items[1]);
		return;
	}
	int64_t start = INT64_MIN, previous = INT64_MIN;
	int winding = 0;
	for (int k = 0; k < active.count;)
	{
		GridEdge& e = edges[active.items[k]];
		const int64_t end = e.cell;
		const int64_t nextCell = k + 1 < active.count ? edges[active.items[k + 1]].cell : INT64_MAX;
		int advance = 1;
		if (--e.rowsLeft > 0)
		{
			stepRow (e);
			if (e.cell < previous)
			{
				// Moved left of an edge before it: back into order.
				const int item = active.items[k];
				int at = k;
				while (at > 0 && e.cell < edges[active.items[at - 1]].cell)
				{
					active.items[at] = active.items[at - 1];
					--at;
				}
				active.items[at] = item;
			}
			else
				previous = e.cell;
		}
		else
		{
			for (int m = k; m + 1 < active.count; ++m)
				active.items[m] = active.items[m + 1];
			--active.count;
			advance = 0;
		}
		winding += e.dir;
		if (winding == 0)
		{
			if (nextCell != end)
			{
				sink (start, end);
				start = INT64_MIN;
			}
		}
		else if (start == INT64_MIN)
			start = end;
		k += advance;
	}
}

void insertByCell (GridEdge* edges, ActiveList& active, int index)
{
	int at = active.count++;
	while (at > 0 && edges[active.items[at - 1]].cell > edges[index].cell)
	{
		active.items[at] = active.items[at - 1];
		--at;
	}
	active.items[at] = index;
}

// Whether the whole pixel row can be taken at once: no edge ends inside it and none crosses
// another by its end.
bool wholeRowPossible (const GridEdge* edges, const ActiveList& active)
{
	int64_t previous = INT64_MIN;
	for (int k = 0; k < active.count; ++k)
	{
		const GridEdge& e = edges[active.items[k]];
		if (e.rowsLeft < kSampleRows)
			return false;
		const int64_t next = cellAfterPixelRow (e);
		if (next < previous)
			return false;
		previous = next;
	}
	return true;
}

// An outline cut to a box has at most four more points than the outline; cut at the clip, each
// of its sides becomes at most three edges (the part inside and parts along the clip's sides).
constexpr int kMaxPoints = StrokeOutline::kMaxPoints + 4;
constexpr int kMaxEdges = 3 * kMaxPoints;

// One thread's memory for scan converting: the edges and, per pixel column, the cells (kept zero
// between pixel rows) and the row's coverage.
struct Scratch
{
	void* block {nullptr};
	size_t bytes {0};
	GridEdge* edges {nullptr};
	int* items {nullptr};
	double* xs {nullptr};
	double* ys {nullptr};
	int32_t* uncovered {nullptr};
	int32_t* height {nullptr};
	uint8_t* coverage {nullptr};
	int capacity {0};
};
// Trivially destructible: a thread-local object with a destructor would keep the module loaded
// for as long as the thread lives.
thread_local Scratch scratch;

bool reserveScratch (int columns)
{
	if (scratch.capacity >= columns)
		return true;
	LineRasteriser::releaseThreadScratch ();
	const size_t n = static_cast<size_t> (columns) + 1;
	// Largest alignment first: edges, points, then the 32-bit cells and items, the bytes last.
	const size_t bytes = kMaxEdges * (sizeof (GridEdge) + sizeof (int)) + kMaxPoints * 2 * sizeof (double) +
	                     n * (2 * sizeof (int32_t) + 1);
	auto* block = static_cast<unsigned char*> (std::calloc (bytes, 1));
	if (!block)
		return false;
	scratch.block = block;
	scratch.bytes = bytes;
	auto take = [&block] (size_t size) {
		unsigned char* at = block;
		block += size;
		return at;
	};
	scratch.edges = reinterpret_cast<GridEdge*> (take (kMaxEdges * sizeof (GridEdge)));
	scratch.xs = reinterpret_cast<double*> (take (kMaxPoints * sizeof (double)));
	scratch.ys = reinterpret_cast<double*> (take (kMaxPoints * sizeof (double)));
	scratch.uncovered = reinterpret_cast<int32_t*> (take (n * sizeof (int32_t)));
	scratch.height = reinterpret_cast<int32_t*> (take (n * sizeof (int32_t)));
	scratch.items = reinterpret_cast<int*> (take (kMaxEdges * sizeof (int)));
	scratch.coverage = take (n);
	scratch.capacity = columns;
	return true;
}

uint32_t* rowOf (const PixelTarget& target, int y)
{
	return reinterpret_cast<uint32_t*> (target.data + static_cast<ptrdiff_t> (y) * target.stride);
}

// The clip within the target, in device pixels.
struct ClipBox
{
	double left, top, right, bottom;
};

// A rectangle along the axes, as cairo fills the boxes of such strokes: each pixel's coverage is
// its y overlap times its x overlap in 1/256 pixel, rounded down as cairo's box converter does.
PixelBounds fillBox (const PixelTarget& target, double left, double top, double right, double bottom,
                     const ClipBox& clip, const SolidColour& colour)
{
	// On the 1/256 grid already (the outline's points and the clip are snapped to it).
	const int64_t xa = toFixed (std::max (left, clip.left)), xb = toFixed (std::min (right, clip.right));
	const int64_t ya = toFixed (std::max (top, clip.top)), yb = toFixed (std::min (bottom, clip.bottom));
	if (!(xa < xb && ya < yb))
		return {};
	const int c0 = static_cast<int> (xa >> 8), c1 = static_cast<int> ((xb + kFixedOne - 1) >> 8);
	const int r0 = static_cast<int> (ya >> 8), r1 = static_cast<int> ((yb + kFixedOne - 1) >> 8);
	const int fracLeft = static_cast<int> (xa & (kFixedOne - 1)), fracRight = static_cast<int> (xb & (kFixedOne - 1));
	// The rows of one y overlap (in 1/256, up to 256): a partial first column, the columns
	// between, a partial last column; a box within one column takes its width.
	auto rows = [&] (int from, int to, int height) {
		bool leftPart = false, rightPart = false;
		uint8_t leftCoverage = 0, rightCoverage = 0;
		int middleFrom = c0, middleTo = c1;
		if (c1 - c0 == 1 && (fracLeft != 0 || fracRight != 0))
		{
			leftPart = true;
			leftCoverage = static_cast<uint8_t> ((height * (xb - xa)) >> 8);
			middleFrom = c1;
		}
		else
		{
			if (fracLeft != 0)
			{
				leftPart = true;
				leftCoverage = static_cast<uint8_t> ((height * (kFixedOne - fracLeft)) >> 8);
				++middleFrom;
			}
			if (fracRight != 0)
			{
				rightPart = true;
				rightCoverage = static_cast<uint8_t> ((height * fracRight) >> 8);
				--middleTo;
			}
		}
		const SpanCompositor::Run leftRun (colour, leftCoverage);
		const SpanCompositor::Run middle (colour, static_cast<uint8_t> (height - (height >> 8)));
		const SpanCompositor::Run rightRun (colour, rightCoverage);
		for (int r = from; r < to; ++r)
		{
			uint32_t* row = rowOf (target, r);
			if (leftPart)
				row[c0] = leftRun.apply (row[c0]);
			if (middleFrom < middleTo)
				middle.apply (row + middleFrom, middleTo - middleFrom);
			if (rightPart)
				row[c1 - 1] = rightRun.apply (row[c1 - 1]);
		}
	};
	const int fracTop = static_cast<int> (ya & (kFixedOne - 1)), fracBottom = static_cast<int> (yb & (kFixedOne - 1));
	if (r1 - r0 == 1 && (fracTop != 0 || fracBottom != 0))
		rows (r0, r1, static_cast<int> (yb - ya));
	else
	{
		int from = r0, to = r1;
		if (fracTop != 0)
			rows (from, from + 1, kFixedOne - fracTop), ++from;
		if (fracBottom != 0)
			--to;
		rows (from, to, kFixedOne);
		if (fracBottom != 0)
			rows (to, to + 1, fracBottom);
	}
	return {c0, r0, c1, r1};
}

// Outlines are scan converted in 24.8 fixed point; coordinates beyond this are first cut to the
// clip (with a margin that keeps the cut's own edges outside it).
constexpr double kFixedLimit = 4194304.;

// Sutherland-Hodgman against one side: keeps the points where inside (x, y) holds.
template <typename Inside, typename Cross>
int clipPolygon (const double* xs, const double* ys, int n, double* outX, double* outY, Inside inside, Cross cross)
{
	int m = 0;
	for (int i = 0; i < n; ++i)
	{
		const int j = i + 1 < n ? i + 1 : 0;
		const bool a = inside (xs[i], ys[i]), b = inside (xs[j], ys[j]);
		if (a)
		{
			outX[m] = xs[i];
			outY[m] = ys[i];
			++m;
		}
		if (a != b)
		{
			cross (xs[i], ys[i], xs[j], ys[j], outX[m], outY[m]);
			++m;
		}
	}
	return m;
}

int cutToBox (double* xs, double* ys, int n, double left, double top, double right, double bottom)
{
	double tx[kMaxPoints], ty[kMaxPoints];
	auto atX = [] (double c) {
		return [c] (double ax, double ay, double bx, double by, double& x, double& y) {
			x = c;
			y = ay + (by - ay) * (c - ax) / (bx - ax);
		};
	};
	auto atY = [] (double c) {
		return [c] (double ax, double ay, double bx, double by, double& x, double& y) {
			y = c;
			x = ax + (bx - ax) * (c - ay) / (by - ay);
		};
	};
	n = clipPolygon (xs, ys, n, tx, ty, [=] (double x, double) { return x >= left; }, atX (left));
	n = clipPolygon (tx, ty, n, xs, ys, [=] (double x, double) { return x <= right; }, atX (right));
	n = clipPolygon (xs, ys, n, tx, ty, [=] (double, double y) { return y >= top; }, atY (top));
	n = clipPolygon (tx, ty, n, xs, ys, [=] (double, double y) { return y <= bottom; }, atY (bottom));
	for (int i = 0; i < n; ++i)
	{
		xs[i] = snapToCairoGrid (xs[i]);
		ys[i] = snapToCairoGrid (ys[i]);
	}
	return n;
}

// What ends a run of whole rows besides its two edges: the last row drawn, the next edge's first
// sample row.
struct RowLimits
{
	int64_t lastRow, nextTop;
};

// Whole rows of one left and one right edge whose cells lie apart inside the columns, one after
// the other for as long as nothing else comes: the left edge's cells, the run between them and the
// right edge's cells go straight to the pixels (an edge within one column is one pixel, worked out
// at once). Returns the rows done (none when the first cannot be taken so).
int64_t twoEdgeRows (int64_t r, RowLimits limits, GridEdge* edges, ActiveList& active, RowCells& cells,
                     const PixelTarget& target, const SolidColour& colour, const SpanCompositor::Run& inside,
                     PixelBounds& touched)
{
	GridEdge& a = edges[active.items[0]];
	GridEdge& b = edges[active.items[1]];
	if (a.dir + b.dir != 0)
		return 0;
	// The last row the run may reach: before the next edge's row, while both edges last the whole
	// row.
	const int64_t end = std::min ({limits.lastRow, flooredDivide (limits.nextTop, kSampleRows).quo - 1,
	                               r + std::min (a.rowsLeft, b.rowsLeft) / kSampleRows - 1});
	int64_t done = 0;
	QuoRem ax = a.x, bx = b.x;
	int left = INT_MAX, right = INT_MIN;
	for (; r <= end; ++r)
	{
		const QuoRem an = nextRow (ax, a), bn = nextRow (bx, b);
		if (done > 0 && cellOf (bn, b) < cellOf (an, a))
			break;
		const QuoRem a1 = rowTop (ax, a), a2 = rowTop (an, a), b1 = rowTop (bx, b), b2 = rowTop (bn, b);
		const int64_t lFrom = std::min (a1.quo, a2.quo) >> 8, lTo = std::max (a1.quo, a2.quo) >> 8;
		const int64_t rFrom = std::min (b1.quo, b2.quo) >> 8, rTo = std::max (b1.quo, b2.quo) >> 8;
		if (!(lFrom >= cells.first && lTo < rFrom && rTo < cells.end))
			break;
		uint32_t* row = rowOf (target, static_cast<int> (r));
		const int32_t cover = compositeEdge (cells, a, a1, a2, 1, 0, row, colour);
		const int between = static_cast<int> (rFrom - lTo - 1);
		if (between > 0 && cover != 0)
		{
			if (cover == kFullArea)
				inside.apply (row + lTo + 1, between);
			else
				SpanCompositor::Run (colour, coverageOf (cover)).apply (row + lTo + 1, between);
		}
		compositeEdge (cells, b, b1, b2, -1, cover, row, colour);
		left = std::min (left, static_cast<int> (lFrom));
		right = std::max (right, static_cast<int> (rTo) + 1);
		ax = an;
		bx = bn;
		++done;
	}
	a.rowsLeft -= done * kSampleRows;
	b.rowsLeft -= done * kSampleRows;
	a.x = ax;
	a.cell = cellOf (ax, a);
	b.x = bx;
	b.cell = cellOf (bx, b);
	if (done > 0)
	{
		touched.left = std::min (touched.left, left);
		touched.right = std::max (touched.right, right);
	}
	int kept = 0;
	for (int m = 0; m < active.count; ++m)
		if (edges[active.items[m]].rowsLeft > 0)
			active.items[kept++] = active.items[m];
	active.count = kept;
	return done;
}

} // namespace

namespace LineRasteriser {

size_t threadScratchBytes () { return scratch.bytes; }

void releaseThreadScratch ()
{
	std::free (scratch.block);
	scratch = Scratch ();
}

PixelBounds fill (const PixelTarget& target, const StrokeOutline& outline, const CRect& clipRect,
                  const SolidColour& colour)
{
	PixelBounds touched;
	int n = outline.count;
	if (n < 3 || !target.data || target.width <= 0 || target.height <= 0)
		return touched;
	ClipBox clip {std::max (clipRect.left, 0.), std::max (clipRect.top, 0.),
	              std::min (clipRect.right, static_cast<double> (target.width)),
	              std::min (clipRect.bottom, static_cast<double> (target.height))};
	if (!(clip.left < clip.right && clip.top < clip.bottom))
		return touched;
	double minX = outline.x[0], maxX = minX, minY = outline.y[0], maxY = minY;
	for (int i = 1; i < n; ++i)
	{
		minX = std::min (minX, outline.x[i]);
		maxX = std::max (maxX, outline.x[i]);
		minY = std::min (minY, outline.y[i]);
		maxY = std::max (maxY, outline.y[i]);
	}
	// The clip's whole pixels: cairo scan converts over them.
	const ClipBox whole {std::floor (clip.left), std::floor (clip.top), std::ceil (clip.right), std::ceil (clip.bottom)};
	bool cut = true;
	bool boxes = outline.box;
	if (boxes)
	{
		// cairo cuts boxes at the clip and fills them with their exact areas, unless a fractional
		// side of the clip falls on a pixel the box reaches: then it scan converts them.
		auto crosses = [] (double side, double from, double to) {
			const double pixel = std::floor (side);
			return side != pixel && std::floor (from) <= pixel && pixel < std::ceil (to);
		};
		boxes = !crosses (clip.left, minX, maxX) && !crosses (clip.right, minX, maxX) && !crosses (clip.top, minY, maxY) &&
		        !crosses (clip.bottom, minY, maxY);
	}
	else if (outline.extentLeft >= whole.left && outline.extentRight <= whole.right && outline.extentTop >= whole.top &&
	         outline.extentBottom <= whole.bottom)
	{
		// cairo does not cut an outline its rough extents keep inside the clip's whole pixels: it
		// draws it whole in them.
		cut = false;
		clip = whole;
	}
	if (!(minX < clip.right && maxX > clip.left && minY < clip.bottom && maxY > clip.top))
		return touched;
	if (boxes)
		return fillBox (target, minX, minY, maxX, maxY, clip, colour);
	if (!reserveScratch (target.width))
		return touched;

	double* xs = scratch.xs;
	double* ys = scratch.ys;
	std::copy (outline.x, outline.x + n, xs);
	std::copy (outline.y, outline.y + n, ys);
	if (!(std::fabs (minX) < kFixedLimit && std::fabs (maxX) < kFixedLimit && std::fabs (minY) < kFixedLimit &&
	      std::fabs (maxY) < kFixedLimit))
	{
		n = cutToBox (xs, ys, n, clip.left - 4., clip.top - 4., clip.right + 4., clip.bottom + 4.);
		if (n < 3)
			return touched;
	}

	// The edges as cairo keeps them at the clip, sorted by their first sample row.
	EdgeLimits limits;
	if (cut)
		limits = {true, toFixed (clip.left), toFixed (clip.top), toFixed (clip.right), toFixed (clip.bottom)};
	GridEdge* edges = scratch.edges;
	int count = 0;
	EdgeSpread spread;
	for (int i = 0; i < n; ++i)
	{
		const int j = i + 1 < n ? i + 1 : 0;
		GridEdge pieces[3];
		const int made =
		    cutEdge (toFixed (xs[i]), toFixed (ys[i]), toFixed (xs[j]), toFixed (ys[j]), limits, pieces, spread);
		for (int m = 0; m < made; ++m)
		{
			int k = count++;
			for (; k > 0 && edges[k - 1].top > pieces[m].top; --k)
				edges[k] = edges[k - 1];
			edges[k] = pieces[m];
		}
	}
	if (count == 0)
		return touched;

	const int64_t firstRow = std::max (flooredDivide (edges[0].top, kSampleRows).quo, static_cast<int64_t> (whole.top));
	int64_t lastRow = INT64_MIN;
	for (int i = 0; i < count; ++i)
		lastRow = std::max (lastRow, flooredDivide (edges[i].bottom - 1, kSampleRows).quo);
	lastRow = std::min (lastRow, static_cast<int64_t> (whole.bottom) - 1);

	ActiveList active {scratch.items};
	int next = 0;
	// Edges that began above the first row drawn start at its top, where stepping would have
	// brought them.
	for (; next < count && edges[next].top < firstRow * kSampleRows; ++next)
		if (edges[next].bottom > firstRow * kSampleRows)
		{
			placeAt (edges[next], firstRow * kSampleRows);
			insertByCell (edges, active, next);
		}

	const SpanCompositor::Run inside (colour, 255);
	RowCells cells;
	cells.uncovered = scratch.uncovered;
	cells.height = scratch.height;
	cells.coverage = scratch.coverage;
	// The columns cairo's scan converter writes: the clip's whole pixels within the stroke's rough
	// extents and the edges' reach.
	cells.first = static_cast<int> (std::max ({whole.left, static_cast<double> (outline.extentLeft),
	                                           static_cast<double> (flooredDivide (spread.left, kFixedOne).quo)}));
	cells.end = static_cast<int> (std::min ({whole.right, static_cast<double> (outline.extentRight),
	                                         static_cast<double> (-flooredDivide (-spread.right, kFixedOne).quo)}));
	if (cells.first >= cells.end)
		return touched;
	touched = {INT_MAX, static_cast<int> (firstRow), INT_MIN, static_cast<int> (lastRow + 1)};
	for (int64_t r = firstRow; r <= lastRow; ++r)
	{
		const int64_t g0 = r * kSampleRows, g1 = g0 + kSampleRows;
		// Edges beginning at the row's top join at once; one beginning inside has the row sampled.
		for (; next < count && edges[next].top == g0; ++next)
		{
			placeAt (edges[next], g0);
			insertByCell (edges, active, next);
		}
		const bool starting = next < count && edges[next].top < g1;
		if (!starting && active.count == 0)
			continue;
		const bool wholeRow = !starting && wholeRowPossible (edges, active);
		if (wholeRow && active.count == 2)
		{
			const RowLimits rowLimits {lastRow, next < count ? edges[next].top : INT64_MAX};
			const int64_t rows = twoEdgeRows (r, rowLimits, edges, active, cells, target, colour, inside, touched);
			if (rows > 0)
			{
				r += rows - 1;
				continue;
			}
		}
		cells.startRow (!wholeRow);
		if (wholeRow)
		{
			// Pairs of edges around non-zero winding, left one adding, right one taking away.
			int k = 0;
			while (k < active.count)
			{
				const int left = k;
				int winding = edges[active.items[k]].dir;
				int right = k + 1;
				for (; right < active.count; ++right)
				{
					winding += edges[active.items[right]].dir;
					const int64_t after = right + 1 < active.count ? edges[active.items[right + 1]].cell : INT64_MAX;
					if (winding == 0 && after != edges[active.items[right]].cell)
						break;
					stepPixelRow (edges[active.items[right]]);
				}
				if (right >= active.count)
					break;
				addEdgeOverRow (cells, edges[active.items[left]], 1);
				addEdgeOverRow (cells, edges[active.items[right]], -1);
				k = right + 1;
			}
			int kept = 0;
			for (int m = 0; m < active.count; ++m)
			{
				GridEdge& e = edges[active.items[m]];
				e.rowsLeft -= kSampleRows;
				if (e.rowsLeft > 0)
					active.items[kept++] = active.items[m];
			}
			active.count = kept;
		}
		else
		{
			for (int64_t g = g0; g < g1; ++g)
			{
				for (; next < count && edges[next].top == g; ++next)
				{
					placeAt (edges[next], g);
					insertByCell (edges, active, next);
				}
				sampleRow (edges, active, [&cells] (int64_t a, int64_t b) { cells.addSpan (a, b); });
			}
		}
		if (cells.low <= cells.high)
		{
			const PixelBounds drawn = blitRow (cells, rowOf (target, static_cast<int> (r)), colour);
			touched.left = std::min (touched.left, drawn.left);
			touched.right = std::max (touched.right, drawn.right);
		}
	}
	if (touched.left >= touched.right)
		return {};
	return touched;
}

} // namespace LineRasteriser

} // namespace VSTGUI
