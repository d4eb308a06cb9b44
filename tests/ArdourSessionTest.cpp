// A session in Ardour, headless: the instrument inserted on a MIDI track, the session saved, and
// reopened by a second Ardour process. Ardour builds its controls from the declared defaults
// without asking the controller for its values, so this is where the two must agree.
#include "ArdourSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Control {
    std::string value;   // as Ardour reads it, %.17g
    std::string label;
};

struct SessionRun {
    int status = 0;
    std::string out;
    std::map<int, Control> controls;
    bool saved = false;
};

// Runs the session script in the given mode and reads what it printed.
SessionRun runSession(const fs::path& lua, const Ardour::Home& home, const fs::path& plugins, const char* mode) {
    const std::string command = home.environment() + " MODE=" + mode + " SESSION_DIR=" +
                                BundleFixture::quoted(home.path / "session") +
                                " SESSION_NAME=kick PLUGIN_ID=95F0FC494EEA41ACB2981AC6A99D8971 PLUGIN_DIR=" +
                                BundleFixture::quoted(plugins) + " " + BundleFixture::quoted(lua) + " " +
                                BundleFixture::quoted(GRUNDMOOR_TEST_ARDOUR_SESSION_SCRIPT) + " 2>&1";
    SessionRun run;
    run.out = BundleFixture::run(command, run.status);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, defaultValue;
        int index = -1;
        Control control;
        if (line == "saved") run.saved = true;
        if (!(words >> word) || word != "control" || !(words >> index >> control.value >> defaultValue)) continue;
        std::getline(words >> std::ws, control.label);
        run.controls[index] = control;
    }
    return run;
}

} // namespace

TEST(ArdourHost, AnUntouchedSessionReopensWithEveryControlAsSaved) {
#ifdef GRUNDMOOR_TEST_SANITIZED
    GTEST_SKIP() << "the bundle is built with sanitizers, which Ardour cannot load";
#endif
    const fs::path scanner = Ardour::findScanner();
    const fs::path lua = Ardour::findLuaSession();
    if (scanner.empty() || lua.empty())
        GTEST_SKIP() << "Ardour is not installed (no /usr/lib/ardour*/ardour*-vst3-scanner and "
                        "/usr/bin/ardour*-lua); apt-get install ardour to run this test";

    // The bundle alone in a plug-in folder, scanned into Ardour's cache as Ardour does on start.
    const Ardour::Home home("session");
    const fs::path plugins = home.path / "vst3";
    const fs::path bundle = plugins / BundleFixture::bundlePath().filename();
    fs::create_directories(bundle);
    fs::copy(BundleFixture::bundlePath(), bundle, fs::copy_options::recursive);
    // Ardour takes a cache entry made in the same second as the module for out of date.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(bundle)) fs::last_write_time(entry.path(), past);
    fs::last_write_time(bundle, past);
    int scanned = 0;
    const std::string scan = Ardour::scan(scanner, home, bundle, scanned);
    ASSERT_EQ(scanned, 0) << scan;

    const SessionRun created = runSession(lua, home, plugins, "create");
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(created.saved) << created.out;
    // 161 parameters less the two Ardour shows no control for: the hidden "Render WAV" and the
    // "Save Current Preset" button, which is not automatable.
    ASSERT_EQ(created.controls.size(), 159u) << created.out;

    // A fresh instance shows the rooms and rates it plays: "Studio", "Cathedral", "1/8", "1x Step".
    const std::map<std::string, std::string> entries = {
        {"Ambience Type", "1"}, {"Long Reverb Space", "2"}, {"Output Gate Rate", "2"}, {"Tail Rhythm Rate", "2"}};
    for (const auto& [index, control] : created.controls) {
        const auto entry = entries.find(control.label);
        if (entry != entries.end()) {
            EXPECT_EQ(control.value, entry->second) << control.label;
        }
    }

    const SessionRun reloaded = runSession(lua, home, plugins, "reload");
    ASSERT_EQ(reloaded.status, 0) << reloaded.out;
    ASSERT_EQ(reloaded.controls.size(), created.controls.size()) << reloaded.out;
    for (const auto& [index, control] : created.controls) {
        const Control& after = reloaded.controls.at(index);
        EXPECT_EQ(after.label, control.label) << index;
        EXPECT_EQ(after.value, control.value) << index << " " << control.label;
    }
}
