// The editor's preset operations: the menu, saving, loading, deleting and factory presets, as the
// controller and the host see them and as they leave the user preset folder.

#include "EditorTestSupport.h"
#include "PresetTestSupport.h"

#include "FactoryPresets.h"
#include "ProcessorState.h"
#include "PluginOverlayView.h"
#include "views/HeaderArrowButton.h"
#include "UserPresetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <map>
#include <regex>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TarnwellPlugin::testing {
namespace {

namespace fs = std::filesystem;
using namespace Steinberg::Vst;

// Opens the editor before each test and requires a preset menu. The helpers work on the user
// preset folder under the fixture's data home.
class PresetOperations : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // A fatal assertion in SetUp stops the test before its body runs.
        ASSERT_TRUE(open());
        ASSERT_NE(editor->presetMenu, nullptr);
    }
    // The same layout as the editor-size tests: the data home, then TarnwellPlugin/Grundmoor.
    fs::path folder() const { return dataHome.path / "TarnwellPlugin" / "Grundmoor"; }
    std::string at(const std::string& name) const { return (folder() / name).string(); }
    // Leaves the folder existing and empty, so each case sees only the files it writes itself.
    void clearFolder() {
        fs::remove_all(folder());
        fs::create_directories(folder());
    }
    std::vector<std::string> menuTitles() const {
        std::vector<std::string> titles;
        for (int32_t i = 0; i < editor->presetMenu->getNbEntries(); ++i)
            titles.push_back(editor->presetMenu->getEntry(i)->getTitle());
        return titles;
    }
    // The ids of a log made only of complete edits, in order; a failure for anything else.
    static std::vector<ParamID> editedIds(const CallLog& log) {
        // Every edit takes four log entries: begin, set, perform and end for one id. A length that
        // is not a multiple of four fails, and the loop bound i + 3 < size skips a trailing
        // partial group.
        std::vector<ParamID> ids;
        EXPECT_EQ(log.size() % 4, 0u);
        for (size_t i = 0; i + 3 < log.size(); i += 4) {
            std::istringstream begin(log[i]);
            std::string word;
            ParamID id = 0;
            // The id is read from the "begin <id>" entry. The set and perform entries are only
            // prefix-checked for that id; their values are not compared here.
            begin >> word >> id;
            EXPECT_EQ(word, "begin") << log[i];
            EXPECT_EQ(log[i + 1].rfind("set " + std::to_string(id) + " ", 0), 0u) << log[i + 1];
            EXPECT_EQ(log[i + 2].rfind("perform " + std::to_string(id) + " ", 0), 0u) << log[i + 2];
            EXPECT_EQ(log[i + 3], "end " + std::to_string(id));
            ids.push_back(id);
        }
        return ids;
    }
    // The controller's ids in parameter order, without the five a preset never holds.
    std::vector<ParamID> presetIds() const {
        // Walking by index keeps the controller's parameter order, which is the order the saved
        // lines and load edits are compared against.
        std::vector<ParamID> ids;
        for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == Steinberg::kResultOk && !isPresetSkipId(info.id))
                ids.push_back(info.id);
        }
        return ids;
    }
    // A dialog is open with this title and body.
    void expectMessage(const std::string& title, const std::string& body) const {
        // A fatal assertion in a helper returns only from the helper; the test itself keeps
        // running.
        ASSERT_NE(editor->overlayView, nullptr) << title;
        EXPECT_EQ(editor->overlayView->getTitle(), title);
        EXPECT_EQ(editor->overlayView->getBody(), body);
    }
    // The calls of loading a folder's only preset, "t.thd", with this text.
    CallLog loadOnly(const std::string& text) {
        // After clearing and rescanning, "t.thd" is the only user preset, so it has index 0.
        clearFolder();
        writeText(at("t.thd"), text);
        editor->rescanUserPresets();
        return logOf([&] { editor->loadUserPreset(0); });
    }
    int32_t userIndexOf(const std::string& name) const {
        // Returns -1 when the file is not among the listed user presets.
        for (size_t k = 0; k < editor->userPresetPaths.size(); ++k)
            if (editor->userPresetPaths[k] == at(name)) return static_cast<int32_t>(k);
        return -1;
    }
};

TEST_F(PresetOperations, MenuListsFactoryPresetsThenUserFilesSorted) {
    // Entries 0 to 57 are factory presets, and the menu maximum is the last index.
    ASSERT_EQ(editor->presetMenu->getNbEntries(), 58);
    EXPECT_EQ(editor->presetMenu->getMax(), 57.0f);
    clearFolder();
    // Only the three .thd regular files "A", "a" and "b" are listed: "x.txt", the directory
    // "x.thd" and "-.thd" are left out.
    for (const char* name : {"b.thd", "A.thd", "a.thd", "x.txt", "-.thd"}) writeText(at(name), "100 0.5\n");
    fs::create_directory(folder() / "x.thd");
    editor->presetMenu->setCurrent(5, false);
    // The rescan resets the current entry from 5 back to 0.
    editor->rescanUserPresets();
    const std::vector<std::string> titles = menuTitles();
    ASSERT_EQ(titles.size(), 61u);
    EXPECT_EQ(titles[0], "Init");
    EXPECT_EQ(titles[57], "Prismatic Depth");
    // User titles drop the extension and sort by byte value, so "A" comes before "a". No separator
    // sits between factory and user entries.
    EXPECT_EQ(std::vector<std::string>(titles.begin() + 58, titles.end()), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(editor->userPresetPaths, (std::vector<std::string>{at("A.thd"), at("a.thd"), at("b.thd")}));
    EXPECT_EQ(editor->presetMenu->getMax(), 60.0f);
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 0);
    for (int32_t i = 0; i < editor->presetMenu->getNbEntries(); ++i) EXPECT_FALSE(editor->presetMenu->getEntry(i)->isSeparator());
}

TEST_F(PresetOperations, PickingOrSteppingToAnEntryAppliesThatEntry) {
    clearFolder();
    writeText(at("a.thd"), "101 0.3");
    writeText(at("b.thd"), "101 0.6");
    editor->rescanUserPresets();
    // Entry 59 is user index 1, b.thd, which sets kVolume to 0.6.
    editor->presetMenu->selectEntry(59);
    EXPECT_EQ(controller->getParamNormalized(kVolume), 0.6);
    editor->presetMenu->setCurrent(57, false);
    // Stepping from 57, the last factory entry, goes to 58, the first user file a.thd.
    click(editor->presetNextButton.get());
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 58);
    EXPECT_EQ(controller->getParamNormalized(kVolume), 0.3);
    click(editor->presetNextButton.get());
    click(editor->presetNextButton.get()); // past the last entry: back to Init
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 0);
    // 0.8 is Init's volume, applied when stepping wraps around to entry 0.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kVolume), 0.8);
}

TEST_F(PresetOperations, ASavedDefaultSoundHasOneLinePerPresetParameter) {
    editor->writeUserPreset("Default");
    std::istringstream file(contentOf(at("Default.thd")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    // One line per preset id, each written as the id and its normalised value with %.17g.
    ASSERT_EQ(lines.size(), 156u);
    EXPECT_EQ(lines.front(), "100 0.22222222222222221"); // Frequency 60 Hz of 20-200 Hz: 40/180
    const std::vector<ParamID> ids = presetIds();
    ASSERT_EQ(ids.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%u %.17g", ids[i], controller->getParamNormalized(ids[i]));
        EXPECT_EQ(lines[i], expected);
    }
    EXPECT_EQ(lines.back().substr(0, 4), "215 ");
    // After saving, the menu points at the new file: 58 factory entries plus its index among the
    // user files.
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 58 + userIndexOf("Default.thd"));
    EXPECT_EQ(editor->presetMenu->getCurrent()->getTitle(), "Default");
}

// Spaces and "!" become "-". A name already taken gets _2, _3 and so on, and an existing Bass_2
// does not block Bass. A name that is empty, or reduces to "-" alone, gets the timestamped default
// that matches the regex.
TEST_F(PresetOperations, SavedNamesAreSanitisedAndNeverTakeAnExistingName) {
    const std::regex defaultFile("GRUNDMOOR-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.thd");
    const struct {
        std::vector<std::string> present;
        std::vector<std::string> saved; // one save each
        std::vector<std::string> written; // empty: the default name
    } cases[] = {
        {{}, {"My Kick!"}, {"My-Kick-.thd"}},
        {{}, {"Bass", "Bass", "Bass"}, {"Bass.thd", "Bass_2.thd", "Bass_3.thd"}},
        {{"Bass_2.thd"}, {"Bass"}, {"Bass.thd"}},
        {{"Bass_2.thd"}, {"Bass_2"}, {"Bass_2_2.thd"}},
        {{}, {""}, {""}},
        {{}, {"!"}, {""}},
        {{}, {"-"}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.front());
        clearFolder();
        // These "keep" files are checked at the end to confirm no save overwrote them.
        for (const std::string& name : c.present) writeText(at(name), "keep");
        for (size_t i = 0; i < c.saved.size(); ++i) {
            // Comparing the listings from before and after each save finds the single new file.
            const std::set<std::string> before = entriesOf(folder());
            editor->writeUserPreset(c.saved[i]);
            std::set<std::string> added;
            for (const std::string& name : entriesOf(folder()))
                if (!before.count(name)) added.insert(name);
            ASSERT_EQ(added.size(), 1u);
            const std::string& name = *added.begin();
            if (c.written[i].empty())
                EXPECT_TRUE(std::regex_match(name, defaultFile)) << name;
            else
                EXPECT_EQ(name, c.written[i]);
            EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 58 + userIndexOf(name));
            EXPECT_EQ(editor->overlayView, nullptr);
        }
        for (const std::string& name : c.present) EXPECT_EQ(contentOf(at(name)), "keep");
    }
}

// A dangling link still takes the name Bass, so the save goes to Bass_2.thd. The link target never
// appears, so the write did not go through the link.
TEST_F(PresetOperations, ADanglingLinkTakesItsNameAndIsNotFollowed) {
    clearFolder();
    fs::create_symlink(folder() / "elsewhere.thd", folder() / "Bass.thd");
    editor->writeUserPreset("Bass");
    EXPECT_TRUE(fs::is_regular_file(folder() / "Bass_2.thd"));
    EXPECT_FALSE(fs::exists(folder() / "elsewhere.thd"));
    EXPECT_TRUE(fs::is_symlink(folder() / "Bass.thd"));
}

TEST_F(PresetOperations, ConfirmingTheSaveDialogSavesUnderTheTypedName) {
    clearFolder();
    // Without an open dialog this does nothing and writes no file.
    editor->confirmSavePreset(); // no dialog open: nothing
    EXPECT_TRUE(entriesOf(folder()).empty());
    editor->showSavePresetOverlay();
    ASSERT_NE(editor->overlayNameField, nullptr);
    editor->overlayNameField->setText("Deep One");
    // The typed name is sanitised to "Deep-One", and the dialog and its field are both released.
    editor->confirmSavePreset();
    EXPECT_EQ(editor->overlayView, nullptr);
    EXPECT_EQ(editor->overlayNameField, nullptr);
    EXPECT_EQ(entriesOf(folder()), std::set<std::string>{"Deep-One.thd"});
    EXPECT_EQ(editor->presetMenu->getCurrent()->getTitle(), "Deep-One");
}

// Each value is set, then read back from the controller, so the comparison uses what the
// controller stores. After every value is reset to 0, the load must edit each id once, in
// parameter order, and restore it exactly.
TEST_F(PresetOperations, SavingAndLoadingRoundTripEveryValue) {
    const std::vector<ParamID> ids = presetIds();
    std::map<ParamID, double> saved;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Values off any list grid; "Wave Layer Waveform" on the 24-entry grid, which loads unchanged.
        double v = ids[i] == kWaveLayerWaveform ? 5.0 / 23.0 : std::fmod(0.1 + 0.6180339887498949 * i, 1.0);
        controller->setParamNormalized(ids[i], v);
        saved[ids[i]] = controller->getParamNormalized(ids[i]);
    }
    editor->writeUserPreset("Round");
    for (ParamID id : ids) controller->setParamNormalized(id, 0.0);
    const CallLog log = logOf([&] { editor->loadUserPreset(userIndexOf("Round.thd")); });
    EXPECT_EQ(editedIds(log), ids);
    for (ParamID id : ids) EXPECT_EQ(controller->getParamNormalized(id), saved[id]) << id;
}

TEST_F(PresetOperations, SavingAndLoadingIgnoreADecimalCommaLocale) {
    controller->setParamNormalized(kVolume, 0.3);
    {
        GermanLocale german;
        if (!german.active) GTEST_SKIP() << "no German locale installed (setup.sh installs locales-all)";
        editor->writeUserPreset("Comma");
        // The surrounding newlines show that the volume line is not first, and that the value is
        // written with a point, not a comma, under the German locale.
        EXPECT_NE(contentOf(at("Comma.thd")).find("\n101 0.29999999999999999\n"), std::string::npos);
        controller->setParamNormalized(kVolume, 0.9);
        editor->loadUserPreset(userIndexOf("Comma.thd"));
        EXPECT_EQ(controller->getParamNormalized(kVolume), 0.3);
    }
}

// Ids outside the preset set, or unknown ones such as 999, are skipped. nan and inf are rejected.
// 1.5 and -0.5 are clamped to 1 and 0. The line with id 179 gives the kWaveLayerWaveform edit,
// with 3/7 becoming 3/23: entry 3 of an 8-entry grid mapped to entry 3 of the 24-entry one.
TEST_F(PresetOperations, LoadingSetsOnlySoundParametersWithSaneValues) {
    clearFolder();
    const struct {
        ParamID id;
        double before;
    } untouched[] = {{kManualTempo, 0.0}, {kSequencerEnabled, 1.0}, {kFactorySound, 0.25}, {kRenderWAV, 0.0},
                     {kSaveCurrentPreset, 0.0}, {kVolume, 0.4}, {kFrequency, 0.6}};
    for (const auto& u : untouched) controller->setParamNormalized(u.id, u.before);
    writeText(at("Mixed.thd"), "154 1\n440 0\n127 1\n128 1\n153 1\n999 0.5\n101 nan\n100 inf\n"
                               "179 0.42857142857142855\n102 1.5\n103 -0.5\n104 0.25\n");
    editor->rescanUserPresets();
    const CallLog log = logOf([&] { editor->loadUserPreset(0); });
    EXPECT_EQ(editedIds(log), (std::vector<ParamID>{kWaveLayerWaveform, 102, 103, 104}));
    // The host hears the clamped values too, not only the controller.
    for (const auto& [id, value] : {std::pair<ParamID, double>{102, 1.0}, {103, 0.0}, {104, 0.25}})
        EXPECT_NE(std::find(log.begin(), log.end(), callText("perform", id, &value)), log.end()) << id;
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kWaveLayerWaveform), 3.0 / 23.0); // entry 3 of the old 8
    EXPECT_EQ(controller->getParamNormalized(102), 1.0);
    EXPECT_EQ(controller->getParamNormalized(103), 0.0);
    EXPECT_EQ(controller->getParamNormalized(104), 0.25);
    for (const auto& u : untouched) EXPECT_EQ(controller->getParamNormalized(u.id), u.before) << u.id;
}

// Ids and values are read as token pairs, and the first bad token ends the load while keeping
// earlier pairs. A missing value, a trailing partial token or "0,3" stops it too. An empty file
// applies nothing, and no case opens a dialog.
TEST_F(PresetOperations, LoadingStopsAtTheFirstBadTokenKeepingWhatCameBefore) {
    const struct {
        const char* text;
        std::vector<ParamID> applied;
    } cases[] = {
        {"101 0.3 abc 0.4 102 0.5", {101}},
        {"101 0.3 102 abc 103 0.5", {101}},
        {"101 0.3 102", {101}},
        {"101 0.3\n102 0.4\n10", {101, 102}},
        {"", {}},
        {"101 0,3 102 0.4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CallLog log = loadOnly(c.text);
        EXPECT_EQ(editedIds(log), c.applied);
        EXPECT_EQ(editor->overlayView, nullptr);
    }
}

TEST_F(PresetOperations, LoadingOutsideTheListDoesNothing) {
    clearFolder();
    writeText(at("a.thd"), "101 0.3");
    editor->rescanUserPresets();
    // -1, 1 (just past the single file) and 100 each produce no calls.
    for (int32_t index : {-1, 1, 100}) EXPECT_EQ(logOf([&] { editor->loadUserPreset(index); }), CallLog{}) << index;
}

// Init edits every preset id. kManualTempo, kSequencerEnabled and kFactorySound, which are not
// preset ids, keep the values set here.
TEST_F(PresetOperations, FactoryInitResetsEverythingButTheTempoSourceAndTheActions) {
    controller->setParamNormalized(kManualTempo, 1.0);
    controller->setParamNormalized(kSequencerEnabled, 0.0);
    controller->setParamNormalized(kFactorySound, 0.5);
    for (ParamID id : {kFrequency, kFilterCutoff, kStep2, kDelayMix}) controller->setParamNormalized(id, 0.37);
    const CallLog log = logOf([&] { editor->applyFactoryPreset(0); });
    const std::vector<ParamID> ids = presetIds();
    EXPECT_EQ(editedIds(log), ids);
    // Init's effective values include the defaults for ids it does not name, such as kStep2
    // dropping from 0.37 to 0.
    const PresetValues expected = effectivePresetValues(*findFactoryPreset(0));
    for (const PresetParameterValue& v : expected) EXPECT_DOUBLE_EQ(controller->getParamNormalized(v.id), v.value) << v.id;
    // Init's own values and the defaults it does not name.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kFrequency), 40.0 / 180.0);
    EXPECT_EQ(controller->getParamNormalized(kFilterCutoff), 1.0); // 18000 Hz, the factory presets' value
    EXPECT_EQ(controller->getParamNormalized(kStep1), 1.0);
    EXPECT_EQ(controller->getParamNormalized(kStep2), 0.0);
    EXPECT_EQ(controller->getParamNormalized(kManualTempo), 1.0);
    EXPECT_EQ(controller->getParamNormalized(kSequencerEnabled), 0.0);
    EXPECT_EQ(controller->getParamNormalized(kFactorySound), 0.5);
}

// Factory waveform values are stored on the old list and go through migrateWaveLayerWaveformValue
// when applied. The fatal assertion stops at the first mismatch instead of reporting every preset.
TEST_F(PresetOperations, EveryFactoryPresetSetsItsValuesWithTheWaveformOnTheCurrentList) {
    for (int32_t index = 0; index < factoryPresetCount; ++index) {
        editor->applyFactoryPreset(index);
        for (const PresetParameterValue& v : effectivePresetValues(*findFactoryPreset(index))) {
            const double expected = v.id == kWaveLayerWaveform ? migrateWaveLayerWaveformValue(v.value) : v.value;
            ASSERT_DOUBLE_EQ(controller->getParamNormalized(v.id), expected) << index << ' ' << v.id;
        }
    }
}

TEST_F(PresetOperations, FactoryIndicesOutsideTheTableDoNothing) {
    // 58 is one past the last factory index.
    for (int32_t index : {-1, 58, 1000}) EXPECT_EQ(logOf([&] { editor->applyFactoryPreset(index); }), CallLog{}) << index;
}

// Deleting the current file b.thd shrinks the menu to 59 entries, clears pendingDeletePath and
// returns to entry 0. Init is applied too, so volume moves from 0.1 to 0.8.
TEST_F(PresetOperations, DeletingRemovesThePresetAndReturnsToInit) {
    clearFolder();
    writeText(at("a.thd"), "101 0.3");
    writeText(at("b.thd"), "101 0.3");
    editor->rescanUserPresets();
    editor->presetMenu->setCurrent(59, false);
    controller->setParamNormalized(kVolume, 0.1);
    editor->pendingDeletePath = at("b.thd");
    editor->deletePendingUserPreset();
    EXPECT_TRUE(editor->pendingDeletePath.empty());
    EXPECT_EQ(entriesOf(folder()), std::set<std::string>{"a.thd"});
    EXPECT_EQ(editor->userPresetPaths, std::vector<std::string>{at("a.thd")});
    EXPECT_EQ(editor->presetMenu->getNbEntries(), 59);
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 0);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kVolume), 0.8); // Init
    EXPECT_EQ(editor->overlayView, nullptr);
    // Nothing pending: nothing happens.
    EXPECT_EQ(logOf([&] { editor->deletePendingUserPreset(); }), CallLog{});
}

TEST_F(PresetOperations, TheDeleteButtonRemovesThePickedEntry) {
    clearFolder();
    for (const char* name : {"a.thd", "b.thd", "c.thd"}) writeText(at(name), "101 0.3");
    editor->rescanUserPresets();
    // Selecting entry 59 (b.thd) and pressing delete only sets pendingDeletePath and opens a
    // confirm dialog; the file goes only after the confirm click.
    editor->presetMenu->selectEntry(59);
    click(editor->deletePresetButton.get());
    ASSERT_NE(editor->overlayConfirmButton, nullptr);
    EXPECT_EQ(editor->pendingDeletePath, at("b.thd"));
    click(editor->overlayConfirmButton);
    EXPECT_EQ(entriesOf(folder()), (std::set<std::string>{"a.thd", "c.thd"}));
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 0);
}

// A vanished file and a directory named like a preset both fail to delete. They make no parameter
// calls, show a dialog naming the path, and leave the menu on 58.
TEST_F(PresetOperations, FailuresShowTheirDialogAndChangeNothing) {
    clearFolder();
    writeText(at("a.thd"), "101 0.3");
    fs::create_directory(folder() / "dir.thd");
    editor->rescanUserPresets();
    editor->presetMenu->setCurrent(58, false);

    // A preset removed behind the editor's back, and a folder named like a preset.
    for (const std::string& path : {at("gone.thd"), at("dir.thd")}) {
        editor->pendingDeletePath = path;
        EXPECT_EQ(logOf([&] { editor->deletePendingUserPreset(); }), CallLog{});
        expectMessage("PRESET DELETE FAILED", "Could not delete preset\n" + path);
        editor->closeOverlay();
    }
    EXPECT_TRUE(fs::is_directory(folder() / "dir.thd"));
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 58);

    // A listed preset that became unreadable: gone, or a folder in its place.
    fs::remove(folder() / "a.thd");
    EXPECT_EQ(logOf([&] { editor->loadUserPreset(0); }), CallLog{});
    expectMessage("PRESET LOAD FAILED", "Could not read preset\n" + at("a.thd"));
    editor->closeOverlay();
    fs::create_directory(folder() / "a.thd");
    EXPECT_EQ(logOf([&] { editor->loadUserPreset(0); }), CallLog{});
    expectMessage("PRESET LOAD FAILED", "Could not read preset\n" + at("a.thd"));
    editor->closeOverlay();
}

// The FIFO replaces a.thd after the rescan. Opening a FIFO for reading without O_NONBLOCK blocks
// until a writer appears, so the load runs on a thread with a five-second limit.
TEST_F(PresetOperations, AFifoInAListedPresetsPlaceFailsAtOnce) {
    clearFolder();
    writeText(at("a.thd"), "101 0.3");
    editor->rescanUserPresets();
    ASSERT_EQ(editor->userPresetPaths, std::vector<std::string>{at("a.thd")});
    // Swapped in after the rescan, with no writer: a blocking open would wait for ever.
    fs::remove(folder() / "a.thd");
    ASSERT_EQ(mkfifo(at("a.thd").c_str(), 0600), 0);
    controller->setParamNormalized(kVolume, 0.7);
    CallLog log;
    auto load = std::async(std::launch::async, [&] { log = logOf([&] { editor->loadUserPreset(0); }); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the load waits for a writer";
        // A non-blocking write open succeeds only while a reader has the FIFO open. It releases a
        // stuck load so that get() returns instead of hanging the suite.
        const int writer = ::open(at("a.thd").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    load.get();
    EXPECT_EQ(log, CallLog{});
    expectMessage("PRESET LOAD FAILED", "Could not read preset\n" + at("a.thd"));
    // The failed load leaves the volume at 0.7.
    EXPECT_EQ(controller->getParamNormalized(kVolume), 0.7);
}

TEST_F(PresetOperations, AFileOverOneMebibyteIsNotLoadedAndOneWithinIs) {
    // The limit is exactly one mebibyte: a file of that size loads, while one byte more shows the
    // load-failed dialog and changes nothing.
    constexpr size_t kMebibyte = 1024 * 1024;
    // Valid lines throughout: "101 0.25\n" (9 bytes) repeated, the size made up by line breaks,
    // the last value 0.5.
    const auto fileOf = [](size_t size) {
        std::string text;
        const std::string last = "101 0.5\n";
        while (text.size() + 9 + last.size() <= size) text += "101 0.25\n";
        text += last;
        text.resize(size, '\n');
        return text;
    };
    const struct {
        size_t size;
        bool loads;
    } cases[] = {{kMebibyte, true}, {kMebibyte + 1, false}, {10 * kMebibyte, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        controller->setParamNormalized(kVolume, 0.7);
        const CallLog log = loadOnly(fileOf(c.size));
        ASSERT_EQ(fs::file_size(folder() / "t.thd"), c.size);
        if (c.loads) {
            // Every line has id 101, so there is a single edit, carrying the last value 0.5.
            EXPECT_EQ(editedIds(log), std::vector<ParamID>{kVolume});
            EXPECT_EQ(controller->getParamNormalized(kVolume), 0.5);
            EXPECT_EQ(editor->overlayView, nullptr);
        } else {
            EXPECT_EQ(log, CallLog{});
            EXPECT_EQ(controller->getParamNormalized(kVolume), 0.7);
            expectMessage("PRESET LOAD FAILED", "Could not read preset\n" + at("t.thd"));
            editor->closeOverlay();
        }
    }
}

TEST_F(PresetOperations, EachParameterIsEditedOnceWithTheLastValueTheFileGivesIt) {
    std::string thousand;
    // std::to_string prints six decimals, so the final line is "101 1.000000".
    for (int i = 1; i <= 1000; ++i) thousand += "101 " + std::to_string(i / 1000.0) + "\n";
    const struct {
        const char* name;
        std::string text;
        // Each id is edited once, in order of first appearance, with the last value it was given.
        // A clamped 2 still counts as 1.0, and "x" ends the load before 0.9.
        std::vector<std::pair<ParamID, double>> edits; // in order, each with its one value
    } cases[] = {
        {"one id 1000 times", thousand, {{101, 1.0}}},
        {"ids interleaved", "102 0.1\n101 0.2\n102 0.3\n103 0.4\n101 0.5\n", {{102, 0.3}, {101, 0.5}, {103, 0.4}}},
        // A value a load never applies does not undo the one before it.
        {"skipped last values", "101 0.2\n101 nan\n102 0.6\n102 2\n", {{101, 0.2}, {102, 1.0}}},
        {"old waveform list", "179 0\n179 0.42857142857142855\n", {{kWaveLayerWaveform, 3.0 / 23.0}}},
        {"stops at a bad token", "101 0.2\n101 0.4\nx 101 0.9\n", {{101, 0.4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CallLog log = loadOnly(c.text);
        std::vector<ParamID> ids;
        for (const auto& [id, value] : c.edits) {
            ids.push_back(id);
            EXPECT_NE(std::find(log.begin(), log.end(), callText("perform", id, &value)), log.end()) << id;
            EXPECT_DOUBLE_EQ(controller->getParamNormalized(id), value) << id;
        }
        EXPECT_EQ(editedIds(log), ids);
    }
}

TEST_F(PresetOperations, ASavedPresetHasTheModeTheUmaskLeaves) {
    clearFolder();
    {
        const ScopedUmask strict(077);
        editor->writeUserPreset("Private");
    }
    ASSERT_TRUE(fs::exists(folder() / "Private.thd"));
    // A 077 mask leaves 0600, and 002 leaves 0664 below.
    EXPECT_EQ(fs::status(folder() / "Private.thd").permissions() & fs::perms::all, fs::perms(0600));
    {
        const ScopedUmask shared(002);
        editor->writeUserPreset("Shared");
    }
    EXPECT_EQ(fs::status(folder() / "Shared.thd").permissions() & fs::perms::all, fs::perms(0664));
}

TEST_F(PresetOperations, ASaveIntoAFolderThatIsAFileFails) {
    fs::remove_all(folder());
    // The preset folder path is now a regular file, so the save cannot create a file inside it.
    writeText(folder(), "not a folder");
    editor->presetMenu->setCurrent(3, false);
    editor->writeUserPreset("Kick");
    expectMessage("PRESET SAVE FAILED", "Could not write preset\n" + at("Kick.thd"));
    // The save fails with a dialog naming the intended path. The menu is not rescanned, and the
    // blocking file keeps its content.
    EXPECT_EQ(editor->presetMenu->getCurrentIndex(), 3); // not rescanned
    EXPECT_EQ(contentOf(folder()), "not a folder");
}

TEST_F(PresetOperations, AnExistingPresetSurvivesAFailedSaveByteForByte) {
    clearFolder();
    const std::string original = "101 0.5\n102 0.25\n";
    writeText(at("Bass.thd"), original);
    editor->rescanUserPresets();
    {
        // 64 bytes is far less than a full preset of 156 lines. The size-exceeded signal is
        // ignored, so the write fails instead of ending the process.
        const FileSizeLimit limit(64); // the new file cannot be written out
        ASSERT_TRUE(limit.active);
        editor->writeUserPreset("Bass");
    }
    // Bass.thd is taken, so the target is Bass_2.thd. It is reported as failed, and neither a
    // partial file nor a temporary remains.
    expectMessage("PRESET SAVE FAILED", "Could not write preset\n" + at("Bass_2.thd"));
    EXPECT_EQ(entriesOf(folder()), std::set<std::string>{"Bass.thd"}); // no half file, no temporary
    EXPECT_EQ(contentOf(at("Bass.thd")), original);
    EXPECT_EQ(editor->userPresetPaths, std::vector<std::string>{at("Bass.thd")});
}

TEST_F(PresetOperations, AnUnusableDataHomeMeansNoUserPresetsAndAFailedSave) {
    // A data home below a file: no folder can be made there, and nothing moves elsewhere.
    const fs::path blocker = dataHome.path / "file";
    writeText(blocker, "x");
    // The data home sits below a regular file, so no folder can be created there.
    setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    editor->rescanUserPresets();
    EXPECT_TRUE(editor->userPresetPaths.empty());
    // The user list is empty and only the 58 factory entries remain.
    EXPECT_EQ(editor->presetMenu->getNbEntries(), 58);
    editor->writeUserPreset("Kick");
    expectMessage("PRESET SAVE FAILED",
                  "Could not write preset\n" + (blocker / "data/TarnwellPlugin/Grundmoor/Kick.thd").string());
    // The failed save writes nowhere else, not even /tmp.
    EXPECT_FALSE(fs::exists("/tmp/Kick.thd"));
}

} // namespace
} // namespace TarnwellPlugin::testing
