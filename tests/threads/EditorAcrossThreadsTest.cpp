// The editor made and released through the bundle while another thread sets the parameters its
// unbound controls follow (the tempo-sync button and mode, the LFO shape buttons), as a host that
// automates from a thread of its own does. Run under the sanitizer builds: an editor's follower
// called after the editor went, or read while it is being set up, shows there as a use after free
// or a data race.
#include "grundmoor/testhost/Environment.h"
#include "grundmoor/testhost/TestHost.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace grundmoor::testhost;
using Steinberg::Vst::ParamID;

namespace {

// Manual Tempo, Sequencer Enabled, Sequence Rate, the LFOs' shapes and their switches.
constexpr ParamID kFollowedIds[] = {154, 440, 111, 163, 167, 171, 172};

// The cycles are shared out over processes of their own, which ctest runs side by side.
constexpr int kShards = 4;
constexpr int kCyclesPerShard = GRUNDMOOR_EDITOR_THREAD_CYCLES / kShards;

class EditorAcrossThreads : public ::testing::TestWithParam<int> {};

TEST_P(EditorAcrossThreads, CreateViewAndReleaseWhileAnotherThreadSetsTheFollowedParameters) {
    TemporaryFolder dataHome("grundmoor-threads");
    ScopedEnvironmentVariable home("XDG_DATA_HOME", dataHome.path().string());
    TestHost host(GRUNDMOOR_TEST_BUNDLE_DIR);
    host.setup(44100.0, 512);
    Steinberg::Vst::IEditController* controller = host.controller();
    ASSERT_NE(controller, nullptr);

    std::atomic<bool> done{false};
    std::atomic<uint64_t> rounds{0};
    std::thread setter([&] {
        double value = 0.0;
        while (!done.load(std::memory_order_relaxed)) {
            value = value < 0.5 ? 1.0 : 0.0; // every set is a change
            for (ParamID id : kFollowedIds) controller->setParamNormalized(id, value);
            rounds.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int made = 0;
    for (int i = 0; i < kCyclesPerShard; ++i) {
        Steinberg::IPlugView* view = controller->createView(Steinberg::Vst::ViewType::kEditor);
        if (!view) break;
        ++made;
        view->release();
    }
    done.store(true);
    setter.join();
    EXPECT_EQ(made, kCyclesPerShard);
    EXPECT_GT(rounds.load(), 0u) << "the setting thread ran alongside";
}

INSTANTIATE_TEST_SUITE_P(Shards, EditorAcrossThreads, ::testing::Range(0, kShards));

} // namespace
