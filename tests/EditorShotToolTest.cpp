// grundmoor-editor-shot: a picture of the editor through the built bundle, under its own Xvfb.
#include "BundleFixture.h"

#include "grundmoor/testhost/EditorLayout.h"
#include "grundmoor/testhost/Environment.h"
#include "grundmoor/testhost/Screenshot.h"
#include "grundmoor/testhost/VirtualDisplay.h"
#include "grundmoor/testhost/WindowManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace grundmoor::testhost;

namespace {

// The tool's built path comes from a build definition and is quoted so the shell command survives
// spaces in it.
std::string tool() { return BundleFixture::quoted(GRUNDMOOR_EDITOR_SHOT_TOOL); }
// Starts with a space so it can be appended straight after the tool in a command line.
std::string bundleOption() { return " --bundle " + BundleFixture::quoted(BundleFixture::bundlePath()); }

} // namespace

TEST(EditorShotTool, WritesAPictureOfTheWholeEditorAtTheZoom) {
    if (!VirtualDisplay::xvfbInstalled()) GTEST_SKIP() << "no Xvfb";
    // The layout is read from the bundle's own description, so the expected size and background
    // follow the bundle under test; templateRect gives the unzoomed editor size.
    const auto layout = EditorLayout::fromFile(EditorLayout::descriptionOfBundle(BundleFixture::bundlePath()));
    const auto base = layout.templateRect();
    ASSERT_TRUE(base.has_value());
    const TemporaryFolder folder("editor-shot-test");
    const auto& dir = folder.path();

    struct Case {
        const char* options;
        double zoom;
    };
    // Each case pairs the extra options with the zoom the picture must show; the empty options
    // case checks the default zoom of 0.65.
    std::vector<Case> cases = {
        {" --zoom 0.5", 0.5},
        {"", 0.65},
        // Clicks beside the brand lockup (a click on it opens the about box, below).
        {" --zoom 0.4 --play 0.3 --click 10,10 --click 5.5,3 --wait 50", 0.4},
    };
    // The window manager case is added only where openbox can run, so the test still passes on
    // machines without one.
    if (WindowManager::installed()) cases.push_back({" --zoom 0.5 --window-manager openbox --click 10,10", 0.5});
    int n = 0;
    for (const auto& c : cases) {
        // Numbering the files shot0.png, shot1.png and so on keeps one case from reading an older
        // case's picture.
        const auto png = dir / ("shot" + std::to_string(n++) + ".png");
        int status = 0;
        const std::string log =
            BundleFixture::run(tool() + bundleOption() + c.options + " --out " + BundleFixture::quoted(png) + " 2>&1", status);
        ASSERT_EQ(status, 0) << c.options << "\n" << log;
        EXPECT_NE(log.find("Wrote"), std::string::npos) << log;
        const auto image = Image::readPng(png);
        ASSERT_TRUE(image.has_value()) << c.options;
        // The size is the template size scaled and rounded, e.g. a template 1000 wide at the
        // default zoom gives lround(650.0) = 650.
        EXPECT_EQ(image->width(), std::lround(base->width * c.zoom)) << c.options;
        EXPECT_EQ(image->height(), std::lround(base->height * c.zoom)) << c.options;
        // The corner must show the template background, with 0 expected when the layout names
        // none.
        EXPECT_EQ(image->pixel(0, 0), layout.templateBackground().value_or(0)) << c.options;
    }
}

TEST(EditorShotTool, AClickOnTheBrandShowsTheAboutBoxOverTheDimmedEditor) {
    if (!VirtualDisplay::xvfbInstalled()) GTEST_SKIP() << "no Xvfb";
    const auto layout = EditorLayout::fromFile(EditorLayout::descriptionOfBundle(BundleFixture::bundlePath()));
    const auto base = layout.templateRect();
    ASSERT_TRUE(base.has_value());
    const TemporaryFolder folder("editor-shot-about");
    const auto png = folder.path() / "about.png";
    int status = 0;
    // The brand lockup sits at the header's left (its top left corner at 20,14 of the template).
    const std::string log = BundleFixture::run(
        tool() + bundleOption() + " --zoom 0.5 --click 100,40 --wait 100 --out " + BundleFixture::quoted(png) + " 2>&1",
        status);
    ASSERT_EQ(status, 0) << log;
    const auto image = Image::readPng(png);
    ASSERT_TRUE(image.has_value());
    // The backdrop darkens the corner; the panel's middle, below the text and above the buttons,
    // is the panel colour (10, 18, 22).
    EXPECT_NE(image->pixel(0, 0), layout.templateBackground().value_or(0));
    const double zoom = 0.5;
    // The middle of the zoomed picture lands inside the about panel, between its text and its
    // buttons.
    const int x = static_cast<int>(std::lround(base->width / 2 * zoom));
    const int y = static_cast<int>(std::lround(base->height / 2 * zoom));
    // Pixels are compared as packed 0xRRGGBB values, so (10, 18, 22) becomes 655360 + 4608 + 22 =
    // 659990.
    EXPECT_EQ(image->pixel(x, y), (10u << 16) | (18u << 8) | 22u);
}

TEST(EditorShotTool, AStepPlayShowsTheSoundInThePictureTheSameEachTime) {
    if (!VirtualDisplay::xvfbInstalled()) GTEST_SKIP() << "no Xvfb";
    const TemporaryFolder folder("editor-shot-steps");
    auto shot = [&](const std::string& name, const std::string& options) {
        const auto png = folder.path() / name;
        int status = 0;
        const std::string log = BundleFixture::run(
            tool() + bundleOption() + " --zoom 0.5" + options + " --out " + BundleFixture::quoted(png) + " 2>&1", status);
        EXPECT_EQ(status, 0) << options << "\n" << log;
        return Image::readPng(png);
    };
    // The idle shot is the baseline: without a step play nothing sounds, so waveform and meters
    // stay at rest.
    const auto idle = shot("idle.png", "");
    const auto first = shot("first.png", " --step-play 0.6");
    const auto second = shot("second.png", " --step-play 0.6");
    ASSERT_TRUE(idle && first && second);
    // The waveform and the meters show the kicks; the timing of the run does not change a pixel.
    EXPECT_NE(*first, *idle);
    // Two separate runs with the same step play must give identical pictures, showing the result
    // does not depend on wall-clock timing.
    EXPECT_TRUE(*first == *second);
}

TEST(EditorShotTool, RefusesBadUsage) {
    // Each entry is a malformed or incomplete option: a zero or non-numeric zoom, a click with one
    // or three coordinates, a negative wait, an option missing its value, or an unknown option.
    const char* usage[] = {"",          " --zoom 0", " --zoom x", " --click 5",       " --click 1,2,3",
                           " --wait -1", " --play",  " --frobnicate 1", " --out", " --window-manager",
                           " --step-play", " --step-play -1"};
    for (const char* options : usage) {
        int status = 0;
        // The empty case leaves out even the bundle, so calling the tool with no arguments counts
        // as bad usage too.
        const std::string bundle = std::string(options).empty() ? "" : bundleOption();
        BundleFixture::run(tool() + bundle + options + " 2>&1", status);
        // Bad usage must end with exit code 2, which WEXITSTATUS takes out of the wait status the
        // shell run reports.
        EXPECT_EQ(WEXITSTATUS(status), 2) << "'" << options << "'";
    }
    int status = 0;
    BundleFixture::run(tool() + " --help", status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A well-formed command whose bundle does not exist is a runtime failure, so it must exit 1
    // rather than 2.
    BundleFixture::run(tool() + " --bundle /nonexistent.vst3 --out /tmp/unused-editor-shot.png 2>&1", status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
