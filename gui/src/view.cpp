// Views, containers, the frame and off-screen rendering of them.
#include "vstgui/lib/coffscreen.h"
#include "vstgui/lib/controls.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cvstguitimer.h"

#include <cairo.h>

namespace VSTGUI {

//------------------------------------------------------------------------
CView::CView (const CRect& s) : size (s), mouseableArea (s) {}

// The parent and the dirty flag are not copied, so the copy has to be added to a container before
// it invalidates anything.
CView::CView (const CView& o)
: CBaseObject (), size (o.size), mouseableArea (o.mouseableArea), dirty (false), visible (o.visible),
  mouseEnabled (o.mouseEnabled), transparent (o.transparent), alphaValue (o.alphaValue), tooltip (o.tooltip),
  background (o.background)
{
}

CView::~CView () noexcept = default;

// The bitmap is drawn over the whole view size; the update rectangle is not consulted.
void CView::draw (CDrawContext* context)
{
	if (background && context)
		background->draw (context, size);
	setDirty (false);
}

void CView::drawRect (CDrawContext* context, const CRect& /*updateRect*/) { draw (context); }

// Only true invalidates. The qualified call skips overrides such as the container's, which treat
// their argument as local coordinates, while size is in the parent's.
void CView::setDirty (bool state)
{
	dirty = state;
	if (state)
		CView::invalidRect (size);
}

// The rectangle is in the parent's coordinates and goes up unchanged; a view without a parent does
// nothing.
void CView::invalidRect (const CRect& rect)
{
	if (parentView)
		parentView->invalidRect (rect);
}

// The dirty flag is cleared, but the whole area still goes up for repainting.
void CView::invalid ()
{
	setDirty (false);
	CView::invalidRect (size);
}

// The old area is invalidated before the change and the new one after it, through setDirty. The
// mouseable area follows the size only while the two were equal, so a custom hit area survives a
// resize.
void CView::setViewSize (const CRect& rect, bool invalidate)
{
	if (rect == size)
		return;
	if (invalidate)
		CView::invalidRect (size);
	if (mouseableArea == size)
		mouseableArea = rect;
	size = rect;
	if (invalidate)
		setDirty (true);
}

// Only the offsets of ancestors that have a parent are added, which skips the root frame. For
// example, with a container at (10, 20) in the frame, (5, 5) becomes (15, 25).
CPoint& CView::localToFrame (CPoint& point) const
{
	for (CView* p = parentView; p && p->parentView; p = p->parentView)
		point.offset (p->size.left, p->size.top);
	return point;
}

CPoint& CView::frameToLocal (CPoint& point) const
{
	for (CView* p = parentView; p && p->parentView; p = p->parentView)
		point.offset (-p->size.left, -p->size.top);
	return point;
}

// The mouseable area is in the parent's coordinates, as is where.
bool CView::hitTest (const CPoint& where, const CButtonState&) { return mouseableArea.pointInside (where); }

// The area is invalidated whether the view hides or shows, and hiding also takes the focus away
// from it and from anything inside it.
void CView::setVisible (bool state)
{
	if (visible == state)
		return;
	if (!state)
		CView::invalidRect (size);
	visible = state;
	if (state)
		CView::invalidRect (size);
	if (!state)
		dropFocusInside ();
}

// The focus may not stay with a view that is hidden or leaves the tree, nor inside one.
void CView::dropFocusInside ()
{
	// A detached view has no frame, and without a focus view there is nothing to drop.
	CFrame* frame = getFrame ();
	if (!frame || !frame->getFocusView ())
		return;
	CView* focus = frame->getFocusView ();
	auto* container = dynamic_cast<CViewContainer*> (this);
	// The deep search also catches a focus view nested several containers down.
	if (focus == this || (container && container->isChild (focus, true)))
		frame->setFocusView (nullptr);
}

// NaN and infinities are ignored, other values are clamped (1.5 becomes 1), and only a real change
// repaints.
void CView::setAlphaValue (float alpha)
{
	if (!std::isfinite (alpha))
		return;
	alpha = std::clamp (alpha, 0.f, 1.f);
	if (alpha != alphaValue)
	{
		alphaValue = alpha;
		CView::invalidRect (size);
	}
}

CMouseEventResult CView::onMouseDown (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseCancel () { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited (CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

// An unchanged text does not notify; the frame uses the notification to update or hide a tooltip
// already showing for this view.
void CView::setTooltipText (const UTF8String& text)
{
	if (tooltip == text.getString ())
		return;
	tooltip = text.getString ();
	if (CFrame* frame = getFrame ())
		frame->tooltipTextChanged (this);
}
bool CView::onWheel (const CPoint&, float, const CButtonState&) { return false; }
int32_t CView::onKeyDown (VstKeyCode&) { return -1; }
int32_t CView::onKeyUp (VstKeyCode&) { return -1; }

// Only the parent is recorded, and the call always succeeds; the container invalidates the view
// afterwards.
bool CView::attached (CView* parent)
{
	parentView = parent;
	return true;
}

// The focus is dropped and the frame told while parentView is still set, because both go through
// getFrame, which finds no frame once the view is detached.
bool CView::removed (CView*)
{
	dropFocusInside ();
	if (CFrame* frame = getFrame ())
		frame->viewWillBeRemoved (this);
	parentView = nullptr;
	return true;
}

CViewContainer* CView::getParentContainer () const { return dynamic_cast<CViewContainer*> (parentView); }

// The walk goes to the root of the tree; the result is null when that root is not a CFrame.
CFrame* CView::getFrame () const
{
	const CView* v = this;
	while (v->parentView)
		v = v->parentView;
	return dynamic_cast<CFrame*> (const_cast<CView*> (v));
}

void CView::setBackground (CBitmap* bitmap)
{
	background = bitmap;
	setDirty (true);
}

//------------------------------------------------------------------------
CViewContainer::CViewContainer (const CRect& s) : CView (s) {}

// Children are copied through newCopy, and null copies are skipped. addView attaches and
// invalidates each copy, so the copy's children are owned by the copy.
CViewContainer::CViewContainer (const CViewContainer& o) : CView (o), backgroundColor (o.backgroundColor)
{
	for (const auto& child : o.children)
		if (auto copy = child->newCopy ())
			addView (copy);
}

// The capture is released before the children, so no reference to a removed child outlives the
// removal.
CViewContainer::~CViewContainer () noexcept
{
	mouseDownView = nullptr;
	removeAll (true);
}

bool CViewContainer::addView (CView* view) { return addView (view, nullptr); }

// Null, this container and views that already have a parent are refused. A before view that is not
// found leaves the iterator at end, so the view is appended. The container takes the caller's
// reference.
bool CViewContainer::addView (CView* view, CView* before)
{
	if (!view || view == this || view->isAttached ())
		return false;
	auto it = children.end ();
	if (before)
		it = std::find_if (children.begin (), children.end (), [&] (const auto& c) { return c.get () == before; });
	children.insert (it, owned (view));
	view->attached (this);
	view->invalid ();
	return true;
}

// keep holds the view alive through removed() and the return. Its size, already in this
// container's coordinates, is invalidated before it leaves. Without forget, remember() hands a
// reference to the caller.
bool CViewContainer::removeView (CView* view, bool withForget)
{
	auto it = std::find_if (children.begin (), children.end (), [&] (const auto& c) { return c.get () == view; });
	if (it == children.end ())
		return false;
	SharedPointer<CView> keep = *it;
	invalidRect (view->getViewSize ());
	if (mouseDownView == view)
		mouseDownView = nullptr;
	children.erase (it);
	view->removed (this);
	if (!withForget)
		view->remember (); // the caller takes over the container's reference
	return true;
}

// The list is moved out first, so removed() callbacks that look at this container find it empty.
// With forget, the references go when old is destroyed at the end.
bool CViewContainer::removeAll (bool withForget)
{
	mouseDownView = nullptr;
	auto old = std::move (children);
	children.clear ();
	for (auto& v : old)
	{
		v->removed (this);
		if (!withForget)
			v->remember ();
	}
	return true;
}

// With deep set, the search recurses into child containers, so any descendant counts.
bool CViewContainer::isChild (CView* view, bool deep) const
{
	for (const auto& c : children)
	{
		if (c.get () == view)
			return true;
		if (deep)
			if (auto cont = c.cast<CViewContainer> (); cont && cont->isChild (view, true))
				return true;
	}
	return false;
}

// An index past the end gives null.
CView* CViewContainer::getView (uint32_t index) const
{
	return index < children.size () ? children[index].get () : nullptr;
}

// The search runs from the last child, which is drawn on top, and tests view sizes rather than
// hitTest.
CView* CViewContainer::getViewAt (const CPoint& where, bool mouseEnabledOnly) const
{
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		const auto& v = *it;
		if (v->isVisible () && (!mouseEnabledOnly || v->getMouseEnabled ()) && v->getViewSize ().pointInside (where))
			return v.get ();
	}
	return nullptr;
}

void CViewContainer::setBackgroundColor (const CColor& color)
{
	backgroundColor = color;
	setDirty (true);
}

void CViewContainer::draw (CDrawContext* context) { drawRect (context, size); }

// A container counts as opaque only with no bitmap, not transparent, and a colour of full alpha.
bool CViewContainer::isOpaque () const { return !background && !transparent && backgroundColor.alpha == 255; }

// The bitmap covers the whole container in local coordinates whatever rect is; the colour fills
// only rect and is suppressed by transparency, the bitmap is not.
void CViewContainer::drawBackgroundRect (CDrawContext* context, const CRect& rect)
{
	if (background)
	{
		CRect r (0, 0, size.getWidth (), size.getHeight ());
		background->draw (context, r);
	}
	else if (backgroundColor.alpha > 0 && !transparent)
	{
		context->setFillColor (backgroundColor);
		context->drawRect (rect, kDrawFilled);
	}
}

// Only the clip and the alpha are put back between children: like the library this one
// mirrors, other state (line width, colours, font) carries over from one sibling to the next.
void CViewContainer::drawRect (CDrawContext* context, const CRect& updateRect)
{
	// updateRect and the clip are in the parent's coordinates, the same space as size.
	if (!context)
		return;
	CRect oldClip;
	context->getClipRect (oldClip);
	CRect visibleRect = size;
	visibleRect.bound (oldClip);
	visibleRect.bound (updateRect);
	if (visibleRect.isEmpty ())
		return;
	{
		// The translation lasts until the end of the block, so children draw in this container's
		// coordinates.
		CDrawContext::Transform t (*context, CGraphicsTransform ().translate (size.left, size.top));
		CRect local = visibleRect;
		local.offset (-size.left, -size.top);
		context->setClipRect (local);
		const float alpha = context->getGlobalAlpha ();
		// The copy keeps every child alive and the loop valid if drawing adds or removes views.
		auto snapshot = children;
		// What lies under an opaque child that holds the whole region would be painted over: the
		// background and the children before it are not drawn.
		size_t first = 0;
		bool covered = false;
		// With a context alpha below 1 the content underneath shows through, so nothing is
		// skipped.
		if (alpha >= 1.f)
			for (size_t i = snapshot.size (); i-- > 0 && !covered;)
			{
				const CView& child = *snapshot[i];
				const CRect& r = child.getViewSize ();
				if (child.isVisible () && child.getAlphaValue () >= 1.f && child.isOpaque () && r.left <= local.left &&
				    r.top <= local.top && r.right >= local.right && r.bottom >= local.bottom)
				{
					first = i;
					covered = true;
				}
			}
		if (!covered)
			drawBackgroundRect (context, local);
		for (size_t i = first; i < snapshot.size (); ++i)
		{
			const auto& child = snapshot[i];
			if (!child->isVisible () || child->getAlphaValue () <= 0.f)
				continue;
			CRect childClip = child->getViewSize ();
			childClip.bound (local);
			if (childClip.isEmpty ())
				continue;
			context->setClipRect (childClip);
			// Alphas multiply; for example, a context at 0.5 and a child at 0.5 draw at 0.25. The
			// parent's alpha is put back for the next sibling.
			context->setGlobalAlpha (alpha * child->getAlphaValue ());
			child->drawRect (context, childClip);
			context->setGlobalAlpha (alpha);
		}
		// A child may have changed the clip, so it is reset before the transform goes.
		context->setClipRect (local);
	}
	context->setClipRect (oldClip);
	CView::setDirty (false);
}

// A local rectangle is moved into the parent's coordinates and cut to the container. For example,
// at (100, 50) with size 200 x 100, the local (190, 90, 220, 110) becomes (290, 140, 300, 150).
void CViewContainer::invalidRect (const CRect& rect)
{
	CRect r = rect;
	r.offset (size.left, size.top);
	r.bound (size);
	if (!r.isEmpty ())
		CView::invalidRect (r);
}

// The local rectangle 0, 0, width, height is used because invalidRect here maps local coordinates
// up to the parent.
void CViewContainer::setDirty (bool state)
{
	dirty = state;
	if (state)
		invalidRect (CRect (0, 0, size.getWidth (), size.getHeight ()));
}

bool CViewContainer::hitTest (const CPoint& where, const CButtonState& buttons)
{
	return CView::hitTest (where, buttons);
}

// where is in the parent's coordinates. Children are tried from the top. The first result that
// handles the press ends the search, and an opaque child that does not handle it blocks those
// underneath.
CMouseEventResult CViewContainer::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	CPoint local (where.x - size.left, where.y - size.top);
	auto snapshot = children;
	for (auto it = snapshot.rbegin (); it != snapshot.rend (); ++it)
	{
		const auto& v = *it;
		if (!v->isVisible () || !v->getMouseEnabled () || !v->hitTest (local, buttons))
			continue;
		CPoint p = local;
		const CMouseEventResult result = v->onMouseDown (p, buttons);
		if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
		{
			// A view that left the tree during its own down is not captured.
			if (result == kMouseEventHandled && isChild (v.get ()))
				mouseDownView = v;
			return result;
		}
		if (!v->getTransparency ())
			return kMouseEventNotHandled;
	}
	return kMouseEventNotHandled;
}

// The capture is cleared before the call, so anything the view does during its up sees no captured
// view.
CMouseEventResult CViewContainer::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	auto keep = std::move (mouseDownView);
	mouseDownView = nullptr;
	if (!isChild (keep.get ()))
		return kMouseEventNotHandled;
	CPoint p (where.x - size.left, where.y - size.top);
	return keep->onMouseUp (p, buttons);
}

// A captured view gets every move, even outside itself; with no capture, moves go to the view
// under the pointer.
CMouseEventResult CViewContainer::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	CPoint local (where.x - size.left, where.y - size.top);
	if (mouseDownView)
	{
		auto keep = mouseDownView;
		if (!isChild (keep.get ()))
		{
			mouseDownView = nullptr;
			return kMouseEventNotHandled;
		}
		CPoint p = local;
		const CMouseEventResult result = keep->onMouseMoved (p, buttons);
		// The check is against the capture as it is after the call, because the view's own move
		// may have replaced it.
		if (result == kMouseMoveEventHandledButDontNeedMoreEvents)
		{
			// Every level up the chain lets go as well.
			if (mouseDownView == keep.get ())
				mouseDownView = nullptr;
		}
		return result;
	}
	auto snapshot = children;
	for (auto it = snapshot.rbegin (); it != snapshot.rend (); ++it)
	{
		const auto& v = *it;
		if (!v->isVisible () || !v->getMouseEnabled () || !v->hitTest (local, buttons))
			continue;
		CPoint p = local;
		const CMouseEventResult result = v->onMouseMoved (p, buttons);
		if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
			return result;
		if (!v->getTransparency ())
			return kMouseEventNotHandled;
	}
	return kMouseEventNotHandled;
}

// The result is handled whenever there was a capture, whatever the view answers.
CMouseEventResult CViewContainer::onMouseCancel ()
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	auto keep = std::move (mouseDownView);
	mouseDownView = nullptr;
	keep->onMouseCancel ();
	return kMouseEventHandled;
}

// Wheel events take the same path as a press, but a child only claims one by returning true.
bool CViewContainer::onWheel (const CPoint& where, float distance, const CButtonState& buttons)
{
	CPoint local (where.x - size.left, where.y - size.top);
	auto snapshot = children;
	for (auto it = snapshot.rbegin (); it != snapshot.rend (); ++it)
	{
		const auto& v = *it;
		if (!v->isVisible () || !v->getMouseEnabled () || !v->hitTest (local, buttons))
			continue;
		if (v->onWheel (local, distance, buttons))
			return true;
		if (!v->getTransparency ())
			return false;
	}
	return false;
}

bool CViewContainer::attached (CView* parent) { return CView::attached (parent); }

// A captured child must not be reached through a container that has left the tree.
bool CViewContainer::removed (CView* parent)
{
	mouseDownView = nullptr;
	return CView::removed (parent);
}

//------------------------------------------------------------------------
namespace {
// Used for frames opened off-screen: repaint requests and size changes have no window to reach.
class OffscreenPlatformFrame : public IPlatformFrame
{
public:
	void invalidRect (const CRect&) override {}
	void setSize (const CRect&) override {}
	PlatformType getPlatformType () const override { return PlatformType::kOffscreen; }
};
} // namespace

// State shared between tracking, the timer's callback, layout and drawing; owner stays set while
// the box is hidden so that small moves over the same view can be told apart from a change of
// view.
struct CFrame::Tooltip
{
	uint32_t delay {500};
	SharedPointer<CVSTGUITimer> timer;
	SharedPointer<CView> owner; // the view whose text is (to be) shown
	CPoint pointer;             // last position seen, frame coordinates
	CPoint restPoint;           // where the current wait began
	bool visible {false};
	std::string text;
	CRect rect;
};

namespace {
// Colours and metrics of the tooltip box.
constexpr CColor kTooltipBack {24, 28, 32, 240};
constexpr CColor kTooltipFrame {96, 104, 112, 255};
constexpr CColor kTooltipText {232, 236, 240, 255};
constexpr CCoord kTooltipPaddingX = 5.;
constexpr CCoord kTooltipPaddingY = 3.;
constexpr CCoord kTooltipBelowPointer = 20.; // clears the pointer's arrow
constexpr CCoord kTooltipRestDistance = 2.;  // moves within this distance still count as resting

// The text is split at each newline: "a\nb" gives "a" and "b", a trailing newline gives an empty
// last line, and an empty text gives one empty line.
std::vector<std::string> tooltipLines (const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (true)
	{
		const size_t end = text.find ('\n', start);
		lines.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return lines;
}
} // namespace

// The frame's rectangle is moved to the origin, so its coordinates and frame coordinates are the
// same.
CFrame::CFrame (const CRect& s, VSTGUIEditorInterface* e) : CViewContainer (CRect (0, 0, s.getWidth (), s.getHeight ())), editor (e)
{
	backgroundColor = kBlackCColor;
}

// The focus and the capture are released before the children, so no removed view is still
// referenced.
CFrame::~CFrame () noexcept
{
	focusView = nullptr;
	mouseDownView = nullptr;
	removeAll (true);
	tooltip = nullptr; // its timer's callback knows this frame
}

// Disabling destroys the state after hiding the box. The timer is made once and stops itself when
// it fires, so each wait shows the box at most once; a delay of 0 becomes 1 ms.
void CFrame::enableTooltips (bool state, uint32_t delayTimeInMs)
{
	if (!state)
	{
		if (tooltip)
			hideTooltip ();
		tooltip = nullptr;
		return;
	}
	if (!tooltip)
	{
		tooltip = std::make_unique<Tooltip> ();
		// Started only while the pointer rests on a view with a tooltip.
		tooltip->timer = makeOwned<CVSTGUITimer> (
		    [this] (CVSTGUITimer* t) {
			    t->stop ();
			    showTooltip ();
		    },
		    std::max<uint32_t> (1, delayTimeInMs), false);
	}
	tooltip->delay = std::max<uint32_t> (1, delayTimeInMs);
	tooltip->timer->setFireTime (tooltip->delay);
}

bool CFrame::isTooltipVisible () const { return tooltip && tooltip->visible; }

// A static empty string lets a reference be returned when nothing is shown.
const std::string& CFrame::getVisibleTooltipText () const
{
	static const std::string none;
	return isTooltipVisible () ? tooltip->text : none;
}

CRect CFrame::getTooltipRect () const { return isTooltipVisible () ? tooltip->rect : CRect (); }

// The innermost view under the point, down the same path as the mouse, that has a tooltip.
CView* CFrame::tooltipOwnerAt (const CPoint& where) const
{
	CView* found = nullptr;
	const CViewContainer* container = this;
	CPoint p = where;
	while (container)
	{
		CView* child = container->getViewAt (p, true);
		if (!child)
			break;
		if (!child->getTooltipText ().empty ())
			found = child;
		container = dynamic_cast<const CViewContainer*> (child);
		if (container)
			p.offset (-child->getViewSize ().left, -child->getViewSize ().top);
	}
	return found;
}

// A new owner hides the box and starts the wait. With the same owner, a move of more than 2 pixels
// on either axis restarts it: from a rest at (10, 10), (12, 11) keeps waiting and (13, 10) starts
// again.
void CFrame::trackTooltip (const CPoint& where, const CButtonState& buttons)
{
	if (!tooltip)
		return;
	tooltip->pointer = where;
	if (buttons.getButtonState () != 0)
	{
		hideTooltip (); // a drag shows none
		tooltip->restPoint = where;
		return;
	}
	CView* owner = tooltipOwnerAt (where);
	if (owner != tooltip->owner.get ())
	{
		hideTooltip ();
		tooltip->owner = owner;
		tooltip->restPoint = where;
		if (owner)
			tooltip->timer->start ();
		return;
	}
	if (!owner || tooltip->visible)
		return;
	// Waiting: a real move starts the wait again.
	if (std::fabs (where.x - tooltip->restPoint.x) > kTooltipRestDistance ||
	    std::fabs (where.y - tooltip->restPoint.y) > kTooltipRestDistance || !tooltip->timer->isRunning ())
	{
		tooltip->restPoint = where;
		tooltip->timer->stop ();
		tooltip->timer->start ();
	}
}

// By the time the timer fires, the owner may have left the frame, been hidden or lost its text.
void CFrame::showTooltip ()
{
	if (!tooltip || !tooltip->owner)
		return;
	CView* owner = tooltip->owner.get ();
	if (owner->getFrame () != this || !owner->isVisible () || owner->getTooltipText ().empty ())
		return;
	tooltip->text = owner->getTooltipText ();
	tooltip->visible = true;
	layoutTooltip ();
}

// The old box is invalidated before the size changes, so it is erased. For example, ascent 9.2 and
// descent 2.3 give a line of ceil(11.5) + 1 = 13, and three lines give 39 + 6 = 45 pixels tall.
void CFrame::layoutTooltip ()
{
	if (!tooltip->rect.isEmpty ())
		invalidRect (tooltip->rect);
	const CFontDesc& font = *kNormalFontSmall;
	CCoord ascent = 0., descent = 0.;
	FontMetrics::extents (font, ascent, descent);
	const auto lines = tooltipLines (tooltip->text);
	CCoord textWidth = 0.;
	for (const auto& l : lines)
		textWidth = std::max (textWidth, FontMetrics::stringWidth (font, l));
	const CCoord lineHeight = std::ceil (ascent + descent) + 1.;
	const CCoord w = std::ceil (textWidth) + 2. * kTooltipPaddingX;
	const CCoord h = lineHeight * static_cast<CCoord> (lines.size ()) + 2. * kTooltipPaddingY;
	const CPoint& p = tooltip->pointer;
	CCoord left = std::round (p.x), top = std::round (p.y + kTooltipBelowPointer);
	// For example, with a frame 300 tall, a pointer at y 290 and a box 45 tall, top 310 overflows
	// and becomes 290 - 45 - 4 = 241.
	if (top + h > size.getHeight ())
		top = std::round (p.y - h - kTooltipRestDistance * 2.); // above the pointer when there is no room below
	// The clamps keep the box inside the frame, and a box wider than the frame starts at 0.
	left = std::max (0., std::min (left, size.getWidth () - w));
	top = std::max (0., std::min (top, size.getHeight () - h));
	tooltip->rect = CRect (left, top, left + w, top + h);
	invalidRect (tooltip->rect);
}

// The owner is kept; callers that must forget it clear it themselves. The box is only invalidated
// if it was showing.
void CFrame::hideTooltip ()
{
	if (!tooltip)
		return;
	tooltip->timer->stop ();
	if (tooltip->visible)
	{
		tooltip->visible = false;
		invalidRect (tooltip->rect);
	}
	tooltip->rect = CRect ();
	tooltip->text.clear ();
}

// While the tooltip is still waiting, nothing changes here, because showTooltip reads the text
// when the timer fires.
void CFrame::tooltipTextChanged (CView* view)
{
	if (!tooltip || view != tooltip->owner.get ())
		return;
	if (view->getTooltipText ().empty ())
	{
		hideTooltip ();
		return;
	}
	if (tooltip->visible)
	{
		tooltip->text = view->getTooltipText ();
		layoutTooltip (); // near the pointer, which may have moved on to another part of the view
	}
}

// It is reached from CView::removed before the parent is cleared; an owner anywhere inside a
// removed container counts.
void CFrame::viewWillBeRemoved (CView* view)
{
	if (!tooltip || !tooltip->owner)
		return;
	auto* container = dynamic_cast<CViewContainer*> (view);
	if (tooltip->owner.get () == view || (container && container->isChild (tooltip->owner, true)))
	{
		hideTooltip ();
		tooltip->owner = nullptr;
	}
}

// The box is painted after the views, so it lies on top of them, and only inside both the update
// rectangle and the current clip.
void CFrame::drawRect (CDrawContext* context, const CRect& updateRect)
{
	CViewContainer::drawRect (context, updateRect);
	if (!context || !isTooltipVisible ())
		return;
	CRect r = tooltip->rect;
	CRect clip = r;
	clip.bound (updateRect);
	if (clip.isEmpty ())
		return;
	context->saveGlobalState ();
	CRect oldClip;
	context->getClipRect (oldClip);
	clip.bound (oldClip);
	context->setClipRect (clip);
	context->setGlobalAlpha (1.f);
	context->setLineStyle (kLineSolid);
	context->setFillColor (kTooltipBack);
	context->drawRect (r, kDrawFilled);
	context->setLineWidth (1.);
	context->setFrameColor (kTooltipFrame);
	CRect border = r;
	// Insetting by half a pixel puts the 1-pixel line on pixel centres, inside the box.
	border.inset (0.5, 0.5);
	context->drawRect (border, kDrawStroked);
	context->setFont (kNormalFontSmall);
	context->setFontColor (kTooltipText);
	CCoord ascent = 0., descent = 0.;
	FontMetrics::extents (*kNormalFontSmall, ascent, descent);
	const CCoord lineHeight = std::ceil (ascent + descent) + 1.;
	CCoord y = r.top + kTooltipPaddingY;
	for (const auto& line : tooltipLines (tooltip->text))
	{
		context->drawString (line.c_str (), CRect (r.left + kTooltipPaddingX, y, r.right - kTooltipPaddingX, y + lineHeight),
		                     kLeftText);
		y += lineHeight;
	}
	context->restoreGlobalState ();
}

// A second open fails, and only off-screen frames are made here.
bool CFrame::open (void* /*parent*/, PlatformType type)
{
	if (platformFrame)
		return false;
	if (type != PlatformType::kOffscreen)
		return false; // real windows are made by the platform layer (setPlatformFrame)
	platformFrame = std::make_unique<OffscreenPlatformFrame> ();
	return true;
}

void CFrame::setPlatformFrame (std::unique_ptr<IPlatformFrame> pf) { platformFrame = std::move (pf); }

// inClose stops a re-entrant close and makes updateKeyboardFocus give the keyboard back. Children
// go before the platform frame, and forget() comes last because it may release the frame itself.
void CFrame::close ()
{
	if (inClose)
		return;
	inClose = true;
	if (tooltip)
	{
		hideTooltip ();
		tooltip->owner = nullptr;
	}
	onMouseCancel ();
	setFocusView (nullptr);
	updateKeyboardFocus (); // given back even if the focus view is kept
	removeAll (true);
	platformFrame.reset ();
	forget ();
}

// NaN, infinities, zero and negatives are refused. The window takes the zoomed size: 400 x 300 at
// 1.5 becomes 600 x 450.
bool CFrame::setZoom (double zoomFactor)
{
	if (!std::isfinite (zoomFactor) || zoomFactor <= 0.)
		return false;
	zoom = zoomFactor;
	if (platformFrame)
		platformFrame->setSize (CRect (0, 0, size.getWidth () * zoom, size.getHeight () * zoom));
	invalid ();
	return true;
}

// focusView already names the new view while the old one loses focus, so its looseFocus sees the
// change; takeFocus is skipped if that callback moved the focus elsewhere.
void CFrame::setFocusView (CView* view)
{
	if (view == focusView)
		return;
	CView* old = focusView;
	focusView = view;
	if (old)
		old->looseFocus ();
	// The old view may have moved the focus itself while letting it go.
	if (focusView == view && view)
		view->takeFocus ();
	updateKeyboardFocus ();
}

// The platform is told only when the wanted state changes.
void CFrame::updateKeyboardFocus ()
{
	// A text being typed, and an open pop-up menu (modal: Escape, the arrows and Return are its).
	auto* edit = dynamic_cast<CTextEdit*> (focusView);
	const bool typing = edit && edit->isEditingText ();
	const bool menuOpen = dynamic_cast<IOptionMenuPopup*> (focusView) != nullptr;
	const bool want = (typing || menuOpen) && !inClose;
	if (want == keyboardFocus)
		return;
	keyboardFocus = want;
	if (platformFrame)
		platformFrame->setKeyboardFocus (want);
}

// Frame coordinates need no offset; dirtyRect collects the union until a draw clears it.
void CFrame::invalidRect (const CRect& rect)
{
	CRect r = rect;
	r.bound (size);
	if (r.isEmpty ())
		return;
	dirtyRect.unite (r);
	if (platformFrame)
		platformFrame->invalidRect (r);
}

namespace {
// The smallest rectangle of whole device pixels around r (r in the context's local coordinates).
CRect roundOutToDevicePixels (const CDrawContext& context, const CRect& r)
{
	// For example, at zoom 1.5 a left edge of 10.5 maps to 15.75, is floored to 15 and maps back
	// to 10.
	const CGraphicsTransform& t = context.getCurrentTransform ();
	CRect device = r;
	t.transform (device);
	device = CRect (std::floor (device.left), std::floor (device.top), std::ceil (device.right),
	                std::ceil (device.bottom));
	t.inverse ().transform (device);
	return device;
}
} // namespace

// A null update rectangle repaints the whole frame; an empty one only clears the dirty region.
void CFrame::drawFrame (CDrawContext* context, const CRect* updateRect)
{
	if (!context)
		return;
	CRect r = updateRect ? *updateRect : size;
	r.bound (size);
	if (r.isEmpty ())
	{
		clearDirtyRect ();
		return;
	}
	// A clip edge inside a device pixel would blend the new picture with what the pixel held
	// before (black in a window's fresh image) and leave a dark seam: the repaint covers whole
	// pixels, and views draw into them exactly as in a full repaint.
	r = roundOutToDevicePixels (*context, r);
	CRect oldClip;
	context->getClipRect (oldClip);
	CRect clip = r;
	clip.bound (oldClip);
	context->setClipRect (clip);
	drawRect (context, r);
	context->setClipRect (oldClip);
	clearDirtyRect ();
}

// A press outside the focus view takes the focus away before the press is dispatched, so a click
// on another view starts from no focus.
CMouseEventResult CFrame::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (tooltip)
	{
		hideTooltip (); // and shown again only after the pointer moved and rested
		tooltip->restPoint = where;
	}
	// A down without the up of the previous one (the up went elsewhere): end that first.
	if (mouseDownView)
		onMouseCancel ();
	if (focusView)
	{
		CRect focusRect = focusView->getViewSize ();
		CPoint tl = focusRect.getTopLeft ();
		// The focus view's top-left is in its parent's coordinates and is moved up to the frame's,
		// the space where is in.
		focusView->localToFrame (tl);
		focusRect.moveTo (tl);
		if (!focusRect.pointInside (where))
			setFocusView (nullptr);
	}
	return CViewContainer::onMouseDown (where, buttons);
}

CMouseEventResult CFrame::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	return CViewContainer::onMouseUp (where, buttons);
}

CMouseEventResult CFrame::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	const CPoint at = where;
	// The reference keeps the frame alive while the views and tooltip tracking run.
	SharedPointer<CFrame> keep (this); // a view's move may close the editor
	const CMouseEventResult result = CViewContainer::onMouseMoved (where, buttons);
	// After the views: a move may have changed their tooltip texts.
	trackTooltip (at, buttons);
	return result;
}

// Leaving the frame hides the tooltip and forgets its owner, so coming back starts a new wait.
CMouseEventResult CFrame::onMouseExited (CPoint&, const CButtonState&)
{
	if (tooltip)
	{
		hideTooltip ();
		tooltip->owner = nullptr;
	}
	return kMouseEventHandled;
}

CMouseEventResult CFrame::onMouseCancel () { return CViewContainer::onMouseCancel (); }

// The reference keeps the focus view alive if the key moves or removes the focus.
int32_t CFrame::onKeyDown (VstKeyCode& keyCode)
{
	if (focusView)
	{
		SharedPointer<CView> keep (focusView);
		return keep->onKeyDown (keyCode);
	}
	return -1;
}

int32_t CFrame::onKeyUp (VstKeyCode& keyCode)
{
	if (focusView)
	{
		SharedPointer<CView> keep (focusView);
		return keep->onKeyUp (keyCode);
	}
	return -1;
}

// A text edit takes the string whole. Any other focus view gets one key down per code point of the
// sanitised text; for example, bytes C3 A9 give 3 << 6 | 0x29 = 0xE9.
bool CFrame::onTextInput (const std::string& utf8)
{
	if (!focusView)
		return false;
	SharedPointer<CView> keep (focusView);
	if (auto edit = keep.cast<CTextEdit> ())
	{
		edit->insertText (utf8);
		return true;
	}
	const std::string clean = sanitizeUTF8 (utf8);
	bool handled = false;
	for (size_t i = 0; i < clean.size ();)
	{
		const auto c = static_cast<unsigned char> (clean[i]);
		int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
		int32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
		for (int k = 1; k < len; ++k)
			cp = (cp << 6) | (static_cast<unsigned char> (clean[i + static_cast<size_t> (k)]) & 0x3F);
		i += static_cast<size_t> (len);
		VstKeyCode key;
		key.character = cp;
		// The call comes before the ||, so every character is sent even after one is handled; the
		// input counts as handled if any returned 1.
		handled = keep->onKeyDown (key) == 1 || handled;
	}
	return handled;
}

bool CFrame::removed (CView* parent) { return CViewContainer::removed (parent); }

// The capture is followed down through containers to the innermost captured view.
CView* CFrame::getCapturedView () const
{
	CView* v = mouseDownView.get ();
	while (auto c = dynamic_cast<CViewContainer*> (v))
	{
		if (!c->getMouseDownView ())
			break;
		v = c->getMouseDownView ();
	}
	return v;
}

//------------------------------------------------------------------------
std::unique_ptr<COffscreenImage> renderView (CView* view, double zoom)
{
	if (!view)
		return nullptr;
	if (!std::isfinite (zoom) || zoom <= 0.)
		zoom = 1.;
	const CRect vs = view->getViewSize ();
	// The small subtraction keeps rounding noise from adding a pixel: 100 x 1.1 gives
	// 110.00000000000001, which becomes 110 rather than 111.
	const double dw = std::ceil (vs.getWidth () * zoom - 1e-9);
	const double dh = std::ceil (vs.getHeight () * zoom - 1e-9);
	// Checked as doubles: a huge size would not fit an int, and cairo cannot draw it anyway.
	if (!std::isfinite (dw) || !std::isfinite (dh) || dw > kMaxSurfaceSize || dh > kMaxSurfaceSize)
		return nullptr;
	auto image = std::make_unique<COffscreenImage> (static_cast<int> (dw), static_cast<int> (dh));
	if (!image->isValid ())
		return nullptr;
	cairo_t* cr = cairo_create (image->getSurface ());
	if (cairo_status (cr) != CAIRO_STATUS_SUCCESS)
	{
		cairo_destroy (cr);
		return nullptr;
	}
	{
		// The context covers the view's own width and height at the zoom; the translation puts its
		// top-left at the image origin.
		CairoDrawContext context (cr, CRect (0, 0, vs.getWidth (), vs.getHeight ()), zoom);
		CDrawContext::Transform t (context, CGraphicsTransform ().translate (-vs.left, -vs.top));
		context.setClipRect (vs);
		context.setGlobalAlpha (view->getAlphaValue ());
		// An invisible view gives an image with nothing drawn into it.
		if (view->isVisible ())
			view->drawRect (&context, vs);
	}
	// The context's scope has ended, so the context is gone before the cairo context is destroyed
	// and the surface flushed for reading.
	cairo_destroy (cr);
	cairo_surface_flush (image->getSurface ());
	return image;
}

std::unique_ptr<COffscreenImage> renderFrame (CFrame* frame)
{
	if (!frame)
		return nullptr;
	auto image = renderView (frame, frame->getZoom ());
	// A full render covers everything, so the pending dirty region is dropped.
	frame->clearDirtyRect ();
	return image;
}

bool renderViewToPNG (CView* view, double zoom, const std::string& path)
{
	auto image = renderView (view, zoom);
	// The result is false if rendering or writing the PNG fails.
	return image && image->writePNG (path);
}

} // namespace VSTGUI
