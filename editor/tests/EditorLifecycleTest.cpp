// The editor's timers, open, close and destruction on the manual run loop.
#include "EditorTestSupport.h"

#include "EditorSizeFile.h"
#include "PluginOverlayView.h"
#include "views/HeaderArrowButton.h"
#include "views/TempoModeSelector.h"

#include <fstream>
#include <functional>
#include <thread>

namespace TarnwellPlugin::testing {
namespace {

using namespace VSTGUI;

using EditorLifecycle = EditorFixture;

// Publishes one snapshot with the given left and right peaks and a fixed four-sample wave. A
// failed ASSERT inside this void helper returns only from the helper, so the calling test carries
// on past it.
void publishPeaks(ThudderController& c, float left, float right) {
    const float wave[4] = {0.1f, -0.2f, 0.3f, -0.4f};
    ASSERT_TRUE(c.visualizationSnapshot().publish(left, right, 120.0f, 0.0f, 1, wave, 4));
}

// The visualization timer starts when the editor is constructed, not when it opens. The window
// placement timer stays stopped until a host window needs it.
TEST_F(EditorLifecycle, TheVisualizationTimerRunsFromConstructionAndTheSnapshotIsTakenBeforeOpen) {
    ASSERT_TRUE(editor->getVisualizationTimer()->isRunning());
    EXPECT_FALSE(editor->getWindowPlacementTimer()->isRunning());
    // Only the visualization timer is registered on the manual loop at this point.
    EXPECT_EQ(loop.getNbTimers(), 1u);

    publishPeaks(*controller, 0.5f, 0.25f);
    // The sequence is read after publishing, so matching it later proves that a tick consumed this
    // very snapshot.
    const uint64_t published = controller->visualizationSnapshot().sequence.load();
    // Advancing the manual loop by 33 ms lets the visualization timer fire while the editor is
    // still closed, and it records the published sequence.
    loop.advance(33);
    EXPECT_EQ(editor->lastSnapshotSequence, published);
    // Opening after the tick shows that the snapshot was already taken, with no frame needed.
    ASSERT_TRUE(open());
    // Opening neither re-reads the consumed snapshot nor stops the timer.
    EXPECT_EQ(editor->lastSnapshotSequence, published);
    EXPECT_TRUE(editor->getVisualizationTimer()->isRunning());
}

// An editor that never opened must still stop both timers and drop its references to them when it
// is destroyed.
TEST_F(EditorLifecycle, DestroyingAnEditorThatWasNeverOpenedStopsAndReleasesBothTimers) {
    SharedPointer<CVSTGUITimer> visualization = editor->getVisualizationTimer();
    SharedPointer<CVSTGUITimer> placement = editor->getWindowPlacementTimer();
    // After release, only the two local SharedPointers above should still hold the timers.
    editor->release();
    editor = nullptr;
    EXPECT_EQ(loop.getNbTimers(), 0u);
    EXPECT_FALSE(visualization->isRunning());
    EXPECT_FALSE(placement->isRunning());
    EXPECT_EQ(visualization->getNbReference(), 1); // only ours is left
    EXPECT_EQ(placement->getNbReference(), 1);
    // With no timer registered, advancing a whole second fires nothing.
    EXPECT_EQ(loop.advance(1000), 0);
}

TEST_F(EditorLifecycle, OpenCloseAndOpenAgainInstallTheMenuThemeAndWriteTheZoom) {
    // The zoom is set before open, and closing must write it to the size file.
    editor->setZoomFactor(0.8);
    ASSERT_TRUE(open());
    // Opening installs the generic option-menu theme on the platform frame, and each of its fields
    // is checked here.
    const GenericOptionMenuTheme& theme = frame()->getPlatformFrame()->getGenericOptionMenuTheme();
    EXPECT_TRUE(frame()->getPlatformFrame()->usesGenericOptionMenu());
    EXPECT_EQ(theme.backgroundColor, CColor(6, 15, 20, 252));
    EXPECT_EQ(theme.selectedBackgroundColor, CColor(24, 193, 207, 245));
    EXPECT_EQ(theme.textColor, CColor(207, 224, 226, 255));
    EXPECT_EQ(theme.selectedTextColor, CColor(3, 12, 16, 255));
    EXPECT_EQ(theme.disabledTextColor, CColor(75, 96, 104, 255));
    EXPECT_EQ(theme.titleTextColor, CColor(255, 145, 56, 255));
    EXPECT_EQ(theme.separatorColor, CColor(35, 70, 78, 255));
    EXPECT_EQ(theme.checkMarkColor, CColor(53, 205, 215, 255));
    EXPECT_EQ(theme.menuBorderWidth, 2.0);
    EXPECT_EQ(theme.itemHorizontalInset, 12.0);
    EXPECT_EQ(theme.itemVerticalInset, 8.0);
    EXPECT_EQ(theme.scrollRepeatMilliseconds, 120);
    ASSERT_TRUE(theme.font);
    EXPECT_EQ(theme.font->getName(), "Arial");
    EXPECT_EQ(theme.font->getSize(), 14);
    // Not an NSView parent: no host window, no placement.
    EXPECT_EQ(editor->hostWindow, nullptr);
    EXPECT_FALSE(editor->getWindowPlacementTimer()->isRunning());

    // Closing drops the frame and writes the zoom file under the same data folder that the presets
    // use.
    EXPECT_EQ(editor->removed(), Steinberg::kResultOk);
    EXPECT_EQ(editor->getFrame(), nullptr);
    std::ifstream file(dataHome.path / "TarnwellPlugin" / "Grundmoor" / "editor-size.conf");
    std::string line;
    std::getline(file, line);
    // 0.8 is not exact in binary. Written with 17 significant digits it reads 0.80000000000000004,
    // so the file keeps the exact double.
    EXPECT_EQ(line, "0.80000000000000004");
    EXPECT_TRUE(editor->getVisualizationTimer()->isRunning()); // snapshots are still read while closed

    // Reopening builds a new view tree. A click on step 2 that moves it from off to half shows the
    // new controls reach the controller.
    ASSERT_TRUE(open());
    EXPECT_NE(controlWithTag(kStep1), nullptr);
    EXPECT_TRUE(editor->outputWaveform);
    click(controlWithTag(kStep2));
    EXPECT_EQ(controller->getParamNormalized(kStep2), 0.5);
}

TEST_F(EditorLifecycle, CloseForgetsTheDialogViewsItDestroys) {
    ASSERT_TRUE(open());
    // An open dialog's controls live in the tree that close tears down.
    auto* overlay = new PluginOverlayView(CRect(0, 0, 100, 100), "TITLE", "Body", 10, 10, 90, 90);
    // One button fills every overlay button field, so close has to clear each field on its own.
    auto* cancel = new HeaderArrowButton(editor, "CANCEL", 0);
    auto* name = new CTextEdit(CRect(0, 0, 50, 20), editor, -1);
    overlay->addView(cancel);
    overlay->addView(name);
    root()->addView(overlay);
    editor->overlayView = overlay;
    editor->overlayCancelButton = cancel;
    editor->overlayConfirmButton = cancel;
    editor->overlayDismissButton = cancel;
    editor->overlayLinkButton = cancel;
    editor->overlayNameField = name;
    editor->overlayDeleteMode = true;
    // Close destroys the tree that holds the overlay, so every field pointing into it must be
    // cleared along with the delete-mode flag.
    editor->removed();
    EXPECT_EQ(editor->overlayView, nullptr);
    EXPECT_EQ(editor->overlayCancelButton, nullptr);
    EXPECT_EQ(editor->overlayConfirmButton, nullptr);
    EXPECT_EQ(editor->overlayDismissButton, nullptr);
    EXPECT_EQ(editor->overlayLinkButton, nullptr);
    EXPECT_EQ(editor->overlayNameField, nullptr);
    EXPECT_FALSE(editor->overlayDeleteMode);
    // Reopened, a click lands on the new tree only.
    ASSERT_TRUE(open());
    click(controlWithTag(kStep3));
    EXPECT_EQ(controller->getParamNormalized(kStep3), 0.5);
}

// Host changes reach the bound text buttons at once. A step set to 0.5 takes the cyan frame of the
// half state.
TEST_F(EditorLifecycle, TheEditorFollowsParameterChangesFromTheHost) {
    ASSERT_TRUE(open());
    auto* retrigger = dynamic_cast<CTextButton*>(controlWithTag(kEnvelopeRetrigger));
    ASSERT_NE(retrigger, nullptr);
    controller->setParamNormalized(kEnvelopeRetrigger, 0.0);
    EXPECT_EQ(retrigger->getTitle(), "OFF");
    controller->setParamNormalized(kEnvelopeRetrigger, 1.0);
    EXPECT_EQ(retrigger->getTitle(), "ON");
    auto* step = dynamic_cast<CTextButton*>(controlWithTag(kStep9));
    controller->setParamNormalized(kStep9, 0.5);
    // The frame colour, not only the value, follows the host's change.
    EXPECT_EQ(step->getFrameColor(), CColor(55, 205, 215, 255));
}

// A host that automates from a thread of its own: the change reaches the buttons that no parameter
// is bound to (tempo sync and mode, LFO shapes) on the next tick of every editor of the controller.
TEST_F(EditorLifecycle, ChangesSetOnAnotherThreadReachEveryEditorsOwnButtonsOnTheNextTick) {
    using Steinberg::Vst::ParamID;
    using Shows = std::function<bool(const PresetAwareEditor&)>;
    // True only when all four buttons of the chosen LFO exist and exactly button lit is on. A lit
    // of -1 means every button is off.
    auto lfoButtons = [](const PresetAwareEditor& e, int lfo, int lit) {
        const auto& buttons = lfo == 1 ? e.lfo1ShapeButtons : e.lfo2ShapeButtons;
        for (int k = 0; k < 4; ++k)
            if (!buttons[static_cast<size_t>(k)] || buttons[static_cast<size_t>(k)]->getValue() != (k == lit ? 1.0f : 0.0f))
                return false;
        return true;
    };
    struct Row {
        const char* what;
        // These pairs are applied on the UI thread and flushed by one tick, so each row starts
        // with its check false.
        std::vector<std::pair<ParamID, double>> before; // set on the UI thread and applied first
        ParamID id;
        double value;
        Shows shows;
    };
    const Row rows[] = {
        {"manual tempo on", {{kManualTempo, 0.0}}, kManualTempo, 1.0,
         [](const PresetAwareEditor& e) { return e.tempoModeSelector->manualMode; }},
        {"sequencer off dims the sync button", {{kSequencerEnabled, 1.0}}, kSequencerEnabled, 0.0,
         [](const PresetAwareEditor& e) { return e.tempoSyncButton->getAlphaValue() == 0.42f; }},
        {"the rate of the manual tempo", {{kManualTempo, 1.0}, {kSequenceRate, 0.0}}, kSequenceRate, 0.25,
         [](const PresetAwareEditor& e) { return e.tempoRateKnob->getValueNormalized() == 0.25f; }},
        {"LFO 1 square", {{kLFO1Enabled, 1.0}, {kLfo1Shape, 0.0}}, kLfo1Shape, 1.0,
         [&](const PresetAwareEditor& e) { return lfoButtons(e, 1, 3); }},
        {"LFO 2 second shape", {{kLFO2Enabled, 1.0}, {kLfo2Shape, 0.0}}, kLfo2Shape, 1.0 / 3.0,
         [&](const PresetAwareEditor& e) { return lfoButtons(e, 2, 1); }},
        {"LFO 1 off", {{kLFO1Enabled, 1.0}, {kLfo1Shape, 0.0}}, kLFO1Enabled, 0.0,
         [&](const PresetAwareEditor& e) { return lfoButtons(e, 1, -1); }},
        {"LFO 2 on", {{kLFO2Enabled, 0.0}, {kLfo2Shape, 2.0 / 3.0}}, kLFO2Enabled, 1.0,
         [&](const PresetAwareEditor& e) { return lfoButtons(e, 2, 2); }},
    };
    ASSERT_TRUE(open());
    // A second editor on the same controller checks that one threaded change reaches every open
    // editor.
    auto* second = new PresetAwareEditor(controller, "view", description.c_str());
    // The offscreen platform type lets this editor build its views without a host window.
    ASSERT_EQ(second->attached(reinterpret_cast<void*>(1), Steinberg::Vst::kPlatformTypeOffscreen),
              Steinberg::kResultTrue);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& [id, value] : row.before) controller->setParamNormalized(id, value);
        loop.advance(33);
        // This precondition ensures that only the threaded set below can make the check true.
        ASSERT_FALSE(row.shows(*editor));
        // The set runs on another thread and is joined, so it has finished before the checks that
        // follow.
        std::thread([&] { controller->setParamNormalized(row.id, row.value); }).join();
        // Until the next tick, neither editor's views may show the change.
        EXPECT_FALSE(row.shows(*editor)) << "views are touched on the UI thread only";
        EXPECT_FALSE(row.shows(*second));
        // One tick applies the pending change to both editors.
        loop.advance(33);
        EXPECT_TRUE(row.shows(*editor));
        EXPECT_TRUE(row.shows(*second));
    }
    // The second editor is not the fixture's editor, so the test closes and releases it itself.
    second->removed();
    second->release();
}

} // namespace
} // namespace TarnwellPlugin::testing
