// A host that closes the plug-in's window may only hide it (Ardour unmaps its top-level and keeps
// the editor attached). Through the bundle under Xvfb, with and without a window manager: while the
// host's window is unmapped and the pattern plays, the editor sends no picture; once it is mapped
// again, its first picture shows the present trace, as a full repaint of that moment does.
#include "BundleFixture.h"

#include "grundmoor/testhost/EditorSession.h"
#include "grundmoor/testhost/UploadCounter.h"

#include <gtest/gtest.h>

// After gtest: Xlib's None macro would break its headers.
#include <X11/Xlib.h>

#include <cmath>
#include <memory>
#include <string>

using namespace grundmoor::testhost;

namespace {

Image areaOf(const Image& picture, const EditorRect& r, double zoom) {
    return picture.crop(static_cast<int>(std::floor(r.left * zoom)), static_cast<int>(std::floor(r.top * zoom)),
                        static_cast<int>(std::ceil(r.width * zoom)), static_cast<int>(std::ceil(r.height * zoom)));
}

class EditorHiddenByTheHost : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!EditorSession::virtualDisplayAvailable()) GTEST_SKIP() << "no Xvfb";
        if (GetParam() == "openbox" && !WindowManager::installed()) GTEST_SKIP() << "no openbox";
        ASSERT_TRUE(UploadCounter::hooksInstalled());
    }
    std::unique_ptr<EditorSession> session() {
        EditorSession::Options o;
        o.bundle = BundleFixture::bundlePath();
        if (GetParam() == "openbox") o.windowManager = WindowManager::kOpenbox;
        return std::make_unique<EditorSession>(o);
    }
};

INSTANTIATE_TEST_SUITE_P(WindowManagers, EditorHiddenByTheHost, ::testing::Values("none", "openbox"),
                         [](const auto& info) { return info.param; });

TEST_P(EditorHiddenByTheHost, SendsNoPictureWhilePlayingHiddenAndShowsThePresentTraceFirstWhenShownAgain) {
    const auto waveform = EditorLayout::fromFile(EditorLayout::descriptionOfBundle(BundleFixture::bundlePath()))
                              .findCustomView("OutputWaveform");
    ASSERT_TRUE(waveform.has_value());
    auto s = session();
    s->open();
    XDisplay* dpy = s->display().display();
    const unsigned long host = s->viewHost().window().id();
    const unsigned long editor = s->viewHost().childWindow();
    ASSERT_NE(editor, 0u);

    UploadCounter::reset();
    s->playAndPump(1.0);
    EXPECT_GT(UploadCounter::count(editor), 10u) << "the shown editor paints the sound as it plays";
    ASSERT_TRUE(s->waitForDrawn());
    const Image beforeHiding = areaOf(s->screenshot(), *waveform, s->zoom());

    // Closed in the host: its top-level unmapped, the editor neither removed nor told.
    XUnmapWindow(dpy, host);
    XSync(dpy, False);
    s->pump(300); // what was on its way before the unmap reached the editor
    UploadCounter::reset();
    s->playAndPump(1.3); // not a whole number of beats: the trace moves on
    s->pump(200);        // the last snapshots read
    EXPECT_EQ(UploadCounter::count(editor), 0u) << "nothing is sent while the host's window is unmapped";

    // Opened again: the first picture sent is the whole editor as it is now.
    UploadCounter::captureNext(editor);
    ASSERT_TRUE(mapAndWait(dpy, host));
    ASSERT_TRUE(s->pumpUntil([] { return UploadCounter::captured().has_value(); }, 5000));
    const auto first = UploadCounter::captured();
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->y, 0);
    EXPECT_EQ(first->width, first->picture.width()) << "the whole window at once";
    EXPECT_EQ(first->height, first->picture.height());
    const Image shownFirst = areaOf(first->picture, *waveform, s->zoom());
    EXPECT_FALSE(shownFirst == beforeHiding) << "the trace played while hidden shows at once";

    // A full repaint of the same moment (the server asks for the whole window again).
    s->pump(200);
    const auto uploads = UploadCounter::count(editor);
    XClearArea(dpy, editor, 0, 0, 0, 0, True);
    XSync(dpy, False);
    ASSERT_TRUE(s->pumpUntil([&] { return UploadCounter::count(editor) > uploads; }, 5000));
    ASSERT_TRUE(s->waitForDrawn());
    const Image repainted = s->screenshot();
    EXPECT_TRUE(areaOf(repainted, *waveform, s->zoom()) == shownFirst) << "the first picture is the present one";
    EXPECT_TRUE(repainted == first->picture) << "and so is the rest of the editor";
    s->close();
}

} // namespace
