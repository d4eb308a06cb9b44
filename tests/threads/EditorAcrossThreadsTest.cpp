// The editor made and released through the bundle while another thread sets parameters, as a host
// that automates from a thread of its own does: the ones its unbound controls follow (the tempo-sync
// button and mode, the LFO shape buttons) while the editor is only made, and every parameter while
// it is also attached and removed, so that its controls are bound and unbound meanwhile. Run under
// the sanitizer builds: a change notification reaching an editor's follower or binding after it
// went, or read while it is being set up, shows there as a use after free or a data race.
#include "grundmoor/testhost/Environment.h"
#include "grundmoor/testhost/TestHost.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace grundmoor::testhost;
using Steinberg::Vst::ParamID;

namespace {

// Manual Tempo, Sequencer Enabled, Sequence Rate, the LFOs' shapes and their switches.
constexpr ParamID kFollowedIds[] = {154, 440, 111, 163, 167, 171, 172};

// The cycles are shared out over processes of their own, which ctest runs side by side.
constexpr int kShards = 4;
constexpr int kCyclesPerShard = GRUNDMOOR_EDITOR_THREAD_CYCLES / kShards;
// An attached editor builds all its views: far dearer than one only made.
constexpr int kAttachedCyclesPerShard = GRUNDMOOR_EDITOR_THREAD_CYCLES / kShards / 20;

// Sets each of the ids on its own thread, every set a change, until stopped.
class SettingThread {
public:
    SettingThread(Steinberg::Vst::IEditController* controller, std::vector<ParamID> ids)
        : thread_([this, controller, ids = std::move(ids)] {
              double value = 0.0;
              while (!done_.load(std::memory_order_relaxed)) {
                  value = value < 0.5 ? 1.0 : 0.0;
                  for (ParamID id : ids) controller->setParamNormalized(id, value);
                  rounds_.fetch_add(1, std::memory_order_relaxed);
              }
          }) {}
    ~SettingThread() { stop(); }
    uint64_t stop() {
        done_.store(true);
        if (thread_.joinable()) thread_.join();
        return rounds_.load();
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<uint64_t> rounds_{0};
    std::thread thread_;
};

// A host with the bundle set up, its presets in a folder of the test's own.
class EditorAcrossThreads : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        host.setup(44100.0, 512);
        controller = host.controller();
        ASSERT_NE(controller, nullptr);
    }

    TemporaryFolder dataHome{"grundmoor-threads"};
    ScopedEnvironmentVariable home{"XDG_DATA_HOME", dataHome.path().string()};
    TestHost host{GRUNDMOOR_TEST_BUNDLE_DIR};
    Steinberg::Vst::IEditController* controller = nullptr;
};

TEST_P(EditorAcrossThreads, CreateViewAndReleaseWhileAnotherThreadSetsTheFollowedParameters) {
    SettingThread setter(controller, {std::begin(kFollowedIds), std::end(kFollowedIds)});
    int made = 0;
    for (int i = 0; i < kCyclesPerShard; ++i) {
        Steinberg::IPlugView* view = controller->createView(Steinberg::Vst::ViewType::kEditor);
        if (!view) break;
        ++made;
        view->release();
    }
    EXPECT_GT(setter.stop(), 0u) << "the setting thread ran alongside";
    EXPECT_EQ(made, kCyclesPerShard);
}

TEST_P(EditorAcrossThreads, AttachAndRemoveWhileAnotherThreadSetsEveryParameter) {
    std::vector<ParamID> ids;
    for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk) ids.push_back(info.id);
    }
    ASSERT_FALSE(ids.empty());

    SettingThread setter(controller, ids);
    int attached = 0;
    for (int i = 0; i < kAttachedCyclesPerShard; ++i) {
        Steinberg::IPlugView* view = controller->createView(Steinberg::Vst::ViewType::kEditor);
        if (!view) break;
        // Off screen: the controls are bound all the same, and no display is needed.
        if (view->attached(reinterpret_cast<void*>(1), "GrundmoorOffscreen") == Steinberg::kResultTrue) {
            ++attached;
            view->removed();
        }
        view->release();
    }
    EXPECT_GT(setter.stop(), 0u) << "the setting thread ran alongside";
    EXPECT_EQ(attached, kAttachedCyclesPerShard);
}

INSTANTIATE_TEST_SUITE_P(Shards, EditorAcrossThreads, ::testing::Range(0, kShards));

} // namespace
