// The invalid area as a list of rectangles: what merges and what stays apart.
#include "helpers.h"

#include <algorithm>
#include <sstream>

using namespace VSTGUI;

namespace {

// Returns the rectangles as one string in a fixed order, so two lists compare equal whatever order
// the list keeps them in; the vector is taken by value so sorting leaves the caller's copy alone.
std::string describe (std::vector<CRect> rects)
{
	// Sorts by left, then top, right and bottom.
	std::sort (rects.begin (), rects.end (), [] (const CRect& a, const CRect& b) {
		return std::tie (a.left, a.top, a.right, a.bottom) < std::tie (b.left, b.top, b.right, b.bottom);
	});
	std::ostringstream s;
	for (const auto& r : rects)
		s << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
	return s.str ();
}

TEST (InvalidRectList, MergesOnlyWhatOverlapsOrNearlyTouches)
{
	struct Case
	{
		const char* name;
		std::vector<CRect> added;
		std::vector<CRect> expected;
	};
	// The chained case: (0,0,10,10) and (0,8,10,14) overlap and become (0,0,10,14), whose bottom
	// is one point from (0,15,50,25), so they merge into (0,0,50,25), which then covers
	// (40,0,50,10).
	const Case cases[] = {
	    {"distant rectangles stay apart",
	     {{10, 300, 390, 340}, {200, 120, 230, 180}},
	     {{10, 300, 390, 340}, {200, 120, 230, 180}}},
	    {"overlapping ones merge", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
	    {"touching edges merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
	    {"a gap of one point merges", {{0, 0, 10, 10}, {0, 11, 10, 20}}, {{0, 0, 10, 20}}},
	    {"a gap of three points stays apart", {{0, 0, 10, 10}, {13, 0, 20, 10}}, {{0, 0, 10, 10}, {13, 0, 20, 10}}},
	    {"near in one direction, far in the other", {{0, 0, 10, 10}, {11, 40, 20, 50}}, {{0, 0, 10, 10}, {11, 40, 20, 50}}},
	    {"a covered rectangle adds nothing", {{0, 0, 20, 20}, {5, 5, 10, 10}}, {{0, 0, 20, 20}}},
	    {"one over several takes their place", {{0, 0, 5, 5}, {50, 50, 55, 55}, {0, 0, 60, 60}}, {{0, 0, 60, 60}}},
	    {"a merged rectangle that reaches another takes it too",
	     {{0, 0, 10, 10}, {40, 0, 50, 10}, {0, 15, 50, 25}, {0, 8, 10, 14}},
	     {{0, 0, 50, 25}}},
	    {"empty rectangles are left out", {{5, 5, 5, 20}, {0, 0, 0, 0}, {30, 30, 40, 40}}, {{30, 30, 40, 40}}},
	};
	for (const auto& k : cases)
	{
		// A fresh list for each case keeps the cases from leaking into one another.
		CInvalidRectList list;
		for (const auto& r : k.added)
			list.add (r);
		// The case name tells which case failed.
		EXPECT_EQ (describe (list.data ()), describe (k.expected)) << k.name;
	}
}

TEST (InvalidRectList, AddTellsWhetherTheAreaGrew)
{
	CInvalidRectList list;
	EXPECT_TRUE (list.empty ());
	// add returns true only when the invalid area grows: covered, repeated and empty rectangles
	// return false.
	EXPECT_TRUE (list.add (CRect (0, 0, 10, 10)));
	EXPECT_FALSE (list.add (CRect (2, 2, 8, 8))) << "covered";
	EXPECT_FALSE (list.add (CRect (0, 0, 10, 10))) << "the same";
	EXPECT_FALSE (list.add (CRect ())) << "empty";
	// Far from the first rectangle, so it is kept as a second entry rather than merged.
	EXPECT_TRUE (list.add (CRect (100, 0, 110, 10)));
	EXPECT_EQ (list.data ().size (), 2u);
	list.clear ();
	EXPECT_TRUE (list.empty ());
}

} // namespace
