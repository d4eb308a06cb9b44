// The controller counts each change of a parameter's value, whichever thread makes it; its editors
// compare the counts on their timer.
#include "InitializedController.h"

#include <gtest/gtest.h>

#include <thread>

using namespace TarnwellPlugin;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Adds a reader of the controller's change count for one id; an id without a parameter reads 0.
struct Controller : InitializedController {
    uint32_t count(ParamID id) const { return c->parameterChangeCounts().count(id); }
};

TEST(ParameterChangeCounts, EachChangeOfValueCountsOnceAndNothingElseDoes) {
    struct Row {
        const char* what;
        ParamID id;
        double start, set;
        uint32_t counted;
        tresult result;
    };
    // Each row gets a fresh controller, moved to its start value before the count is read, so only
    // the second set can count. The range rows rely on the value staying within 0..1: 1.5 leaves
    // 171 at 1.0, which is no change, while -1.0 moves 163 from 0.5 to 0.0, which is one change.
    const Row rows[] = {
        {"a new value", 154, 0.0, 1.0, 1, kResultTrue},
        {"the same value again", 154, 1.0, 1.0, 0, kResultTrue},
        {"a value above the range, which stays at its top", 171, 1.0, 1.5, 0, kResultTrue},
        {"a value below the range, which moves to its bottom", 163, 0.5, -1.0, 1, kResultTrue},
        {"no parameter with this id", 9999, 0.0, 0.5, 0, kResultFalse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Controller controller;
        controller.c->setParamNormalized(row.id, row.start);
        const uint32_t before = controller.count(row.id);
        EXPECT_EQ(controller.c->setParamNormalized(row.id, row.set), row.result);
        EXPECT_EQ(controller.count(row.id) - before, row.counted);
    }
}

TEST(ParameterChangeCounts, ChangesOnSeveralThreadsAreAllCounted) {
    Controller controller;
    constexpr int kChanges = 5000;
    // Each thread alternates its own parameter between two values: every set is a change.
    auto setter = [&](ParamID id) {
        for (int i = 0; i < kChanges; ++i) controller.c->setParamNormalized(id, i % 2 ? 0.0 : 1.0);
    };
    // Both start at 0.0, so each thread's first set (i = 0, value 1.0) is already a change and all
    // 5000 sets count.
    controller.c->setParamNormalized(163, 0.0);
    controller.c->setParamNormalized(167, 0.0);
    const uint32_t before163 = controller.count(163), before167 = controller.count(167);
    std::thread a(setter, ParamID{163}), b(setter, ParamID{167});
    a.join();
    b.join();
    EXPECT_EQ(controller.count(163) - before163, static_cast<uint32_t>(kChanges));
    EXPECT_EQ(controller.count(167) - before167, static_cast<uint32_t>(kChanges));
    // An id outside the table reads 0 even after other parameters changed.
    EXPECT_EQ(controller.count(9999), 0u);
}

} // namespace
