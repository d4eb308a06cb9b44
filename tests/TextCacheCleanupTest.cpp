// The editors these tests open draw text through cairo and fontconfig, which keep process-wide
// caches. The test program is the host here and empties them once at its end (the bundle must
// not: a host may use them itself), so that the sanitizer build's leak checker reports only real
// leaks.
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
