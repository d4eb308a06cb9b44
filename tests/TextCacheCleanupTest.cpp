// The editors these tests open draw text through cairo and fontconfig, which keep process-wide
// caches; they are emptied once at the end of the test program (as a host would leave them is
// its own affair), so that the sanitizer build's leak checker reports only real leaks.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class TextCacheCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

::testing::Environment* const textCacheCleanup = ::testing::AddGlobalTestEnvironment(new TextCacheCleanup);

} // namespace
