// The invalid area of a frame as a list of rectangles.
#pragma once

#include "cgraphics.h"

#include <vector>

namespace VSTGUI {

// Rectangles waiting to be redrawn. A rectangle that overlaps or nearly touches one already in
// the list is merged with it (and the result with any other it now reaches); rectangles far
// apart stay apart, so two small views at both ends of a frame do not become one large repaint.
class CInvalidRectList
{
public:
	using RectList = std::vector<CRect>;

	// Gap (in the rectangles' own units) up to which two rectangles count as nearly touching.
	static constexpr CCoord kMergeDistance = 2.;

	// False when the rectangle is empty or already covered.
	bool add (const CRect& rect);
	bool empty () const { return list.empty (); }
	void clear () { list.clear (); }
	const RectList& data () const { return list; }

private:
	RectList list;
};

} // namespace VSTGUI
