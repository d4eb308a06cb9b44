#pragma once

// The oscilloscope of the wave area: a ring of trace points that the editor fills from the
// visualization snapshots (16 points per snapshot, about 480 a second), drawn as the last 1, 4 or
// 16 seconds over a dark grid. Takes no mouse input.

#include "PaintedKey.h"

#include "vstgui/vstgui.h"

#include <array>
#include <cstdint>

namespace TarnwellPlugin {

class OutputWaveformView : public VSTGUI::CView {
public:
    static constexpr uint64_t kRingSize = 8192;
    static constexpr int32_t kColumns = 128;
    static constexpr int32_t kPointsPerSecond = 480;

    OutputWaveformView();
    ~OutputWaveformView() noexcept override;

    void draw(VSTGUI::CDrawContext* context) override;
    // Its background fills the whole rectangle.
    bool isOpaque() const override { return true; }

    void setFrozen(bool state);
    void setWindowSeconds(int32_t seconds);
    // Empties the capture and waits for the next kick (a trigger count other than the current one).
    void clearCapture();
    // The editor's tick: invalidates the view when it is shown and would paint something other than
    // its last whole paint (new points, another window or state); returns whether it did.
    bool redrawIfChanged();

    // What the draw shows: one signed value per column and the largest magnitude (at least 0.0001).
    struct Columns {
        std::array<float, kColumns> values{};
        float peak = 0.0001f;
        bool operator==(const Columns&) const = default;
    };
    // The captured trace of the window, the placeholder kick, or flat while waiting for a kick.
    Columns computeColumns() const;
    // Point k (0..127) of the synthetic kick a new view shows.
    static float placeholderPoint(int32_t k);
    // The curve's gain: the window's peak drawn at 0.96 of full scale, at most 7 times louder.
    static float curveGain(bool autoScale, float peak);

    static constexpr int32_t kBloomBars = 96;
    // Where the trace lands in the view: what the bars, stems and curve are drawn from.
    struct TraceGeometry {
        std::array<double, kColumns> curveY{}; // y of each column's curve point and stem end (0: the zero line)
        std::array<double, kBloomBars> barHalfHeight{};
        std::array<uint8_t, kBloomBars> barAlpha{};
    };
    static TraceGeometry traceGeometry(const Columns& columns, bool autoScale, const VSTGUI::CRect& rect);

    // Written directly by the editor's snapshot step, which then invalidates the view.
    float ring[kRingSize] = {};
    uint64_t writePosition = 0; // ring index of the next point
    uint64_t sampleCount = 0;   // valid points, saturating at kRingSize
    bool hasData = false;
    bool waitingForKick = false;
    float lastBlockPeak = 0.0f;
    uint64_t latestTriggerCount = 0;
    uint64_t armedTriggerCount = 0;
    bool autoScale = true;
    bool frozen = false;
    int32_t windowSeconds = 1;

private:
    // Everything a draw's pixels depend on, the trace's heights in device pixels from the zero line.
    // Two keys whose heights all lie within 1/64 pixel of each other paint the same picture: a tail
    // decaying long after it stopped showing paints nothing new. (A tolerance, not a grid: values
    // hovering at a grid line would flip between two cells.)
    struct DrawnKey {
        static constexpr double kSamePixels = 1.0 / 64.0;
        std::array<double, kColumns> curveHeight{};
        std::array<double, kBloomBars> barHalfHeight{};
        std::array<uint8_t, kBloomBars> barAlpha{};
        VSTGUI::CRect size;
        bool waitingForKick = false;
        int32_t windowSeconds = 1;
        bool operator==(const DrawnKey& o) const;
    };
    DrawnKey drawnKey(const TraceGeometry& geometry) const;

    PaintedKey<DrawnKey> paintedKey;
    VSTGUI::CKeptLayer backgroundLayer;
};

} // namespace TarnwellPlugin
