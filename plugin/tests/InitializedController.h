#pragma once

// A controller of the plug-in, initialized for one test and terminated at its end.

#include "ThudderController.h"

#include <gtest/gtest.h>

namespace TarnwellPlugin {

struct InitializedController {
    Steinberg::IPtr<ThudderController> c = Steinberg::owned(new ThudderController);
    InitializedController() { EXPECT_EQ(c->initialize(nullptr), Steinberg::kResultOk); }
    ~InitializedController() { c->terminate(); }
};

} // namespace TarnwellPlugin
