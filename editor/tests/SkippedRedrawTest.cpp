// The timers' redraws are skipped while a view would paint the same pixels as its last whole paint:
// an idle editor asks for no repaint at all, and whatever changes what a view shows still repaints
// it at once.
#include "EditorTestSupport.h"
#include "LiveViewTestSupport.h"

#include "PluginOverlayView.h"
#include "SharedVisualizationSnapshot.h"
#include "views/CompressionReductionMeterView.h"
#include "views/OutputGateWorkspaceView.h"
#include "views/OutputMeterView.h"
#include "views/OutputWaveformView.h"
#include "views/TempoDisplayView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TarnwellPlugin::testing {
namespace {

using namespace VSTGUI;
using testing_support::makeFrame;

// Paints the whole frame as a window's expose does; what was invalid is then forgotten.
void paint(CFrame& frame) {
    RecordingDrawContext context(frame.getViewSize());
    frame.drawFrame(&context);
    frame.clearDirtyRect();
}

// Paints only this part of the frame, as when another view's rectangle is repainted.
void paintPart(CFrame& frame, const CRect& part) {
    RecordingDrawContext context(frame.getViewSize());
    frame.drawFrame(&context, &part);
    frame.clearDirtyRect();
}

// The view's rectangle in frame coordinates.
CRect frameRectOf(const CView& view) {
    CRect r = view.getViewSize();
    CPoint origin(r.left, r.top);
    view.localToFrame(origin);
    return r.moveTo(origin);
}

bool invalidates(const CFrame& frame, const CView& view) {
    CRect dirty = frame.getDirtyRect();
    const CRect r = frameRectOf(view);
    return !dirty.isEmpty() && dirty.rectOverlap(r) && dirty.bound(r) == r;
}

// The platform side of a frame whose window the host hides and shows, as the X11 one reports it;
// it keeps what it was asked to repaint.
struct HideableWindow : IPlatformFrame {
    bool shown = true;
    std::vector<CRect> invalidated;
    void invalidRect(const CRect& rect) override { invalidated.push_back(rect); }
    void setSize(const CRect&) override {}
    PlatformType getPlatformType() const override { return PlatformType::kOffscreen; }
    bool isViewable() const override { return shown; }
};

// Gives the frame such a window (the frame owns it).
HideableWindow* hideableWindow(CFrame& frame) {
    auto window = std::make_unique<HideableWindow>();
    HideableWindow* w = window.get();
    frame.setPlatformFrame(std::move(window));
    return w;
}

bool askedToRepaint(const HideableWindow& window, const CRect& area) {
    return std::any_of(window.invalidated.begin(), window.invalidated.end(),
                       [&](const CRect& r) { return r.rectOverlap(area); });
}

void appendPoint(OutputWaveformView& view, float point) {
    view.ring[view.writePosition] = point;
    view.writePosition = (view.writePosition + 1) % OutputWaveformView::kRingSize;
    view.sampleCount = std::min<uint64_t>(view.sampleCount + 1, OutputWaveformView::kRingSize);
    view.hasData = true;
}

// --- the views on their own ----------------------------------------------------------------------

const CRect kWaveRect(10, 20, 391, 220);

// A waveform in a frame of its own (returned), with `points` points of a sine captured.
SharedPointer<CFrame> framedWaveform(OutputWaveformView*& view, int points) {
    auto frame = makeFrame(600, 400);
    view = new OutputWaveformView();
    view->setViewSize(kWaveRect);
    frame->addView(view);
    for (int i = 0; i < points; ++i) appendPoint(*view, 0.5f * static_cast<float>(std::sin(i * 0.05)));
    return frame;
}

TEST(SkippedRedraw, TheWaveformRepaintsOnTheTickOnlyWhenItsPictureWouldChange) {
    struct Case {
        const char* name;
        std::function<void(OutputWaveformView&)> change;
        bool repaints;
    };
    const Case cases[] = {
        {"nothing", [](OutputWaveformView&) {}, false},
        {"one new point", [](OutputWaveformView& v) { appendPoint(v, 0.3f); }, true},
        {"one new silent point in a silent window", [](OutputWaveformView& v) {
             for (int i = 0; i < 600; ++i) appendPoint(v, 0.0f); // the 1 s window holds 480 points
             paint(*v.getFrame());
             appendPoint(v, 0.0f);
         }, false},
        {"frozen (the picture stays)", [](OutputWaveformView& v) { v.frozen = true; }, false},
        {"another window", [](OutputWaveformView& v) { v.windowSeconds = 4; }, true},
        {"waiting for a kick", [](OutputWaveformView& v) { v.waitingForKick = true; }, true},
        {"auto scale off", [](OutputWaveformView& v) { v.autoScale = false; }, true},
        {"marked dirty", [](OutputWaveformView& v) {
             v.setDirty(true);
             v.getFrame()->clearDirtyRect();
         }, true},
        {"moved without an invalidation", [](OutputWaveformView& v) {
             v.setViewSize(CRect(kWaveRect).offset(5, 0), false);
         }, true},
        {"hidden, with a new point", [](OutputWaveformView& v) {
             v.setVisible(false);
             v.getFrame()->clearDirtyRect();
             appendPoint(v, 0.3f);
         }, false},
        {"transparent, with a new point", [](OutputWaveformView& v) {
             v.setAlphaValue(0.0f);
             v.getFrame()->clearDirtyRect();
             appendPoint(v, 0.3f);
         }, false},
        {"in a hidden window, with a new point", [](OutputWaveformView& v) {
             hideableWindow(*v.getFrame())->shown = false;
             appendPoint(v, 0.3f);
         }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OutputWaveformView* view = nullptr;
        auto frame = framedWaveform(view, 600);
        paint(*frame);

        k.change(*view);
        EXPECT_EQ(view->redrawIfChanged(), k.repaints);
        if (k.repaints)
            EXPECT_EQ(frame->getDirtyRect(), view->getViewSize());
        else
            EXPECT_TRUE(frame->getDirtyRect().isEmpty());
    }
}

TEST(SkippedRedraw, ANewWaveformIsInvalidatedOnceAndThenWaitsForItsPaint) {
    OutputWaveformView* view = nullptr;
    auto frame = framedWaveform(view, 0);
    frame->clearDirtyRect();
    EXPECT_TRUE(view->redrawIfChanged()); // never painted
    EXPECT_EQ(frame->getDirtyRect(), view->getViewSize());
    frame->clearDirtyRect();
    EXPECT_FALSE(view->redrawIfChanged()); // the whole view is to be painted with this picture
    paint(*frame);
    EXPECT_FALSE(view->redrawIfChanged());
}

TEST(SkippedRedraw, AnInvalidatedWaveformPaintedInPartsIsPaintedWhole) {
    OutputWaveformView* view = nullptr;
    auto frame = framedWaveform(view, 600);
    paint(*frame);
    auto paintInHalves = [&] {
        paintPart(*frame, CRect(0, 0, 200, 400));
        paintPart(*frame, CRect(200, 0, 600, 400));
    };

    appendPoint(*view, 0.9f);
    EXPECT_TRUE(view->redrawIfChanged());
    paintInHalves(); // the picture the invalidation asked for, in two parts
    EXPECT_FALSE(view->redrawIfChanged());

    // A point that comes between the invalidation and its paint: the parts show the newer picture,
    // which the tick after asks for again, whole.
    appendPoint(*view, -0.7f);
    EXPECT_TRUE(view->redrawIfChanged());
    appendPoint(*view, 0.4f);
    paintInHalves();
    EXPECT_TRUE(view->redrawIfChanged());
    paintInHalves();
    EXPECT_FALSE(view->redrawIfChanged());
}

TEST(SkippedRedraw, APartialPaintOfANewPictureLeavesTheRestStaleSoTheTickRepaintsAll) {
    OutputWaveformView* view = nullptr;
    auto frame = framedWaveform(view, 600);
    paint(*frame);
    const CRect leftHalf(0, 0, 200, 400);

    // Part of the view painted again with the same picture: the whole view still shows it.
    paintPart(*frame, leftHalf);
    EXPECT_FALSE(view->redrawIfChanged());

    // Part of the view painted with a new picture: the right part still shows the old one.
    appendPoint(*view, 0.9f);
    paintPart(*frame, leftHalf);
    EXPECT_TRUE(view->redrawIfChanged());
    EXPECT_EQ(frame->getDirtyRect(), view->getViewSize());
    paint(*frame);
    EXPECT_FALSE(view->redrawIfChanged());
}

TEST(SkippedRedraw, TheOutputMeterRepaintsOnlyForOtherLitSegments) {
    // Painted at left 0.5 (16 segments) and right 0.25 (8 segments).
    struct Case {
        float left, right;
        bool repaints;
    };
    const Case cases[] = {{0.5f, 0.25f, false}, {0.49f, 0.25f, false}, {0.5f, 0.24f, false}, {0.51f, 0.25f, true},
                          {0.5f, 0.26f, true},  {0.0f, 0.25f, true},   {0.5f, 1.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.left) + ", " + std::to_string(k.right));
        auto frame = makeFrame(300, 100);
        auto* meter = new OutputMeterView();
        meter->setViewSize(CRect(5, 7, 155, 47));
        frame->addView(meter);
        meter->peakLeft = 0.5f;
        meter->peakRight = 0.25f;
        paint(*frame);

        meter->peakLeft = k.left;
        meter->peakRight = k.right;
        EXPECT_EQ(meter->redrawIfChanged(), k.repaints);
        EXPECT_EQ(frame->getDirtyRect().isEmpty(), !k.repaints);
    }
}

class SkippedReductionRedraw : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::set(&loop); }
    void TearDown() override { RunLoop::clear(&loop); }
    void publish(float db) { ASSERT_TRUE(record.publish(0.0f, 0.0f, 128.0f, db, 0, nullptr, 0)); }
    ManualRunLoop loop;
    SharedVisualizationSnapshot record;
};

TEST_F(SkippedReductionRedraw, ItsOwnTimerRepaintsOnlyForOtherLitSegments) {
    auto frame = makeFrame(300, 300);
    auto* view = new CompressionReductionMeterView(CRect(100, 50, 140, 230), &record);
    frame->addView(view);
    publish(10.0f); // 5 segments
    paint(*frame);
    // Reductions in the order they come, and whether the tick after each repaints.
    struct Case {
        float db;
        bool repaints;
    };
    const Case cases[] = {{10.0f, false}, {9.5f, false}, {8.5f, false}, {12.0f, true},
                          {11.0f, false}, {0.0f, true},  {-3.0f, false}, {36.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.db) + " dB");
        publish(k.db);
        EXPECT_EQ(loop.advance(33), 1);
        if (k.repaints)
            EXPECT_EQ(frame->getDirtyRect(), view->getViewSize());
        else
            EXPECT_TRUE(frame->getDirtyRect().isEmpty());
        paint(*frame);
    }
}

// While the window is hidden the timer asks for nothing; the first tick after it shows catches up.
TEST_F(SkippedReductionRedraw, ItsTimerAsksNothingOfAHiddenWindow) {
    auto frame = makeFrame(300, 300);
    HideableWindow* window = hideableWindow(*frame);
    auto* view = new CompressionReductionMeterView(CRect(100, 50, 140, 230), &record);
    frame->addView(view);
    publish(10.0f);
    paint(*frame);
    window->invalidated.clear();
    window->shown = false;
    for (float db : {12.0f, 20.0f, 30.0f}) {
        publish(db);
        EXPECT_EQ(loop.advance(33), 1);
    }
    EXPECT_TRUE(window->invalidated.empty());
    EXPECT_TRUE(frame->getDirtyRect().isEmpty());
    window->shown = true;
    loop.advance(33);
    EXPECT_EQ(frame->getDirtyRect(), view->getViewSize());
}

// --- in the editor --------------------------------------------------------------------------------

class SkippedRedrawInTheEditor : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        ASSERT_TRUE(open());
        paint(*frame());
    }
    void publish(float peak, const std::vector<float>& wave, uint64_t triggers = 1) {
        ASSERT_TRUE(controller->visualizationSnapshot().publish(peak, peak, 120.0f, 0.0f, triggers, wave.data(),
                                                                static_cast<uint32_t>(wave.size())));
    }
    void tick() { loop.advance(33); }
    void enterMenuMode() {
        click(editor->waveAutoButton);
        ASSERT_TRUE(editor->waveMenuMode);
        paint(*frame());
    }
};

TEST_F(SkippedRedrawInTheEditor, AnIdleEditorAsksForNoRepaint) {
    for (int i = 0; i < 10; ++i) {
        tick();
        EXPECT_TRUE(frame()->getDirtyRect().isEmpty()) << "tick " << i;
    }
    enterMenuMode();
    for (int i = 0; i < 10; ++i) {
        tick();
        EXPECT_TRUE(frame()->getDirtyRect().isEmpty()) << "tick " << i << " on the workspace";
    }
}

TEST_F(SkippedRedrawInTheEditor, ASnapshotRepaintsTheWaveformAndTheMeterOnceAndTheSameOneNoMore) {
    publish(0.5f, std::vector<float>(128, 0.4f));
    tick();
    EXPECT_TRUE(invalidates(*frame(), *editor->outputWaveform));
    EXPECT_TRUE(invalidates(*frame(), *editor->outputMeter));
    paint(*frame());
    tick();
    EXPECT_TRUE(frame()->getDirtyRect().isEmpty());

    // The next snapshot's points scroll the trace; a meter on the same segments is left alone.
    publish(0.49f, std::vector<float>(128, -0.2f));
    tick();
    EXPECT_TRUE(invalidates(*frame(), *editor->outputWaveform));
    EXPECT_FALSE(frame()->getDirtyRect().rectOverlap(frameRectOf(*editor->outputMeter)));
}

// A host may hide the editor's window without removing the editor: the snapshots still reach the
// views' data, so that the window shows the present trace and levels when it shows again, but the
// ticks ask for no repaint of them meanwhile.
TEST_F(SkippedRedrawInTheEditor, AHiddenWindowAsksForNoRedrawWhileTheSnapshotsGoOn) {
    HideableWindow* window = hideableWindow(*frame());
    window->shown = false;
    const uint64_t pointsBefore = editor->outputWaveform->sampleCount;
    float peak = 0.0f;
    for (int i = 0; i < 4; ++i) {
        peak = 0.2f + 0.1f * static_cast<float>(i);
        publish(peak, std::vector<float>(128, 0.1f * static_cast<float>(i + 1)));
        tick();
    }
    const CRect waveform = frameRectOf(*editor->outputWaveform);
    const CRect meter = frameRectOf(*editor->outputMeter);
    EXPECT_FALSE(askedToRepaint(*window, waveform));
    EXPECT_FALSE(askedToRepaint(*window, meter));
    EXPECT_EQ(editor->outputWaveform->sampleCount,
              std::min<uint64_t>(pointsBefore + 4 * 16, OutputWaveformView::kRingSize)); // 16 points a snapshot
    EXPECT_FLOAT_EQ(editor->outputMeter->peakLeft, peak);

    // The window repaints itself whole when it shows; the views' own checks catch up too (the meter's
    // with the next snapshot, the same level again).
    window->shown = true;
    window->invalidated.clear();
    publish(peak, {});
    tick();
    EXPECT_TRUE(askedToRepaint(*window, waveform));
    EXPECT_TRUE(askedToRepaint(*window, meter));
}

TEST_F(SkippedRedrawInTheEditor, SnapshotsThatChangeNothingShownRepaintNothing) {
    auto publishTempo = [&](float tempo) {
        ASSERT_TRUE(controller->visualizationSnapshot().publish(0.5f, 0.5f, tempo, 0.0f, 1, nullptr, 0));
    };
    publishTempo(128.0f);
    tick();
    EXPECT_TRUE(invalidates(*frame(), *editor->tempoDisplay));
    EXPECT_TRUE(invalidates(*frame(), *editor->tempoRateKnob));
    paint(*frame());
    // New snapshots, the same peaks, tempo and no points: the meter, the tempo display and the
    // tempo knob the host's tempo drives stay as they are.
    for (int i = 0; i < 3; ++i) {
        publishTempo(128.0f);
        tick();
        EXPECT_TRUE(frame()->getDirtyRect().isEmpty()) << "snapshot " << i;
    }
    publishTempo(140.0f);
    tick();
    EXPECT_TRUE(invalidates(*frame(), *editor->tempoDisplay));
    EXPECT_TRUE(invalidates(*frame(), *editor->tempoRateKnob));
}

// A kick's tail that hosts keep sending while the transport is stopped decays for minutes without
// ever reaching 0. Once the autoscale's cap (7) leaves it far under a pixel, new points show
// nothing: no repaint; a change one can see still repaints at once.
TEST_F(SkippedRedrawInTheEditor, ATailDecayingBelowWhatShowsRepaintsNothingAndAVisibleChangeRepaints) {
    // One snapshot of a 45 Hz tail at this amplitude, signs alternating as a low sine's do.
    auto tail = [](double amplitude) {
        std::vector<float> wave(128);
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 45.0 * static_cast<double>(i) / 44100.0 +
                                                              0.3 * static_cast<double>(i)));
        return wave;
    };
    auto waveformRepainted = [&] {
        tick();
        const bool repainted = frame()->getDirtyRect().rectOverlap(frameRectOf(*editor->outputWaveform));
        paint(*frame());
        return repainted;
    };
    // The kick, then its tail falling from 0.5 to 1e-7 over two seconds (60 snapshots).
    publish(0.8f, tail(0.8), 1);
    EXPECT_TRUE(waveformRepainted());
    for (int i = 0; i < 60; ++i) {
        publish(0.5f, tail(0.5 * std::pow(2e-7, i / 59.0)), 1);
        waveformRepainted();
    }
    // A window (480 points, 30 snapshots) later the view shows only the tail under 1e-7: at 7 times,
    // 0.43 of the view's height is far less than 1/64 pixel for a view of any height on a screen.
    const double viewHeight = editor->outputWaveform->getViewSize().getHeight();
    ASSERT_LT(0.43 * viewHeight * 7.0 * 1e-7 * frame()->getZoom(), 1.0 / 64.0);
    for (int i = 0; i < 31; ++i) {
        publish(1e-7f, tail(1e-7), 1);
        waveformRepainted();
    }
    for (int i = 0; i < 120; ++i) {
        publish(1e-7f, tail(1e-7 * std::pow(1e-3, i / 119.0)), 1);
        EXPECT_FALSE(waveformRepainted()) << "snapshot " << i;
    }
    // 0.01 at 7 times is 7 % of full scale: several pixels.
    publish(0.01f, tail(0.01), 1);
    EXPECT_TRUE(waveformRepainted());
}

TEST_F(SkippedRedrawInTheEditor, TheWorkspaceFollowsTheValuesOfItsPageOnTheTick) {
    enterMenuMode();
    ASSERT_EQ(editor->gateWorkspace->page, kWaveAreaExtendedFx);
    struct Case {
        const char* name;
        Steinberg::Vst::ParamID id;
        double value;
        bool repaints;
    };
    const Case cases[] = {
        {"a knob of the page", kRiftFoldAmount, 0.9, true},
        {"the gate rate", kOutputGateRate, 1.0, true},
        {"the same value again", kOutputGateRate, 1.0, false},
        {"a value of another page", kSubGeneratorPitch, 0.7, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        controller->setParamNormalized(k.id, k.value); // as automation or a preset does
        tick();
        EXPECT_EQ(invalidates(*frame(), *editor->gateWorkspace), k.repaints);
        if (!k.repaints) {
            EXPECT_TRUE(frame()->getDirtyRect().isEmpty());
        }
        paint(*frame());
    }
}

TEST_F(SkippedRedrawInTheEditor, AWorkspacePagePaintedInPartsSettles) {
    enterMenuMode();
    const CRect area = frameRectOf(*editor->gateWorkspace);
    auto paintInHalves = [&] {
        const double middle = (area.left + area.right) / 2;
        paintPart(*frame(), CRect(area.left, area.top, middle, area.bottom));
        paintPart(*frame(), CRect(middle, area.top, area.right, area.bottom));
    };
    // The page written directly, with no invalidation: the tick repaints it; once its parts show
    // what it reads, the ticks stay quiet.
    editor->gateWorkspace->page = kWaveAreaSubGenerator;
    int repaints = 0;
    for (int i = 0; i < 8; ++i) {
        tick();
        if (!frame()->getDirtyRect().isEmpty()) ++repaints;
        paintInHalves();
    }
    EXPECT_GE(repaints, 1);
    EXPECT_LE(repaints, 2);
    for (int i = 0; i < 5; ++i) {
        tick();
        EXPECT_TRUE(frame()->getDirtyRect().isEmpty()) << "tick " << i;
    }
}

TEST_F(SkippedRedrawInTheEditor, PagesWindowsDialogsAndTooltipsStillRepaintAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> action;
        std::function<const CView*()> repainted;
    };
    const Case cases[] = {
        {"another window", [&] { click(editor->wave16sButton); }, [&] { return editor->outputWaveform.get(); }},
        {"freeze", [&] { click(editor->waveFreezeButton); }, [&] { return editor->outputWaveform.get(); }},
        {"retrigger", [&] { click(editor->waveRetriggerButton); }, [&] { return editor->outputWaveform.get(); }},
        {"menu mode", [&] { click(editor->waveAutoButton); }, [&] { return editor->gateWorkspace.get(); }},
        {"another page", [&] { click(editor->wave1sButton); }, [&] { return editor->gateWorkspace.get(); }},
        {"a dialog", [&] { editor->showAboutOverlay(); }, [&]() -> const CView* { return editor->overlayView; }},
        {"the dialog closed", [&] { editor->closeOverlay(); }, [&] { return editor->gateWorkspace.get(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.action();
        const CView* view = k.repainted();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(invalidates(*frame(), *view));
        paint(*frame());
        tick();
        tick();
        paint(*frame());
    }

    // The workspace's tooltip comes after the pointer rests and goes when it leaves.
    const CPoint over = centreOf(editor->gateWorkspace.get());
    mouseMove(over, 0);
    loop.advance(2000);
    EXPECT_FALSE(frame()->getDirtyRect().isEmpty());
    paint(*frame());
    mouseMove(CPoint(1, 1), 0);
    loop.advance(100);
    EXPECT_FALSE(frame()->getDirtyRect().isEmpty());
}

} // namespace
} // namespace TarnwellPlugin::testing
