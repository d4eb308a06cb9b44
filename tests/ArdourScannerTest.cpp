/*
 * Runs the installed Ardour VST 3 scanner in a separate process, using a temporary home directory,
 * on the built bundle. The test expects a zero exit status, and the verbose output must name the
 * instrument with its class ID, vendor, category, version, SDK version, two outputs and one MIDI
 * input. It is skipped in sanitized builds and where no scanner is found.
 */
#include "ArdourSupport.h"

#include <gtest/gtest.h>

// Ardour's own scanner loads the module in a separate process, as Ardour does before listing it.
TEST(ArdourHost, ScannerFindsTheInstrumentWithItsClassId) {
#ifdef GRUNDMOOR_TEST_SANITIZED
    GTEST_SKIP() << "the bundle is built with sanitizers, which Ardour's scanner cannot load";
#endif
    // findScanner returns an empty path when no scanner is found under /usr/lib, and that empty
    // path is what triggers the skip below.
    const auto scanner = Ardour::findScanner();
    if (scanner.empty())
        GTEST_SKIP() << "Ardour is not installed (no /usr/lib/ardour*/ardour*-vst3-scanner); "
                        "apt-get install ardour to run this test";
    int status = 0;
    // The scanner's exit status comes back through status, and its combined stdout and stderr come
    // back as the result, which every failed check prints.
    const std::string out = Ardour::scan(scanner, Ardour::Home("scan"), BundleFixture::bundlePath(), status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Found Plugin: Grundmoor Rumble Kick"), std::string::npos) << out;
    EXPECT_NE(out.find("uid=\"95F0FC494EEA41ACB2981AC6A99D8971\""), std::string::npos) << out;
    EXPECT_NE(out.find("name=\"Grundmoor Rumble Kick\""), std::string::npos) << out;
    EXPECT_NE(out.find("vendor=\"Tarnwell\""), std::string::npos) << out;
    EXPECT_NE(out.find("category=\"Instrument\""), std::string::npos) << out;
    EXPECT_NE(out.find("version=\"1.0.3\""), std::string::npos) << out;
    EXPECT_NE(out.find("sdk-version=\"VST 3.8.0\""), std::string::npos) << out;
    EXPECT_NE(out.find("n_outputs=\"2\""), std::string::npos) << out;
    EXPECT_NE(out.find("n_midi_inputs=\"1\""), std::string::npos) << out;
}
