// The editor-size file and the user data folder it lives in.
#include "EditorSizeFile.h"
#include "UserDataFolder.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TarnwellPlugin {
namespace {

namespace fs = std::filesystem;

// A private data home for one test, with XDG_DATA_HOME pointing at it.
class DataHome : public ::testing::Test {
protected:
    // Each test gets its own folder, named from the process id and the test name, so parallel runs
    // and consecutive tests never share files. remove_all first clears anything left behind by an
    // earlier crashed run with the same name.
    void SetUp() override {
        root = fs::temp_directory_path() / ("grundmoor-editor-size-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The overwrite flag 1 replaces any XDG_DATA_HOME inherited from the environment, so the
        // code under test resolves its folder beneath root.
        setenv("XDG_DATA_HOME", root.c_str(), 1);
    }
    void TearDown() override {
        // Unset before deleting, so no later code resolves a data home that no longer exists.
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
    // The path the tests expect the code under test to use: the data home, then
    // TarnwellPlugin/Grundmoor.
    fs::path folder() const { return root / "TarnwellPlugin" / "Grundmoor"; }
    void writeFile(const std::string& text) {
        fs::create_directories(folder());
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before the code under test reads it.
        std::ofstream(folder() / "editor-size.conf") << text;
    }
    std::string readFile() const {
        std::ifstream in(folder() / "editor-size.conf");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path root;
};

// 0.65 is the fallback for a missing, empty or non-numeric file. Read values are clamped to the
// range 0.3 to 2.0, and any numbers after the zoom are ignored.
TEST_F(DataHome, ZoomReadFromTheFileIsClampedAndFallsBack) {
    struct Case {
        const char* content; // nullptr: no file
        double zoom;
    };
    // For example, "3.5" clamps to 2.0, "0.1" clamps to 0.3, and "abc" and "" give 0.65, the same
    // as having no file.
    const Case cases[] = {{nullptr, 0.65}, {"3.5\n", 2.0},     {"0.1\n", 0.3}, {"1.2\n", 1.2},
                          {"abc\n", 0.65}, {"0.8 10 20\n", 0.8}, {"", 0.65}};
    for (const Case& c : cases) {
        // The folder is removed on every round so that a file from the previous case cannot leak
        // into a nullptr case.
        fs::remove_all(folder());
        if (c.content) writeFile(c.content);
        // The streamed text labels which case failed.
        EXPECT_DOUBLE_EQ(readEditorZoom(), c.zoom) << (c.content ? c.content : "(no file)");
    }
}

TEST_F(DataHome, WritesTheClampedZoomWithSeventeenDigitsAndKeepsAnOldPosition) {
    // 2.5 is clamped to 2 before writing, and 0.1 to 0.3, which prints as 0.29999999999999999: the
    // clamped value is written with 17 significant digits, enough to read back the same double.
    writeEditorSizeFile(2.5, false, 0, 0);
    EXPECT_EQ(readFile(), "2\n");
    writeEditorSizeFile(0.1, false, 0, 0);
    EXPECT_EQ(readFile(), "0.29999999999999999\n");

    // "1.2" alone is no position; a file with three numbers keeps its position at the next write.
    writeFile("1.2\n");
    double x = -1, y = -1;
    // A single number holds no position, so the call returns false and leaves x unchanged, as the
    // -1 check shows.
    EXPECT_FALSE(readEditorSizeFile(&x, &y));
    EXPECT_EQ(x, -1);
    writeFile("1 150.5 -20\n");
    ASSERT_TRUE(readEditorSizeFile(&x, &y));
    EXPECT_EQ(x, 150.5);
    EXPECT_EQ(y, -20);
    // With the position flag false, the write keeps the 150.5 -20 already in the file and replaces
    // only the zoom.
    writeEditorSizeFile(0.65, false, 0, 0);
    EXPECT_EQ(readFile(), "0.65000000000000002 150.5 -20\n");
    // With the flag true, the given position 3 4 replaces the stored one.
    writeEditorSizeFile(1.0, true, 3, 4);
    EXPECT_EQ(readFile(), "1 3 4\n");
}

// Under a German locale, printf would format 1.25 as "1,25". Expecting "1.25" shows that both
// writing and reading ignore the process locale. The test is skipped when no such locale exists.
TEST_F(DataHome, ZoomIsWrittenAndReadWithAPointUnderADecimalCommaLocale) {
    TarnwellPlugin::testing::GermanLocale german;
    if (!german.active) GTEST_SKIP() << "no German locale installed";
    writeEditorSizeFile(1.25, true, 10.5, 20);
    EXPECT_EQ(readFile(), "1.25 10.5 20\n");
    EXPECT_EQ(readEditorZoom(), 1.25);
    writeFile("0.8 1.5 2.5\n");
    double x = 0, y = 0;
    ASSERT_TRUE(readEditorSizeFile(&x, &y));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2.5);
    EXPECT_EQ(readEditorZoom(), 0.8);
}

// The expected modes are 0666 with the umask bits removed (022 gives 0644, 077 gives 0600, 002
// gives 0664). The listing checks that only the config file remains, so nothing used while writing
// stays behind.
TEST_F(DataHome, TheFileHasTheModeTheUmaskLeavesAndNoTemporaryStays) {
    const struct {
        mode_t umask;
        fs::perms perms;
    } cases[] = {{022, fs::perms(0644)}, {077, fs::perms(0600)}, {002, fs::perms(0664)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        {
            // The mask applies only inside this block and is restored before the file status is
            // read.
            const testing::ScopedUmask mask(c.umask);
            writeEditorSizeFile(1.0, true, 5, 6); // replaces the last case's file
        }
        EXPECT_EQ(readFile(), "1 5 6\n");
        EXPECT_EQ(fs::status(folder() / "editor-size.conf").permissions() & fs::perms::all, c.perms);
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(folder())) entries.push_back(entry.path().filename());
        EXPECT_EQ(entries, std::vector<std::string>{"editor-size.conf"});
    }
}

// The nested data home under root does not exist yet; the checks show that computing the path
// creates nothing, while createUserDataFolder makes every missing level.
TEST_F(DataHome, FolderFollowsTheDataHomeAndIsCreatedWithItsParents) {
    const fs::path nested = root / "deeper" / "share";
    setenv("XDG_DATA_HOME", nested.c_str(), 1);
    EXPECT_EQ(userDataFolderPath(), (nested / "TarnwellPlugin" / "Grundmoor").string());
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_EQ(createUserDataFolder(), (nested / "TarnwellPlugin" / "Grundmoor").string());
    EXPECT_TRUE(fs::is_directory(nested / "TarnwellPlugin" / "Grundmoor"));
    // The intermediate folder is expected to be rwxr-xr-x.
    EXPECT_EQ(fs::status(nested / "TarnwellPlugin").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);

    // Unset, empty or relative XDG_DATA_HOME: HOME's .local/share.
    const char* home = std::getenv("HOME");
    // HOME is saved so it can be restored at the end; the saved value is empty when HOME was
    // unset.
    const std::string savedHome = home ? home : "";
    setenv("HOME", root.c_str(), 1);
    // An empty or relative XDG_DATA_HOME is treated as unset, as the XDG base directory rules
    // require.
    for (const char* xdg : {"", "relative/path"}) {
        setenv("XDG_DATA_HOME", xdg, 1);
        EXPECT_EQ(userDataFolderPath(), (root / ".local/share/TarnwellPlugin/Grundmoor").string()) << xdg;
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(userDataFolderPath(), (root / ".local/share/TarnwellPlugin/Grundmoor").string());
    // Without HOME the password database names the home; never a shared folder.
    unsetenv("HOME");
    // rfind with position 0 is a prefix test, so this asserts that the path does not start with
    // /tmp.
    EXPECT_NE(userDataFolderPath().rfind("/tmp", 0), 0u);
    // If HOME was originally unset or empty, it is left unset.
    if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
} // namespace TarnwellPlugin
