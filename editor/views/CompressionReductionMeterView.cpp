/*
 * Shows the gain reduction read from a shared visualization record as a column of 18 LED segments
 * and keeps it current with its own 33 ms timer. Each tick computes the lit count and hands it,
 * with the view size, to paintedKey, which decides whether to invalidate. draw() reads the count
 * once more, paints the segments and the dB scale, and records what it painted in paintedKey for
 * the next comparison. The timer reaches the view only through a shared cell that the destructor
 * clears.
 */
#include "CompressionReductionMeterView.h"

#include "ViewNumbers.h"

#include <algorithm>
#include <cmath>

namespace TarnwellPlugin {

using namespace VSTGUI;

CompressionReductionMeterView::CompressionReductionMeterView(const CRect& size, const SharedVisualizationSnapshot* r)
: CView(size), record(r), timerTarget(std::make_shared<CompressionReductionMeterView*>(this)) {
    // The timer is created stopped and started explicitly. The lambda holds its own copy of the
    // shared cell, so the cell outlives the view even if the timer does.
    refreshTimer = owned(new CVSTGUITimer(
        [target = timerTarget](CVSTGUITimer*) {
            if (*target) (*target)->refreshIfVisible();
        },
        kRefreshMilliseconds, false));
    refreshTimer->start();
}

CompressionReductionMeterView::~CompressionReductionMeterView() noexcept {
    *timerTarget = nullptr;
    refreshTimer->stop();
    refreshTimer = nullptr;
}

void CompressionReductionMeterView::refreshIfVisible() {
    paintedKey.invalidateIfDue(*this, {currentLitSegments(), getViewSize()});
}

int32_t CompressionReductionMeterView::litSegments(float reductionDb) {
    // Non-finite input becomes 0 before clamping. 5 dB gives 2.5, which rounds up to 3 segments;
    // 0.1 dB already lights 1; 36 dB and above gives 18.
    const float halfDb = std::clamp(finiteOrZero(reductionDb), 0.0f, 36.0f) / 2.0f;
    return static_cast<int32_t>(std::ceil(halfDb));
}

CColor CompressionReductionMeterView::segmentColour(int32_t index, int32_t lit) {
    // Segments at or above the lit count use the unlit colour. Lit segments 0 to 7, 8 to 13 and 14
    // to 17 each get their own colour.
    if (index >= lit) return CColor(20, 33, 38, 255);
    if (index < 8) return CColor(48, 207, 219, 255);
    if (index < 14) return CColor(221, 157, 39, 255);
    return CColor(242, 91, 38, 255);
}

void CompressionReductionMeterView::draw(CDrawContext* context) {
    const CRect r = finiteRect(getViewSize());
    context->setFillColor(CColor(5, 12, 15, 255));
    context->drawRect(r, kDrawFilled);
    context->setFrameColor(CColor(42, 65, 71, 255));
    context->setLineWidth(1.0);
    context->drawRect(r, kDrawStroked);

    // One plain read per draw, without the record's sequence counter: a torn value is merely the
    // old or the new reading.
    const int32_t lit = currentLitSegments();
    // Segment 0 sits at the bottom and each higher index moves up. For a height of 180, step is
    // 10, each segment is about 7.33 tall, and the segments are spaced 9.33 apart.
    const double step = r.getHeight() / kSegments;
    const double height = std::max(step - 8.0 / 3.0, 2.0);
    for (int32_t i = 0; i < kSegments; ++i) {
        const double y = r.bottom - 6.0 - (i + 1) * (step - 2.0 / 3.0);
        context->setFillColor(segmentColour(i, lit));
        context->drawRect(CRect(r.left + 7.0, y, r.right - 25.0, y + height), kDrawFilled);
    }

    context->setFont(kNormalFontSmall, 8, kNormalFace);
    context->setFontColor(CColor(126, 145, 150, 255));
    const char* labels[] = {"-36", "-24", "-12", "0"};
    for (int k = 0; k < 4; ++k) {
        // The four labels are spread evenly from top to bottom, so -36 sits at the top and 0 at
        // the bottom.
        const double y = r.top + 2.0 + (r.getHeight() - 14.0) * k / 3.0;
        context->drawString(labels[k], CRect(r.right - 23.0, y, r.right - 2.0, y + 12.0), kRightText, true);
    }

    paintedKey.painted(*this, context, {lit, getViewSize()});
    setDirty(false);
}

} // namespace TarnwellPlugin
