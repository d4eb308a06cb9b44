// Invalid rectangles: merged only where they overlap or nearly touch.
#include "vstgui/lib/cinvalidrectlist.h"

namespace VSTGUI {

namespace {
bool covers (const CRect& outer, const CRect& inner)
{
	return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
	       outer.bottom >= inner.bottom;
}

bool nearlyTouch (const CRect& a, const CRect& b)
{
	const CCoord d = CInvalidRectList::kMergeDistance;
	return a.left - d <= b.right && b.left - d <= a.right && a.top - d <= b.bottom && b.top - d <= a.bottom;
}
} // namespace

bool CInvalidRectList::add (const CRect& rect)
{
	if (rect.isEmpty ())
		return false;
	for (const auto& r : list)
		if (covers (r, rect))
			return false;
	// The merged rectangle may reach parts the new one did not: look again until none is left.
	CRect merged = rect;
	for (bool grew = true; grew;)
	{
		grew = false;
		for (auto it = list.begin (); it != list.end (); ++it)
		{
			if (nearlyTouch (*it, merged))
			{
				merged.unite (*it);
				list.erase (it);
				grew = true;
				break;
			}
		}
	}
	list.push_back (merged);
	return true;
}

} // namespace VSTGUI
