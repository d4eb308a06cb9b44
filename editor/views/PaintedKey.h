#pragma once

// What a view last painted, kept so that a redraw asked for on a timer can be skipped when the view
// would paint the same pixels again. A draw counts as painted only where it covered the whole view:
// a draw clipped to part of it leaves the rest as an older draw left it, so a clipped draw that
// paints something new makes the painted picture unknown (the next check redraws all of it). A
// whole-view invalidation counts as painted with the key of that moment: the frame repaints all of
// the view, in one draw or in parts, and any part drawn with another key makes it unknown again.

#include "vstgui/vstgui.h"

namespace TarnwellPlugin {

// The view is shown: visible, not fully transparent and in a frame whose window can be seen (the
// timers redraw nothing else; a hidden window is drawn whole, as it is then, when it shows again).
inline bool isShown(const VSTGUI::CView& view) {
    if (!view.isVisible() || view.getAlphaValue() <= 0.0f) return false;
    const VSTGUI::CFrame* frame = view.getFrame();
    return !frame || frame->isViewable();
}

// The context's clip holds the whole view, so its draw replaces every pixel of it.
inline bool drawCoversView(const VSTGUI::CView& view, VSTGUI::CDrawContext* context) {
    if (!context) return false;
    VSTGUI::CRect clip;
    context->getClipRect(clip);
    const VSTGUI::CRect& r = view.getViewSize();
    // The clip goes through the zoom transform and back: allow for the rounding.
    constexpr double slack = 1e-6;
    return clip.left <= r.left + slack && clip.top <= r.top + slack && clip.right >= r.right - slack &&
           clip.bottom >= r.bottom - slack;
}

template <typename Key>
class PaintedKey {
public:
    // Called at the end of a draw with what it drew.
    void painted(const VSTGUI::CView& view, VSTGUI::CDrawContext* context, const Key& key) {
        if (drawCoversView(view, context)) {
            last = key;
            known = true;
        } else if (!(last == key)) {
            last = key; // what the next whole invalidation will have the parts drawn with
            known = false;
        }
    }
    // The whole view was invalidated while it would draw `key`.
    void invalidated(const Key& key) {
        last = key;
        known = true;
    }
    // The view would paint something else than it last did (always, before its first whole paint).
    bool differs(const Key& key) const { return !known || !(last == key); }
    // A redraw is due: the view would paint something else, or is marked dirty (asked for a redraw
    // that has not come yet).
    bool redrawDue(const VSTGUI::CView& view, const Key& key) const { return view.isDirty() || differs(key); }
    // Invalidates the shown view when a redraw is due; whether it did.
    bool invalidateIfDue(VSTGUI::CView& view, const Key& key) {
        if (!isShown(view) || !redrawDue(view, key)) return false;
        view.invalid();
        invalidated(key);
        return true;
    }
    // The key of the last whole paint or invalidation, or of a part drawn since with another key.
    const Key& lastKey() const { return last; }

private:
    Key last{};
    bool known = false;
};

} // namespace TarnwellPlugin
