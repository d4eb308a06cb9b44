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

uint8_t coverageOfFraction (double fraction)
{
	return static_cast<uint8_t> (std::clamp (fraction, 0., 1.) * 255. + 0.5);
}

// The edges crossing the row, in order of their cells as cairo keeps them.
struct ActiveList
{
	int* items;
	int count {0};
};

// One sample row: the spans between edges where the winding is not zero (the edges' cells at
// the row's centre), then every edge a row on. Spans go to the cells (when emit) and the borders.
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
// another by its end. Also where the edges run in the row, in 1/256 pixel.
bool wholeRowPossible (const GridEdge* edges, const ActiveList& active, int64_t& low, int64_t& high)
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
		low = std::min ({low, e.cell, next});
		high = std::max ({high, e.cell, next});
	}
	return true;
}

// An outline cut to the clip has at most four more points than the outline.
constexpr int kMaxEdges = StrokeOutline::kMaxPoints + 4;

// One thread's memory for scan converting: the edges and, per pixel column, the cells (kept zero
// between pixel rows) and the row's coverage.
struct Scratch
{
	void* block {nullptr};
	size_t bytes {0};
	GridEdge* edges {nullptr};
	int* items {nullptr};
	int64_t* rows {nullptr}; // rows an edge crosses a fractional clip side in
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
	// Largest alignment first: edges, rows, points, then the 32-bit cells and items, the bytes last.
	const size_t bytes = kMaxEdges * (sizeof (GridEdge) + 2 * sizeof (int64_t) + 2 * sizeof (double) + sizeof (int)) +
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
	scratch.rows = reinterpret_cast<int64_t*> (take (2 * kMaxEdges * sizeof (int64_t)));
	scratch.xs = reinterpret_cast<double*> (take (kMaxEdges * sizeof (double)));
	scratch.ys = reinterpret_cast<double*> (take (kMaxEdges * sizeof (double)));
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
// its x overlap times its y overlap.
PixelBounds fillBox (const PixelTarget& target, double left, double top, double right, double bottom,
                     const ClipBox& clip, const SolidColour& colour)
{
	const double xa = std::max (left, clip.left), xb = std::min (right, clip.right);
	const double ya = std::max (top, clip.top), yb = std::min (bottom, clip.bottom);
	PixelBounds touched;
	if (!(xa < xb && ya < yb))
		return touched;
	const int c0 = static_cast<int> (std::floor (xa)), c1 = static_cast<int> (std::ceil (xb));
	const int r0 = static_cast<int> (std::floor (ya)), r1 = static_cast<int> (std::ceil (yb));
	auto xOverlap = [&] (int x) { return std::min (x + 1., xb) - std::max (static_cast<double> (x), xa); };
	const double first = xOverlap (c0), last = xOverlap (c1 - 1);
	// A row the box covers in part, and the rows it covers whole, which share their three runs:
	// first column, middle, last column.
	auto partRow = [&] (int r) {
		const double yOverlap = std::min (r + 1., yb) - std::max (static_cast<double> (r), ya);
		uint32_t* row = rowOf (target, r);
		row[c0] = SpanCompositor::blendOne (row[c0], coverageOfFraction (first * yOverlap), colour);
		if (c1 - c0 > 1)
		{
			SpanCompositor::Run (colour, coverageOfFraction (yOverlap)).apply (row + c0 + 1, c1 - c0 - 2);
			row[c1 - 1] = SpanCompositor::blendOne (row[c1 - 1], coverageOfFraction (last * yOverlap), colour);
		}
	};
	const int whole0 = static_cast<int> (std::ceil (ya)), whole1 = static_cast<int> (std::floor (yb));
	if (whole0 >= whole1)
	{
		for (int r = r0; r < r1; ++r)
			partRow (r);
		return {c0, r0, c1, r1};
	}
	if (r0 < whole0)
		partRow (r0);
	const SpanCompositor::Run wholeFirst (colour, coverageOfFraction (first));
	const SpanCompositor::Run wholeMiddle (colour, 255);
	const SpanCompositor::Run wholeLast (colour, coverageOfFraction (last));
	for (int r = whole0; r < whole1; ++r)
	{
		uint32_t* row = rowOf (target, r);
		row[c0] = wholeFirst.apply (row[c0]);
		if (c1 - c0 > 1)
		{
			wholeMiddle.apply (row + c0 + 1, c1 - c0 - 2);
			row[c1 - 1] = wholeLast.apply (row[c1 - 1]);
		}
	}
	if (whole1 < r1)
		partRow (whole1);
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
	double tx[kMaxEdges], ty[kMaxEdges];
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

// What ends a run of whole rows besides its two edges: the last row inside the clip, the next
// edge's first sample row, the rows an edge crosses a clip side in.
struct RowLimits
{
	int64_t lastRow, rowBottom, nextTop;
	const int64_t* sampledRows;
	int sampledCount, nextSampled;
	const BorderColumn* borders; // columns that fractional clip sides cut: sampled apart
	int borderCount;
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
	// The last row the run may reach: inside the clip, before the next edge's row and the next
	// row an edge crosses a clip side in, while both edges last the whole row.
	int64_t end = std::min ({limits.lastRow, limits.rowBottom / kSampleRows - 1, limits.nextTop / kSampleRows - 1,
	                         r + std::min (a.rowsLeft, b.rowsLeft) / kSampleRows - 1});
	while (limits.nextSampled < limits.sampledCount && limits.sampledRows[limits.nextSampled] < r)
		++limits.nextSampled;
	if (limits.nextSampled < limits.sampledCount && limits.sampledRows[limits.nextSampled] > r)
		end = std::min (end, limits.sampledRows[limits.nextSampled] - 1);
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
		bool nearBorder = false;
		for (int k = 0; k < limits.borderCount; ++k)
			nearBorder = nearBorder || ((lFrom - 1) * kFixedOne < limits.borders[k].to &&
			                            (rTo + 2) * kFixedOne > limits.borders[k].from);
		if (nearBorder)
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
                  const SolidColour& colour, bool rectilinear)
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
	// The clip's whole pixels.
	const ClipBox whole {std::floor (clip.left), std::floor (clip.top), std::ceil (clip.right), std::ceil (clip.bottom)};
	bool boxes = rectilinear && outline.axisAligned;
	if (boxes)
	{
		// cairo cuts boxes at the clip and fills them with their exact areas, unless a fractional
		// side of the clip falls on a pixel the box reaches: then it scan converts them.
		auto cuts = [] (double side, double from, double to) {
			const double pixel = std::floor (side);
			return side != pixel && std::floor (from) <= pixel && pixel < std::ceil (to);
		};
		boxes = !cuts (clip.left, minX, maxX) && !cuts (clip.right, minX, maxX) && !cuts (clip.top, minY, maxY) &&
		        !cuts (clip.bottom, minY, maxY);
	}
	else if (outline.extentLeft >= whole.left && outline.extentRight <= whole.right && outline.extentTop >= whole.top &&
	         outline.extentBottom <= whole.bottom)
		clip = whole; // cairo does not cut an outline that its rough extents keep inside the clip's pixels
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

	// The edges, sorted by their first sample row.
	GridEdge* edges = scratch.edges;
	int count = 0;
	for (int i = 0; i < n; ++i)
	{
		const int j = i + 1 < n ? i + 1 : 0;
		GridEdge e;
		if (!makeEdge (toFixed (xs[i]), toFixed (ys[i]), toFixed (xs[j]), toFixed (ys[j]), e))
			continue;
		int k = count++;
		for (; k > 0 && edges[k - 1].top > e.top; --k)
			edges[k] = edges[k - 1];
		edges[k] = e;
	}
	if (count == 0)
		return touched;

	// The clip on the grid: whole columns inside it, the columns its fractional sides cut, and
	// the sample rows inside it.
	const int64_t clipLeft = toFixed (clip.left), clipRight = toFixed (clip.right);
	const int64_t rowTop = toSampleRow (toFixed (clip.top));
	const int64_t rowBottom = toSampleRow (toFixed (clip.bottom));
	int inner0 = static_cast<int> ((clipLeft + 255) >> 8), inner1 = static_cast<int> (clipRight >> 8);
	BorderColumn borders[2];
	int borderCount = 0;
	if (inner0 > inner1)
	{
		borders[borderCount++] = {inner1, clipLeft, clipRight, 0};
		inner1 = inner0;
	}
	else
	{
		if (clipLeft < int64_t (inner0) * kFixedOne)
			borders[borderCount++] = {inner0 - 1, clipLeft, int64_t (inner0) * kFixedOne, 0};
		if (clipRight > int64_t (inner1) * kFixedOne)
			borders[borderCount++] = {inner1, int64_t (inner1) * kFixedOne, clipRight, 0};
	}

	// cairo cuts an outline reaching past the clip at the clip's sides (those of the target too):
	// where an edge crosses a side, a new vertex starts or ends edges, and the row holding it is
	// sampled. (So a row's coverage can change with a clip side crossing it, as it does in cairo:
	// a partial repaint gives the pixels of a full one except in such rows.)
	int64_t* sampledRows = scratch.rows;
	int sampledCount = 0;
	for (const int64_t side : {clipLeft, clipRight})
	{
		for (int i = 0; i < count; ++i)
		{
			const GridEdge& e = edges[i];
			if (!(std::min (e.x1, e.x2) < side && side < std::max (e.x1, e.x2)))
				continue;
			const __int128 rise = static_cast<__int128> (side - e.x1) * (e.y2 - e.y1);
			__int128 q = rise / (e.x2 - e.x1);
			if ((rise % (e.x2 - e.x1) != 0) && ((rise < 0) != ((e.x2 - e.x1) < 0)))
				--q;
			const int64_t row = toSampleRow (e.y1 + static_cast<int64_t> (q));
			if (row > rowTop && row < rowBottom && row % kSampleRows != 0)
				sampledRows[sampledCount++] = row / kSampleRows;
		}
	}
	std::sort (sampledRows, sampledRows + sampledCount);
	int nextSampled = 0;

	const int64_t firstRow = std::max (flooredDivide (edges[0].top, kSampleRows).quo, rowTop / kSampleRows);
	int64_t lastRow = INT64_MIN;
	for (int i = 0; i < count; ++i)
		lastRow = std::max (lastRow, flooredDivide (edges[i].bottom - 1, kSampleRows).quo);
	lastRow = std::min (lastRow, (rowBottom - 1) / kSampleRows);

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
	cells.first = inner0;
	cells.end = inner1;
	touched = {INT_MAX, static_cast<int> (firstRow), INT_MIN, static_cast<int> (lastRow + 1)};
	for (int64_t r = firstRow; r <= lastRow; ++r)
	{
		const int64_t g0 = r * kSampleRows, g1 = g0 + kSampleRows;
		const int64_t s0 = std::max (g0, rowTop), s1 = std::min (g1, rowBottom);
		// Edges beginning at the row's top join at once; one beginning inside has the row sampled.
		for (; next < count && edges[next].top == g0; ++next)
		{
			placeAt (edges[next], g0);
			insertByCell (edges, active, next);
		}
		const bool starting = next < count && edges[next].top < g1;
		if (!starting && active.count == 0)
			continue;
		uint32_t* row = rowOf (target, static_cast<int> (r));
		while (nextSampled < sampledCount && sampledRows[nextSampled] < r)
			++nextSampled;
		const bool cut = nextSampled < sampledCount && sampledRows[nextSampled] == r;
		int64_t low = INT64_MAX, high = INT64_MIN;
		const bool whole = s0 == g0 && s1 == g1 && !starting && !cut && wholeRowPossible (edges, active, low, high);
		cells.startRow (!whole);
		if (whole && active.count == 2)
		{
			const RowLimits limits {lastRow,     rowBottom,    next < count ? edges[next].top : INT64_MAX,
			                        sampledRows, sampledCount, nextSampled,
			                        borders,     borderCount};
			const int64_t rows = twoEdgeRows (r, limits, edges, active, cells, target, colour, inside, touched);
			if (rows > 0)
			{
				r += rows - 1;
				continue;
			}
		}
		if (whole)
		{
			// The columns the fractional clip sides cut take the row's 15 sample rows from a copy,
			// where the edges come near them.
			bool nearBorder = false;
			for (int k = 0; k < borderCount; ++k)
				nearBorder = nearBorder || (low - kFixedOne < borders[k].to && high + kFixedOne > borders[k].from);
			if (nearBorder)
			{
				GridEdge copies[4];
				int copyItems[4];
				if (active.count <= 4)
				{
					ActiveList copy {copyItems, active.count};
					for (int k = 0; k < active.count; ++k)
					{
						copies[k] = edges[active.items[k]];
						copyItems[k] = k;
					}
					for (int64_t g = g0; g < g1; ++g)
						sampleRow (copies, copy, [&] (int64_t a, int64_t b) {
							for (int k = 0; k < borderCount; ++k)
								borders[k].addSpan (a, b);
						});
				}
			}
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
				if (g < s0 || g >= s1)
				{
					sampleRow (edges, active, [] (int64_t, int64_t) {});
					continue;
				}
				sampleRow (edges, active, [&] (int64_t a, int64_t b) {
					cells.addSpan (a, b);
					for (int k = 0; k < borderCount; ++k)
						borders[k].addSpan (a, b);
				});
			}
		}

		if (cells.low <= cells.high)
		{
			const PixelBounds drawn = blitRow (cells, row, colour);
			touched.left = std::min (touched.left, drawn.left);
			touched.right = std::max (touched.right, drawn.right);
		}
		for (int k = 0; k < borderCount; ++k)
		{
			BorderColumn& border = borders[k];
			const uint8_t m = coverageOf (border.area);
			border.area = 0;
			if (m == 0)
				continue;
			row[border.x] = SpanCompositor::blendOne (row[border.x], m, colour);
			touched.left = std::min (touched.left, border.x);
			touched.right = std::max (touched.right, border.x + 1);
		}
	}
	if (touched.left >= touched.right)
		return {};
	return touched;
}

} // namespace LineRasteriser

} // namespace VSTGUI
