/*
 * Draws the output as a glowing oscilloscope trace over a dashed grid, reducing a ring of captured
 * points to a row of columns. computeColumns takes the largest-magnitude sample per column over
 * the chosen window, or a synthetic curve when there is no data and no kick is awaited.
 * traceGeometry turns the columns into bar heights, bar alphas and curve positions. draw paints
 * that geometry and records it as a DrawnKey, and redrawIfChanged rebuilds the same geometry to
 * invalidate only when the pixels would move. clearCapture empties the ring and returns the view
 * to waiting for a kick.
 */
#include "OutputWaveformView.h"

#include "ViewNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace TarnwellPlugin {

using namespace VSTGUI;

namespace {

// The glow passes of the curve, widest first: width, colour of the orange head, colour of the tail.
struct GlowPass {
    double width;
    CColor head;
    CColor tail;
};
// Drawn in this order so each narrower, brighter pass lands on top of the wider, fainter one.
constexpr GlowPass kGlowPasses[] = {
    {14.0, CColor(255, 88, 16, 42), CColor(107, 42, 255, 45)},
    {7.0, CColor(255, 124, 27, 115), CColor(143, 73, 255, 125)},
    {2.4, CColor(255, 183, 64, 255), CColor(195, 135, 255, 245)},
};

// Keeps a gained column within ±1, so the curve never leaves 0.43 of the height around the
// midline.
double clampUnit(float v) { return std::clamp(static_cast<double>(v), -1.0, 1.0); }

void drawLabel(CDrawContext* context, const char* format, double value, const CRect& box, CHoriTxtAlign align) {
    char text[24];
    // The 24-byte buffer truncates any longer formatted text.
    std::snprintf(text, sizeof(text), format, value);
    context->drawString(text, box, align, true);
}

// Fills the view, draws nine dashed verticals at eighths of the width, then five horizontals at
// ±0.19 and ±0.38 of the height around mid, with the centre line brighter.
void drawBackground(CDrawContext& c, const CRect& r, double w, double h, double mid) {
    c.setFillColor(CColor(7, 15, 20, 255));
    c.drawRect(r, kDrawFilled);

    c.setLineWidth(1.0);
    c.setFrameColor(CColor(42, 70, 78, 205));
    for (int k = 0; k <= 8; ++k) {
        // The last line uses r.right itself rather than the computed eighth.
        const double x = k == 8 ? r.right : r.left + w * k / 8.0;
        drawVerticalDashes(&c, x, r.top + 3.0, r.bottom - 2.0, r.bottom);
    }

    const CColor faint(25, 48, 56, 220);
    const struct {
        double offset;
        CColor colour;
    } gridLines[] = {{-0.38, faint}, {-0.19, faint}, {0.0, CColor(44, 91, 101, 255)}, {0.19, faint}, {0.38, faint}};
    for (const auto& line : gridLines) {
        c.setFrameColor(line.colour);
        const double y = mid + line.offset * h;
        c.drawLine(CPoint(r.left, y), CPoint(r.right, y));
    }
}

} // namespace

OutputWaveformView::OutputWaveformView() : CView(CRect()) {}

OutputWaveformView::~OutputWaveformView() noexcept = default;

float OutputWaveformView::placeholderPoint(int32_t k) {
    // Column 0 and anything out of range are 0. The others sample a decaying chirp plus a delayed
    // ringing tail over t = k / 127.
    if (k <= 0 || k >= kColumns) return 0.0f;
    const double t = k / 127.0;
    const double body = std::sin(230.0 * t - 95.0 * t * t) * std::exp(-22.0 * t);
    const double ringing = 0.48 * std::sin(155.0 * t) + 0.24 * std::sin(239.0 * t);
    const double tail = (std::exp(-3.2 * t) - std::exp(-35.0 * t)) * ringing;
    return static_cast<float>(body + tail);
}

float OutputWaveformView::curveGain(bool scale, float peak) {
    if (!scale) return 1.0f;
    // Scales the loudest column to 0.96 with a gain capped at 7: a peak of 0.48 gives 2.0, while
    // 0.05, 0, or NaN (floored to 0.0001) all give 7.
    return std::min(0.96f / std::max(finiteOrZero(peak), 0.0001f), 7.0f);
}

OutputWaveformView::Columns OutputWaveformView::computeColumns() const {
    Columns out;
    if (hasData) {
        // The window never asks for more points than the ring holds, nor for a negative count.
        const int64_t n = std::clamp<int64_t>(int64_t{windowSeconds} * kPointsPerSecond, 0, kRingSize);
        // The count of points actually captured, which may be fewer than the window asks for.
        const int64_t a = std::min<int64_t>(n, static_cast<int64_t>(std::min(sampleCount, kRingSize)));
        for (int64_t c = 0; c < kColumns; ++c) {
            // The shift divides the window into 128 equal parts. Each column takes at least one
            // point and stops at the captured count, so with n = 256 and a = 100, every column
            // from 50 onward stays 0.
            const int64_t start = (c * n) >> 7;
            const int64_t end = std::min(std::max(start + 1, ((c + 1) * n) >> 7), a);
            float kept = 0.0f;
            for (int64_t s = start; s < end; ++s) {
                // Unsigned wrap-around is exact here: 2^64 is a multiple of the ring size.
                const uint64_t index = (writePosition - static_cast<uint64_t>(a - s)) % kRingSize;
                const float v = finiteOrZero(ring[index]);
                // Keeps the signed sample, so the trace shows polarity. On equal magnitudes, the
                // earlier sample stays.
                if (std::fabs(v) > std::fabs(kept)) kept = v;
            }
            out.values[static_cast<size_t>(c)] = kept;
            out.peak = std::max(out.peak, std::fabs(kept));
        }
    } else if (!waitingForKick) {
        for (int32_t k = 1; k < kColumns; ++k) {
            out.values[static_cast<size_t>(k)] = placeholderPoint(k);
            out.peak = std::max(out.peak, std::fabs(out.values[static_cast<size_t>(k)]));
        }
    }
    return out;
}

void OutputWaveformView::draw(CDrawContext* context) {
    const CRect r = finiteRect(getViewSize());
    const double w = r.getWidth();
    const double h = r.getHeight();
    // The midline sits at 55% of the height, below centre.
    const double mid = r.top + 0.55 * h;

    // The background and the grids change only with the size and the zoom: kept as a picture.
    context->drawKeptLayer(backgroundLayer, r, [r, w, h, mid](CDrawContext& c) { drawBackground(c, r, w, h, mid); });

    const TraceGeometry trace = traceGeometry(computeColumns(), autoScale, r);

    for (int i = 0; i < kBloomBars; ++i) {
        // i / 95 puts bar 95 on the right edge. Bars switch from orange to violet at 16% of the
        // width.
        const double t = i / 95.0;
        const double x = r.left + w * t;
        const double halfHeight = trace.barHalfHeight[static_cast<size_t>(i)];
        const uint8_t alpha = trace.barAlpha[static_cast<size_t>(i)];
        context->setLineWidth(std::max(w / 115.0, 5.0));
        context->setFrameColor(t >= 0.16 ? CColor(120, 56, 230, alpha) : CColor(255, 104, 22, alpha));
        context->drawLine(CPoint(x, mid - halfHeight), CPoint(x, mid + halfHeight));
    }

    // Stems run from the midline to each curve point, with the head colour up to 14% of the width.
    for (int c = 1; c < kColumns; ++c) {
        const double t = c / 127.0;
        const double x = r.left + w * t;
        context->setLineWidth(std::max(w / 170.0, 3.0));
        context->setFrameColor(t >= 0.14 ? CColor(132, 68, 244, 70) : CColor(255, 111, 24, 80));
        context->drawLine(CPoint(x, mid), CPoint(x, trace.curveY[static_cast<size_t>(c)]));
    }

    for (const GlowPass& pass : kGlowPasses) {
        context->setLineWidth(pass.width);
        CPoint previous(r.left, mid);
        // Each segment takes its colour from its end point, and every pass starts from the left
        // edge at the midline.
        for (int c = 1; c < kColumns; ++c) {
            const double t = c / 127.0;
            const CPoint next(r.left + w * c / 127.0, trace.curveY[static_cast<size_t>(c)]);
            context->setFrameColor(t < 0.14 ? pass.head : pass.tail);
            context->drawLine(previous, next);
            previous = next;
        }
    }

    context->setLineWidth(1.5);
    context->setFrameColor(CColor(28, 225, 235, 235));
    context->drawLine(CPoint(r.left, mid), CPoint(r.right, mid - 1.0));

    if (waitingForKick) {
        context->setFont(kNormalFontSmall, 10, kBoldFace);
        context->setFontColor(CColor(54, 205, 224, 220));
        context->drawString("WAITING FOR KICK", r, kCenterText, true);
    }

    context->setFont(kNormalFontSmall, 8, kBoldFace);
    context->setFontColor(CColor(123, 136, 140, 255));
    const double labelTop = r.bottom - 15.0;
    const double seconds = windowSeconds;
    drawLabel(context, "%.0f ms", 0.0, CRect(r.left, labelTop, r.left + 28.0, r.bottom), kLeftText);
    for (const double q : {0.25, 0.5, 0.75}) {
        const double x = r.left + w * q;
        const CRect box(x - 28.0, labelTop, x + 28.0, r.bottom);
        const double u = seconds * q;
        // For a 2-second window, the quarter marks read 500 ms, 1 s and 1.5 s, and the right edge
        // reads 2 s. Whole seconds use %.0f, and others use %.2g.
        if (u >= 1.0)
            drawLabel(context, u == std::floor(u) ? "%.0f s" : "%.2g s", u, box, kCenterText);
        else
            drawLabel(context, "%.0f ms", seconds * 1000.0 * q, box, kCenterText);
    }
    const CRect rightBox(r.right - 28.0, labelTop, r.right, r.bottom);
    if (seconds < 1.0)
        drawLabel(context, "%.0f ms", seconds * 1000.0, rightBox, kRightText);
    else
        drawLabel(context, "%.0f s", seconds, rightBox, kRightText);

    context->setFont(kNormalFontSmall, 7, kNormalFace);
    context->setFontColor(CColor(91, 121, 128, 230));
    const struct {
        const char* text;
        double offset;
    } amplitudeLabels[] = {{"+1.0", -0.38}, {"+0.5", -0.19}, {"0", 0.0}, {"-0.5", 0.19}, {"-1.0", 0.38}};
    for (const auto& label : amplitudeLabels) {
        const double y = mid + label.offset * h;
        context->drawString(label.text, CRect(r.left + 4.0, y - 7.0, r.left + 38.0, y + 7.0), kLeftText, true);
    }

    // The key comes from the same trace just painted, so the tick compares against exactly these
    // pixels.
    paintedKey.painted(*this, context, drawnKey(trace));
    setDirty(false);
}

OutputWaveformView::TraceGeometry OutputWaveformView::traceGeometry(const Columns& columns, bool scale,
                                                                    const CRect& r) {
    TraceGeometry out;
    const auto& col = columns.values;
    const float g = curveGain(scale, columns.peak);
    const double h = r.getHeight();
    const double mid = r.top + 0.55 * h;
    for (int i = 0; i < kBloomBars; ++i) {
        // Bar i samples column i * 127 / 95, spreading the bars over the whole set of columns.
        const double a = std::fabs(static_cast<double>(col[static_cast<size_t>(std::min(i * 127 / 95, 127))] * g));
        out.barHalfHeight[static_cast<size_t>(i)] =
            std::min(0.035 + 0.09 * std::exp(-2.2 * i / 95.0) + 0.22 * a, 0.34) * h;
        // Alpha ranges from 18 to 60. For example, a = 0.5 gives 42.
        out.barAlpha[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(48.0 * a, 42.0) + 18.0);
    }
    // The curve always starts on the midline.
    out.curveY[0] = mid;
    for (int c = 1; c < kColumns; ++c)
        out.curveY[static_cast<size_t>(c)] = mid - 0.43 * h * clampUnit(col[static_cast<size_t>(c)] * g);
    return out;
}

OutputWaveformView::DrawnKey OutputWaveformView::drawnKey(const TraceGeometry& trace) const {
    const CRect r = finiteRect(getViewSize());
    const double mid = r.top + 0.55 * r.getHeight();
    const double zoom = getFrame() ? finiteOrZero(getFrame()->getZoom()) : 1.0;
    // Heights are scaled to device pixels, so kSamePixels applies on screen. Without a frame, or
    // with a non-positive zoom, the factor is 1.
    const double pixels = zoom > 0.0 ? zoom : 1.0;
    DrawnKey key;
    for (size_t c = 0; c < trace.curveY.size(); ++c) key.curveHeight[c] = (mid - trace.curveY[c]) * pixels;
    for (size_t i = 0; i < trace.barHalfHeight.size(); ++i) key.barHalfHeight[i] = trace.barHalfHeight[i] * pixels;
    key.barAlpha = trace.barAlpha;
    key.size = getViewSize();
    key.waitingForKick = waitingForKick;
    key.windowSeconds = windowSeconds;
    return key;
}

bool OutputWaveformView::DrawnKey::operator==(const DrawnKey& o) const {
    auto near = [](const auto& a, const auto& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) < kSamePixels)) return false;
        return true;
    };
    // Everything but the heights must match exactly, and the heights only within kSamePixels.
    return size == o.size && waitingForKick == o.waitingForKick && windowSeconds == o.windowSeconds &&
           barAlpha == o.barAlpha && near(curveHeight, o.curveHeight) && near(barHalfHeight, o.barHalfHeight);
}

bool OutputWaveformView::redrawIfChanged() {
    // A hidden view never invalidates. Otherwise the geometry is rebuilt exactly as draw builds
    // it.
    if (!isShown(*this)) return false;
    return paintedKey.invalidateIfDue(
        *this, drawnKey(traceGeometry(computeColumns(), autoScale, finiteRect(getViewSize()))));
}

void OutputWaveformView::setFrozen(bool state) {
    frozen = state;
    invalid();
}

void OutputWaveformView::setWindowSeconds(int32_t seconds) {
    windowSeconds = seconds;
    invalid();
}

void OutputWaveformView::clearCapture() {
    std::fill(std::begin(ring), std::end(ring), 0.0f);
    writePosition = 0;
    sampleCount = 0;
    hasData = false;
    waitingForKick = true;
    // Records the trigger count seen so far as the armed one, alongside emptying the ring and
    // setting waitingForKick.
    armedTriggerCount = latestTriggerCount;
    invalid();
}

} // namespace TarnwellPlugin
