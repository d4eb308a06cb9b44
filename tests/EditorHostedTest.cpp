// The editor as a Linux host shows it: through the bundle, embedded in a window of a private Xvfb
// (skipped where Xvfb is not installed), driven with XTest, seen through pictures.
#include "BundleFixture.h"

#include "grundmoor/testhost/EditorSession.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <X11/keysym.h>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace grundmoor::testhost;
using Steinberg::ViewRect;
using Steinberg::Vst::ParamID;

namespace {

// How soon input must take effect: 100 ms, as a player feels it; a sanitized debug build runs
// several times slower, and the waits these tests catch last seconds.
#ifdef GRUNDMOOR_TEST_SANITIZED
constexpr long kPromptMilliseconds = 400;
#else
constexpr long kPromptMilliseconds = 100;
#endif

// Input is prompt when it takes effect within kPromptMilliseconds typically (the median of the
// tries) and never later than three times that: this harness plays the audio on the editor's own
// thread, so one try may meet a scheduling hiccup; input left waiting takes seconds.
void expectPrompt(std::vector<long> milliseconds, const std::string& what) {
    ASSERT_FALSE(milliseconds.empty());
    std::sort(milliseconds.begin(), milliseconds.end());
    std::ostringstream all;
    for (const long m : milliseconds) all << ' ' << m;
    EXPECT_LT(milliseconds[milliseconds.size() / 2], kPromptMilliseconds) << what << ", ms:" << all.str();
    EXPECT_LT(milliseconds.back(), 3 * kPromptMilliseconds) << what << ", ms:" << all.str();
}

#define SKIP_WITHOUT_XVFB()                                                                                     \
    do {                                                                                                        \
        if (!EditorSession::virtualDisplayAvailable()) GTEST_SKIP() << "no Xvfb";                              \
    } while (0)

std::unique_ptr<EditorSession> makeSession(EditorSession::DisplayMode display = EditorSession::DisplayMode::kVirtual) {
    EditorSession::Options o;
    o.bundle = BundleFixture::bundlePath();
    o.display = display;
    return std::make_unique<EditorSession>(o);
}

EditorLayout bundleLayout() { return EditorLayout::fromFile(EditorLayout::descriptionOfBundle(BundleFixture::bundlePath())); }

// The template's colour shows at one of the corners at least (the panel's own views may cover
// the others).
void expectBackgroundAtACorner(EditorSession& s, const Image& shot) {
    const auto background = s.layout().templateBackground();
    ASSERT_TRUE(background.has_value()) << "the template has a background colour";
    const std::uint32_t corners[] = {shot.pixel(0, 0), shot.pixel(shot.width() - 1, 0),
                                     shot.pixel(0, shot.height() - 1),
                                     shot.pixel(shot.width() - 1, shot.height() - 1)};
    EXPECT_NE(std::find(std::begin(corners), std::end(corners), *background), std::end(corners))
        << std::hex << "background " << *background << ", top left " << corners[0];
}

void expectDrawn(EditorSession& s) {
    const Image shot = s.screenshot();
    const ViewRect size = s.viewSize();
    ASSERT_EQ(shot.width(), size.getWidth());
    ASSERT_EQ(shot.height(), size.getHeight());
    expectBackgroundAtACorner(s, shot);
    EXPECT_EQ(shot.count(s.viewHost().window().background()), 0u) << "the editor covers the host's window";
    // A panel with views draws more than its background.
    if (s.layout().views().size() > 1) {
        EXPECT_GT(shot.distinctColours(), 1u);
    }
}

// The edits of one parameter in the handler's log.
std::vector<ComponentHandler::Edit> editsOf(EditorSession& s, ParamID id) {
    std::vector<ComponentHandler::Edit> out;
    for (const auto& e : s.componentHandler().edits())
        if (e.id == id) out.push_back(e);
    return out;
}

bool editEnded(EditorSession& s, ParamID id) {
    const auto edits = editsOf(s, id);
    return !edits.empty() && edits.back().kind == ComponentHandler::Edit::kEnd;
}

// beginEdit, one performEdit or more, endEdit; the last value performed is the controller's.
void expectOneGesture(EditorSession& s, ParamID id, double before) {
    const auto edits = editsOf(s, id);
    std::string seen;
    for (const auto& e : edits)
        seen += (e.kind == ComponentHandler::Edit::kBegin     ? " begin"
                 : e.kind == ComponentHandler::Edit::kPerform ? " perform " + std::to_string(e.value)
                                                              : " end");
    ASSERT_GE(edits.size(), 3u) << "parameter " << id << ":" << seen;
    EXPECT_EQ(edits.front().kind, ComponentHandler::Edit::kBegin);
    EXPECT_EQ(edits.back().kind, ComponentHandler::Edit::kEnd);
    double performed = -1;
    for (size_t i = 1; i + 1 < edits.size(); ++i) {
        EXPECT_EQ(edits[i].kind, ComponentHandler::Edit::kPerform) << i;
        performed = edits[i].value;
    }
    const double now = s.host().controller()->getParamNormalized(id);
    EXPECT_DOUBLE_EQ(performed, now);
    EXPECT_NE(now, before) << "parameter " << id;
}

std::set<ParamID> parameterIds(EditorSession& s) {
    std::set<ParamID> ids;
    auto* c = s.host().controller();
    for (Steinberg::int32 i = 0; i < c->getParameterCount(); ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (c->getParameterInfo(i, info) == Steinberg::kResultOk) ids.insert(info.id);
    }
    return ids;
}

Image areaOf(const Image& shot, const EditorRect& r, double zoom) {
    return shot.crop(static_cast<int>(std::floor(r.left * zoom)), static_cast<int>(std::floor(r.top * zoom)),
                     static_cast<int>(std::ceil(r.width * zoom)), static_cast<int>(std::ceil(r.height * zoom)));
}

// The first visible knob with a numeric control tag that names a parameter ("Osc Layer Attack" is
// tagged by its name).
std::optional<std::pair<EditorRect, ParamID>> boundKnob(EditorSession& s) {
    const auto ids = parameterIds(s);
    const auto& layout = s.layout();
    for (const auto& v : layout.views()) {
        const bool isKnob = v.viewClass == "CKnob" || v.attribute("custom-view-name") == "MetalKnob";
        const auto tag = layout.tagNumber(v.attribute("control-tag"));
        if (isKnob && v.visible && tag && *tag >= 0 && *tag != 177 && ids.count(static_cast<ParamID>(*tag)) > 0)
            return std::make_pair(v.rect, static_cast<ParamID>(*tag));
    }
    return std::nullopt;
}

// The editor as it runs on a desktop too: the same tests without a window manager and under
// openbox (click to focus: it focuses the host's window on a press and replays the press to us
// from its button grab). Skipped without Xvfb, and under openbox where it is not installed.
class EditorHostedUnder : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_XVFB();
        if (GetParam() == "openbox" && !WindowManager::installed()) GTEST_SKIP() << "no openbox";
    }
    std::unique_ptr<EditorSession> session() {
        EditorSession::Options o;
        o.bundle = BundleFixture::bundlePath();
        if (GetParam() == "openbox") o.windowManager = WindowManager::kOpenbox;
        auto s = std::make_unique<EditorSession>(o);
        EXPECT_EQ(s->hasWindowManager(), GetParam() == "openbox");
        EXPECT_EQ(s->viewHost().window().framed(), GetParam() == "openbox") << "the manager framed the host's window";
        return s;
    }
};

// Another window of the host's, away from the editor: it takes the keyboard focus while a drag
// runs, as a window manager moves it on a click (the editor's window then hears it lose the focus).
std::unique_ptr<ParentWindow> anotherWindow(EditorSession& s) {
    const int x = s.display().screenWidth() - 200;
    const int y = s.display().screenHeight() - 120;
    return std::make_unique<ParentWindow>(s.display().display(), 160, 90, 0x202428, x, y);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, EditorHostedUnder, ::testing::Values("none", "openbox"),
                         [](const auto& info) { return info.param; });

using Clock = std::chrono::steady_clock;

// A user at the screen: acts on an X connection and a thread of their own, at their own pace,
// while the test's thread is the host's main thread running its loop (and playing). Their input
// comes in whenever it comes, also while the editor paints or runs a timer.
class User {
public:
    explicit User(EditorSession& s) : input(s.display().name(), s.viewHost().window().id(), s.zoom()) {}
    ~User() { wait(); }
    void act(std::function<void(InputSimulator&)> what) {
        wait();
        thread = std::thread([this, what = std::move(what)] { what(input); });
    }
    void wait() {
        if (thread.joinable()) thread.join();
    }

private:
    InputSimulator input;
    std::thread thread;
};

// The moment the user did something, written on their thread, read on the host's.
struct Moment {
    std::atomic<bool> happened{false};
    Clock::time_point at;
    void now() {
        at = Clock::now();
        happened.store(true, std::memory_order_release);
    }
    bool seen() const { return happened.load(std::memory_order_acquire); }
};

void holdOn(int microseconds) { std::this_thread::sleep_for(std::chrono::microseconds(microseconds)); }

} // namespace

TEST(EditorHosted, DrawsIsRemovedLeavesNothingRegisteredAndOpensAgain) {
    SKIP_WITHOUT_XVFB();
    auto s = makeSession();
    auto* view = s->createView();
    EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultTrue);
    s->open();
    auto& loop = s->runLoop();
    EXPECT_GE(loop.eventHandlerCount(), 1u) << "the editor reads its window's events on the host's loop";
    EXPECT_GE(loop.timerCount(), 1u);
    expectDrawn(*s);

    // removed, then attached again: the same view draws again.
    s->removeOnly();
    EXPECT_EQ(loop.eventHandlerCount(), 0u);
    EXPECT_EQ(s->viewHost().childWindow(), 0u) << "its window went with it";
    s->attach();
    ASSERT_TRUE(s->waitForDrawn());
    expectDrawn(*s);

    // removed, setFrame (nullptr), release: nothing of the editor stays on the loop.
    s->close();
    EXPECT_EQ(loop.eventHandlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.totals().timersRegistered, loop.totals().timersUnregistered);
    EXPECT_EQ(loop.totals().eventHandlersRegistered, loop.totals().eventHandlersUnregistered);
    EXPECT_EQ(loop.referenceCount(), 1u) << "the editor gave back every reference to the frame";

    // And a new editor opens in the same window.
    s->open();
    expectDrawn(*s);
    s->close();
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.referenceCount(), 1u);
}

TEST(EditorHosted, TakesItsZoomFromTheEditorSizeFile) {
    struct Case {
        std::optional<std::string> file;
        double zoom;
    };
    const Case cases[] = {{std::nullopt, 0.65}, {"3.5\n", 2.0}, {"0.1\n", 0.3}, {"1.25 40 60\n", 1.25}, {"abc\n", 0.65}};
    for (const auto& c : cases) {
        const std::string what = c.file ? "file \"" + *c.file + "\"" : "no file";
        // Sizing needs no X server; where there is one, the window and the picture follow.
        std::vector<EditorSession::DisplayMode> modes = {EditorSession::DisplayMode::kNone};
        if (EditorSession::virtualDisplayAvailable()) modes.push_back(EditorSession::DisplayMode::kVirtual);
        for (const auto mode : modes) {
            auto s = makeSession(mode);
            if (c.file) s->writeEditorSizeFile(*c.file);
            s->createView();
            const auto base = s->layout().templateRect();
            ASSERT_TRUE(base.has_value());
            ViewRect size;
            ASSERT_EQ(s->view()->getSize(&size), Steinberg::kResultTrue);
            EXPECT_EQ(size.getWidth(), std::lround(base->width * c.zoom)) << what;
            EXPECT_EQ(size.getHeight(), std::lround(base->height * c.zoom)) << what;
            EXPECT_NEAR(s->zoom(), c.zoom, 1e-3) << what;
            if (!s->hasDisplay()) {
                EXPECT_THROW(s->attach(), HostError);
                continue;
            }
            s->open();
            EXPECT_EQ(s->viewHost().window().width(), size.getWidth()) << what;
            const Image shot = s->screenshot();
            EXPECT_EQ(shot.width(), size.getWidth()) << what;
            EXPECT_EQ(shot.height(), size.getHeight()) << what;
            expectBackgroundAtACorner(*s, shot);
        }
    }
}

TEST_P(EditorHostedUnder, AClickOnStep1ChangesItsParameterThroughTheHost) {
    const auto step = bundleLayout().findControlTag(200);
    ASSERT_TRUE(step) << "the editor has a control tagged 200 (Step 1)";
    auto s = session();
    s->open();
    const double before = s->host().controller()->getParamNormalized(200);
    s->componentHandler().clearLog();
    s->click(step->centre());
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, 200); }, 5000)) << "no endEdit of parameter 200";
    expectOneGesture(*s, 200, before);
    for (const auto& e : s->componentHandler().edits()) EXPECT_EQ(e.id, 200u) << "only Step 1 was edited";
    // The step cycles OFF -> HALF -> FULL -> OFF: the default FULL goes OFF, then HALF.
    ASSERT_EQ(before, 1.0);
    EXPECT_EQ(s->host().controller()->getParamNormalized(200), 0.0);
    s->componentHandler().clearLog();
    s->click(step->centre());
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, 200); }, 5000));
    EXPECT_EQ(s->host().controller()->getParamNormalized(200), 0.5);
}

TEST_P(EditorHostedUnder, ADragOnAKnobChangesItsParameterThroughTheHost) {
    auto s = session();
    const auto bound = boundKnob(*s);
    ASSERT_TRUE(bound) << "a knob is bound to a parameter";
    const auto [knob, id] = *bound;
    s->open();
    const auto elsewhere = anotherWindow(*s);
    const double before = s->host().controller()->getParamNormalized(id);
    s->componentHandler().clearLog();
    // Up and to the right raises a knob, down and to the left lowers it. The focus moving away
    // once the button is down leaves the drag running.
    const EditorPoint from = knob.centre();
    const double d = before < 0.5 ? 40 : -40;
    s->drag(from, {from.x + d, from.y - d}, 12, InputSimulator::kLeft, [&] { s->display().setInputFocus(elsewhere->id()); });
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, id); }, 5000)) << "no endEdit of parameter " << id;
    expectOneGesture(*s, id, before);
}

// The fader follows the pointer's height: the drag ends where a click at its end point puts it.
TEST_P(EditorHostedUnder, ADragOnTheOutputGainFaderEndsWhereItWasDragged) {
    const auto fader = bundleLayout().findCustomView("OutputGainFader");
    ASSERT_TRUE(fader);
    const ParamID outputGain = 159;
    auto s = session();
    s->open();
    const auto elsewhere = anotherWindow(*s);
    const double before = s->host().controller()->getParamNormalized(outputGain);
    s->componentHandler().clearLog();
    const EditorPoint from = fader->centre();
    const EditorPoint to{from.x, fader->top + fader->height * 0.2};
    s->drag(from, to, 12, InputSimulator::kLeft, [&] { s->display().setInputFocus(elsewhere->id()); });
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, outputGain); }, 5000));
    expectOneGesture(*s, outputGain, before);
    const double dragged = s->host().controller()->getParamNormalized(outputGain);
    EXPECT_GT(dragged, before) << "dragged up";
    s->componentHandler().clearLog();
    s->click(to);
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, outputGain); }, 5000));
    EXPECT_DOUBLE_EQ(s->host().controller()->getParamNormalized(outputGain), dragged);
}

// The user lets go and moves no more: the host hears the edit's end at once, not when the pointer
// next moves, whether the release comes while the editor paints, runs a timer or waits.
TEST_P(EditorHostedUnder, AReleaseWithNoMotionAfterItEndsTheEditWithin100Milliseconds) {
    auto s = session();
    const auto bound = boundKnob(*s);
    ASSERT_TRUE(bound);
    const auto [knob, id] = *bound;
    s->open();
    User user(*s);
    const EditorPoint from = knob.centre();
    std::mt19937 random(21);
    std::vector<long> lateness;
    for (int gesture = 0; gesture < 8; ++gesture) {
        s->pump(350); // past the double-click time
        const double before = s->host().controller()->getParamNormalized(id);
        s->componentHandler().clearLog();
        const double d = before < 0.5 ? 30 : -30;
        std::vector<PixelPoint> path;
        for (int i = 0; i <= 6; ++i) path.push_back(s->toPixels({from.x + d * i / 6, from.y - d * i / 6}));
        // The last move and the release come close together, as a hand lets go at the end of a move.
        const int gap = std::uniform_int_distribution<int>(0, 3000)(random);
        Moment released;
        user.act([&, path, gap](InputSimulator& in) {
            in.moveTo(path.front());
            in.press();
            for (size_t i = 1; i < path.size(); ++i) {
                holdOn(8000);
                in.moveTo(path[i]);
            }
            holdOn(gap);
            released.now();
            in.release();
        });
        Clock::time_point ended;
        bool endedAfterRelease = false;
        const bool heard = s->playAndPumpUntil(
            [&] {
                if (!editEnded(*s, id)) return false;
                ended = Clock::now();
                endedAfterRelease = released.seen();
                return true;
            },
            3.0);
        user.wait();
        ASSERT_TRUE(heard) << "gesture " << gesture << ": no endEdit of parameter " << id;
        EXPECT_TRUE(endedAfterRelease) << "gesture " << gesture << ": the edit ended before the release";
        // A release left waiting for motion is not heard at all (nothing moves after it).
        lateness.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(ended - released.at).count());
        expectOneGesture(*s, id, before);
    }
    expectPrompt(lateness, "endEdit after the release");
}

TEST(EditorHosted, PlayingSendsTheProcessorsMessagesWhileTheEditorRuns) {
    SKIP_WITHOUT_XVFB();
    auto s = makeSession();
    s->open();
    const auto messages = s->host().messagesToController();
    const auto timerCalls = s->runLoop().totals().timerCallbacks;
    s->playAndPump(0.5);
    // About 30 messages a second of audio, and the editor's timers ran meanwhile.
    EXPECT_GE(s->host().messagesToController() - messages, 10u);
    EXPECT_GE(s->runLoop().totals().timerCallbacks - timerCalls, 5u);
    EXPECT_EQ(s->host().failedBlocks(), 0u);
    EXPECT_TRUE(s->waitForDrawn());
    s->close();
}

TEST(EditorHosted, PlayingShowsSoundInTheWaveformAndTheMeter) {
    SKIP_WITHOUT_XVFB();
    std::vector<std::pair<std::string, EditorRect>> areas;
    for (const char* name : {"OutputWaveform", "OutputMeter"})
        if (const auto r = bundleLayout().findCustomView(name)) areas.emplace_back(name, *r);
    ASSERT_EQ(areas.size(), 2u) << "the editor has its waveform and its meter";
    auto s = makeSession();
    s->open();
    const Image silent = s->screenshot();
    s->playAndPump(1.5);
    ASSERT_TRUE(s->waitForDrawn());
    const Image playing = s->screenshot();
    for (const auto& [name, r] : areas)
        EXPECT_FALSE(areaOf(silent, r, s->zoom()) == areaOf(playing, r, s->zoom())) << name << " shows the sound";
}

TEST_P(EditorHostedUnder, AWorkspaceKnobDragEditsItsParameterAndHostAutomationMovesItsDrawing) {
    const auto layout = bundleLayout();
    const auto menu = layout.findCustomView("WaveAuto");
    const auto workspace = layout.findCustomView("OutputGateWorkspace");
    ASSERT_TRUE(menu && workspace);
    auto s = session();
    s->open();
    s->click(menu->centre()); // the wave area shows the effects workspace, EXTENDED FX
    s->pumpUntil([] { return false; }, 200);
    // "RIFT FOLD" amount: its knob region from 495 to 547 across, 39 down from the workspace's top.
    const EditorPoint knob{workspace->left + 521, workspace->top + 80};
    const ParamID riftFoldAmount = 187;
    const double before = s->host().controller()->getParamNormalized(riftFoldAmount);
    s->componentHandler().clearLog();
    const auto elsewhere = anotherWindow(*s);
    s->drag(knob, {knob.x, knob.y - 40}, 12, InputSimulator::kLeft, [&] { s->display().setInputFocus(elsewhere->id()); });
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, riftFoldAmount); }, 5000));
    expectOneGesture(*s, riftFoldAmount, before);
    EXPECT_NEAR(s->host().controller()->getParamNormalized(riftFoldAmount), std::min(before + 40.0 / 110.0, 1.0),
                2.0 / 110.0);

    // The host automates the parameter: the knob's picture follows within a few editor ticks.
    const EditorRect knobArea{workspace->left + 495, workspace->top + 39, 52, 60};
    const Image drawn = areaOf(s->screenshot(), knobArea, s->zoom());
    s->host().setParameter(riftFoldAmount, 0.0);
    s->pumpUntil([] { return false; }, 300);
    const Image automated = areaOf(s->screenshot(), knobArea, s->zoom());
    EXPECT_FALSE(drawn == automated) << "the knob's drawing follows host automation";
}

namespace {

// The editor's parameters and their values as the host's controller holds them.
std::map<ParamID, double> controllerValues(EditorSession& s) {
    std::map<ParamID, double> values;
    auto* c = s.host().controller();
    for (const ParamID id : parameterIds(s)) values[id] = c->getParamNormalized(id);
    return values;
}

// The dialogs' panel is centred in the root: 760 wide, 340 high (template coordinates).
EditorPoint dialogConfirmButton(const EditorRect& root) {
    const double w = std::min(std::max(root.width - 70, 420.0), 760.0);
    const double h = std::min(std::max(root.height - 60, 225.0), 340.0);
    const double right = (root.width - w) / 2 + w, bottom = (root.height - h) / 2 + h;
    return {right - 97, bottom - 44}; // "SAVE" / "DELETE": (R - 162, B - 66) to (R - 32, B - 22)
}

} // namespace

TEST(EditorHosted, PresetNextAppliesTheNextFactoryPresetThroughTheHost) {
    SKIP_WITHOUT_XVFB();
    const auto next = bundleLayout().findCustomView("PresetNext");
    ASSERT_TRUE(next);
    auto s = makeSession();
    s->open();
    const auto before = controllerValues(*s);
    s->componentHandler().clearLog();
    s->click(next->centre());
    // Every parameter but the five a preset never touches comes as one complete edit.
    const std::set<ParamID> skipped = {127, 128, 153, 154, 440};
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, 215); }, 5000)) << "the preset reached Step 16";
    std::map<ParamID, int> ends;
    for (const auto& e : s->componentHandler().edits())
        if (e.kind == ComponentHandler::Edit::kEnd) ++ends[e.id];
    EXPECT_EQ(ends.size(), parameterIds(*s).size() - skipped.size());
    for (const ParamID id : skipped) EXPECT_EQ(ends.count(id), 0u) << id;
    int changed = 0;
    for (const auto& [id, value] : controllerValues(*s)) changed += value != before.at(id);
    EXPECT_GE(changed, 10) << "factory preset 1 is another sound than the default";
}

TEST_P(EditorHostedUnder, SaveStepLoadAndDeleteAUserPresetThroughClicksAndTypedText) {
    const auto layout = bundleLayout();
    const auto save = layout.findCustomView("SynthSaveButton");
    const auto remove = layout.findCustomView("SynthDeletePreset");
    const auto previous = layout.findCustomView("PresetPrevious");
    const auto next = layout.findCustomView("PresetNext");
    const auto root = layout.templateRect();
    ASSERT_TRUE(save && remove && previous && next && root);
    auto s = session();
    s->open();
    const ParamID frequency = 100, cutoff = 113;
    s->host().setParameter(frequency, 0.61);
    s->host().setParameter(cutoff, 0.37);
    s->pump(100);

    // SAVE opens the dialog with its name field focused; a typed name and Return save the sound.
    s->click(save->centre());
    s->pump(200);
    s->typeText("My Kick");
    s->input().key(XK_Return);
    const auto folder = s->dataHome() / "TarnwellPlugin" / "Grundmoor";
    const auto file = folder / "My-Kick.thd";
    ASSERT_TRUE(s->pumpUntil([&] { return std::filesystem::exists(file); }, 5000)) << file;

    // Another sound, then back to the user preset by the arrows: the saved sound returns.
    s->host().setParameter(frequency, 0.2);
    s->host().setParameter(cutoff, 0.9);
    s->pump(100);
    s->click(previous->centre());
    s->waitPastDoubleClick();
    s->componentHandler().clearLog();
    s->click(next->centre());
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, frequency) && editEnded(*s, cutoff); }, 5000));
    EXPECT_DOUBLE_EQ(s->host().controller()->getParamNormalized(frequency), 0.61);
    EXPECT_DOUBLE_EQ(s->host().controller()->getParamNormalized(cutoff), 0.37);

    // DELETE asks, its DELETE removes the file and leaves the "Init" sound.
    s->waitPastDoubleClick();
    s->click(remove->centre());
    s->pump(200);
    s->componentHandler().clearLog();
    s->click(dialogConfirmButton(*root));
    ASSERT_TRUE(s->pumpUntil([&] { return !std::filesystem::exists(file); }, 5000)) << "the preset is gone";
    ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, frequency); }, 5000));
    auto* c = s->host().controller();
    Steinberg::Vst::ParameterInfo info{};
    for (Steinberg::int32 i = 0; i < c->getParameterCount(); ++i)
        if (c->getParameterInfo(i, info) == Steinberg::kResultOk && info.id == frequency) break;
    EXPECT_DOUBLE_EQ(c->getParamNormalized(frequency), info.defaultNormalizedValue) << "Init";
    EXPECT_EQ(s->host().failedBlocks(), 0u);
}

// The user types a name into the SAVE dialog and presses Return, holding it a moment as hands do,
// and moves the pointer no more: the preset is written at once, not when something else happens.
TEST_P(EditorHostedUnder, AReturnWithNoMotionAfterItSavesThePresetWithin100Milliseconds) {
    const auto save = bundleLayout().findCustomView("SynthSaveButton");
    ASSERT_TRUE(save);
    auto s = session();
    s->open();
    const auto folder = s->dataHome() / "TarnwellPlugin" / "Grundmoor";
    std::mt19937 random(22);
    std::vector<long> lateness;
    for (int take = 1; take <= 5; ++take) {
        s->click(save->centre());
        s->pump(200);
        const std::string name = "Take " + std::to_string(take);
        const auto file = folder / ("Take-" + std::to_string(take) + ".thd");
        const int gap = std::uniform_int_distribution<int>(0, 3000)(random);
        Moment returned;
        {
            User user(*s);
            user.act([&, name, gap](InputSimulator& in) {
                for (const char c : name) {
                    in.typeText(std::string(1, c));
                    holdOn(12000);
                }
                holdOn(gap);
                returned.now();
                in.keyDown(XK_Return);
                holdOn(300000);
                in.keyUp(XK_Return);
            });
            // The save starts with its hidden file, or is over by the time we look; the file's
            // sync to the disk is the disk's time, not the editor's.
            std::optional<Clock::time_point> started;
            const auto saveStarted = [&] {
                if (std::filesystem::exists(file)) return true;
                std::error_code error;
                for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                    if (entry.path().filename().string().rfind(".preset-", 0) == 0) return true;
                return false;
            };
            const bool saved = s->playAndPumpUntil(
                [&] {
                    if (!started && saveStarted()) started = Clock::now();
                    return std::filesystem::exists(file);
                },
                3.0);
            user.wait();
            ASSERT_TRUE(saved) << file;
            ASSERT_TRUE(returned.seen() && started);
            lateness.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(*started - returned.at).count());
        }
        s->pump(100);
    }
    expectPrompt(lateness, "saving after Return");
    EXPECT_EQ(s->host().failedBlocks(), 0u);
}

namespace {

// VSTGUI's knob: 200 points of mouse travel for the whole range in linear mode, and a 270-degree
// arc from 135 degrees (clockwise from three o'clock) in the circular ones.
constexpr double kKnobLinearRange = 200.0;
constexpr double kKnobStartAngle = 135.0;
constexpr double kKnobRangeAngle = 270.0;
constexpr double kPi = 3.14159265358979323846;

// The angle of a window pixel round an editor point, in degrees clockwise from three o'clock, as
// the editor sees the pixel (X reports whole pixels; the editor divides them by its zoom).
double angleAround(const EditorPoint& centre, const PixelPoint& p, double zoom) {
    return std::atan2(p.y / zoom - centre.y, p.x / zoom - centre.x) * 180.0 / kPi;
}

// The circular value of an angle: its place along the arc, or the nearer end in the gap.
double circularValue(double degrees) {
    const double along = std::fmod(degrees - kKnobStartAngle + 720.0, 360.0);
    if (along <= kKnobRangeAngle) return along / kKnobRangeAngle;
    return along - kKnobRangeAngle < 360.0 - along ? 1.0 : 0.0;
}

std::vector<ComponentHandler::Edit::Kind> editKinds(EditorSession& s, ParamID id) {
    std::vector<ComponentHandler::Edit::Kind> kinds;
    for (const auto& e : editsOf(s, id)) kinds.push_back(e.kind);
    return kinds;
}

bool moduleLoaded() {
    void* handle = dlopen(BundleFixture::modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

} // namespace

// A host that asks the controller for a knob mode before it opens the editor (Ardour asks for
// linear) gets it on every knob; one that asks nothing gets circular knobs, also after a host that
// asked in the same process: the mode is the module's, and the module goes when the host unloads
// it. Under openbox, at a zoom of 1.25.
TEST(EditorHosted, TheKnobsFollowTheKnobModeTheHostAskedFor) {
    SKIP_WITHOUT_XVFB();
    if (!WindowManager::installed()) GTEST_SKIP() << "no openbox";
    struct Case {
        const char* name;
        std::optional<Steinberg::int32> mode; // the host's call, IEditController2's numbers
    };
    const Case cases[] = {{"linear", 2}, {"relative circular", 1}, {"no call", std::nullopt}};
    const double zoom = 1.25;
    ASSERT_FALSE(moduleLoaded());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EditorSession::Options o;
        o.bundle = BundleFixture::bundlePath();
        o.windowManager = WindowManager::kOpenbox;
        o.knobMode = k.mode;
        auto s = std::make_unique<EditorSession>(o);
        s->writeEditorSizeFile("1.25\n");
        const auto bound = boundKnob(*s);
        ASSERT_TRUE(bound);
        const auto [knob, id] = *bound;
        s->open();
        ASSERT_NEAR(s->zoom(), zoom, 1e-3);
        auto* controller = s->host().controller();
        const EditorPoint centre = knob.centre();

        // A click at twelve o'clock, a third of the knob's width above its centre.
        const double before = controller->getParamNormalized(id);
        s->componentHandler().clearLog();
        const PixelPoint top = s->toPixels({centre.x, centre.y - knob.width / 3});
        s->waitPastDoubleClick();
        s->input().click(top);
        ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, id); }, 5000)) << "no endEdit";
        if (!k.mode) {
            EXPECT_NEAR(controller->getParamNormalized(id), circularValue(angleAround(centre, top, zoom)), 1e-4)
                << "circular: the press jumps to the pointer's angle";
            EXPECT_GT(std::fabs(controller->getParamNormalized(id) - before), 0.1);
            continue;
        }
        EXPECT_EQ(controller->getParamNormalized(id), before) << "a press alone leaves the value";
        using Kind = ComponentHandler::Edit::Kind;
        EXPECT_EQ(editKinds(*s, id), (std::vector<Kind>{ComponentHandler::Edit::kBegin, ComponentHandler::Edit::kEnd}));

        // A drag: straight up (or down) in linear mode, a quarter turn round the centre in relative
        // circular mode, towards the middle of the range.
        const double towardsMiddle = before < 0.5 ? 1.0 : -1.0;
        std::vector<PixelPoint> path;
        double expected = before;
        if (*k.mode == 2) {
            const PixelPoint from = s->toPixels(centre);
            const int pixels = 50;
            for (int i = 0; i <= 10; ++i)
                path.push_back({from.x, from.y - static_cast<int>(towardsMiddle) * pixels * i / 10});
            expected = before + towardsMiddle * (pixels / zoom) / kKnobLinearRange;
        } else {
            const double radius = knob.width / 3; // pressed on the knob, at twelve o'clock
            for (int i = 0; i <= 9; ++i) {
                const double a = (-90.0 + towardsMiddle * 10.0 * i) * kPi / 180.0;
                path.push_back(s->toPixels({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}));
            }
            double turned = 0;
            for (size_t i = 1; i < path.size(); ++i)
                turned += std::remainder(
                    angleAround(centre, path[i], zoom) - angleAround(centre, path[i - 1], zoom), 360.0);
            EXPECT_NEAR(turned, towardsMiddle * 90.0, 2.0);
            expected = before + turned / kKnobRangeAngle;
        }
        s->componentHandler().clearLog();
        s->waitPastDoubleClick();
        auto& in = s->input();
        in.moveTo(path.front());
        s->settle();
        in.press();
        s->settle();
        EXPECT_EQ(controller->getParamNormalized(id), before) << "the press of the drag leaves the value";
        for (size_t i = 1; i < path.size(); ++i) {
            in.moveTo(path[i]);
            s->settle();
        }
        in.release();
        ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, id); }, 5000)) << "no endEdit";
        expectOneGesture(*s, id, before);
        EXPECT_NEAR(controller->getParamNormalized(id), expected, 1e-4);
        s.reset();
        EXPECT_FALSE(moduleLoaded()) << "the host unloaded the module, and the mode with it";
    }
}

// The preset menu and the factory sound menu, open, have the keyboard: Escape closes them with
// nothing chosen, Down and Return choose the entry after the current one; either way the keyboard
// focus goes back to the host's window, whose own keys then reach it again.
TEST_P(EditorHostedUnder, AnOpenMenuTakesEscapeDownAndReturnAndGivesTheKeyboardBack) {
    const auto layout = bundleLayout();
    const auto presetMenu = layout.findCustomView("PresetChooser");
    const auto soundMenu = layout.findControlTag(127);
    ASSERT_TRUE(presetMenu && soundMenu);
    const ParamID factorySound = 127, step16 = 215;
    struct Case {
        const char* name;
        EditorRect menu;
        std::vector<unsigned long> keys;
        bool chooses;
    };
    const Case cases[] = {
        {"preset menu, Escape", *presetMenu, {XK_Escape}, false},
        {"preset menu, Down and Return", *presetMenu, {XK_Down, XK_Return}, true},
        {"factory sound menu, Escape", *soundMenu, {XK_Escape}, false},
        {"factory sound menu, Down and Return", *soundMenu, {XK_Down, XK_Return}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto s = session();
        s->open();
        auto& host = s->viewHost().window();
        host.listenToKeys();
        const auto before = controllerValues(*s);
        const Image closed = s->screenshot();
        const unsigned long focusBefore = s->display().inputFocus();

        s->componentHandler().clearLog();
        s->click(k.menu.centre());
        ASSERT_TRUE(s->pumpUntil([&] { return !(s->screenshot() == closed); }, 3000)) << "the pop-up shows";
        EXPECT_EQ(s->display().inputFocus(), s->viewHost().childWindow()) << "the open menu has the keyboard";
        for (const unsigned long key : k.keys) s->input().key(key);
        s->settle();

        if (k.chooses) {
            if (k.menu.left == presetMenu->left) {
                // Factory preset 1, after "Init": every parameter but the five a preset never touches.
                ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, step16); }, 5000)) << "the preset reached Step 16";
                int changed = 0;
                for (const auto& [id, value] : controllerValues(*s)) changed += value != before.at(id);
                EXPECT_GE(changed, 10) << "factory preset 1 is another sound than the default";
                EXPECT_TRUE(editsOf(*s, factorySound).empty());
            } else {
                // The second of five sounds: a quarter of the list parameter's range.
                ASSERT_TRUE(s->pumpUntil([&] { return editEnded(*s, factorySound); }, 5000));
                EXPECT_EQ(s->host().controller()->getParamNormalized(factorySound), 0.25);
            }
            s->pump(200);
            const Image after = s->screenshot();
            EXPECT_FALSE(areaOf(after, k.menu, s->zoom()) == areaOf(closed, k.menu, s->zoom()))
                << "the menu shows the new entry";
        } else {
            EXPECT_TRUE(s->pumpUntil([&] { return s->screenshot() == closed; }, 3000))
                << "the pop-up went and the menu shows what it showed";
            s->pump(200);
            EXPECT_TRUE(s->componentHandler().edits().empty()) << "nothing was edited";
            EXPECT_EQ(controllerValues(*s), before);
        }

        // The keyboard is the host's again: the focus is back where it was (under openbox, which
        // focused the host's window on the click, there), and a key typed now reaches the host.
        const unsigned long focusAfter = s->display().inputFocus();
        EXPECT_NE(focusAfter, s->viewHost().childWindow());
        EXPECT_EQ(focusAfter, s->hasWindowManager() ? host.id() : focusBefore);
        host.heardKeys();
        s->input().key(XK_h);
        s->settle();
        EXPECT_EQ(host.heardKeys(), std::vector<unsigned long>{XK_h}) << "the host hears its keys";
    }
}
