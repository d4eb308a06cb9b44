#pragma once

// Finding an installed Ardour and running its tools on the built bundle, in a home of their own.

#include "BundleFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace Ardour {

// The newest Ardour's VST 3 scanner (/usr/lib/ardour<N>/ardour*-vst3-scanner), or an empty path.
inline std::filesystem::path findScanner() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator("/usr/lib", ec)) {
        const std::string name = dir.path().filename().string();
        if (name.rfind("ardour", 0) != 0 || !dir.is_directory(ec)) continue;
        for (const auto& file : std::filesystem::directory_iterator(dir.path(), ec)) {
            const std::string f = file.path().filename().string();
            if (f.rfind("ardour", 0) == 0 && f.size() > 13 && f.substr(f.size() - 13) == "-vst3-scanner")
                found.push_back(file.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::filesystem::path() : found.back(); // the newest Ardour
}

// The newest Ardour's headless Lua session tool (/usr/bin/ardour<N>-lua), or an empty path.
inline std::filesystem::path findLuaSession() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator("/usr/bin", ec)) {
        const std::string f = file.path().filename().string();
        if (f.rfind("ardour", 0) == 0 && f.size() > 10 && f.substr(f.size() - 4) == "-lua") found.push_back(file.path());
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::filesystem::path() : found.back();
}

// A temporary home for Ardour (its configuration, its plug-in cache), removed with the object.
struct Home {
    explicit Home(const std::string& purpose)
        : path(std::filesystem::temp_directory_path() /
               ("grundmoor-ardour-" + purpose + "-" + std::to_string(static_cast<long>(getpid())))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Home() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    // The environment prefix of a command run in this home.
    std::string environment() const {
        return "HOME=" + BundleFixture::quoted(path) + " XDG_CACHE_HOME=" + BundleFixture::quoted(path / "cache") +
               " XDG_CONFIG_HOME=" + BundleFixture::quoted(path / "config");
    }

    std::filesystem::path path;
};

// Runs the scanner on a bundle in the given home; its output (-v: with the class list).
inline std::string scan(const std::filesystem::path& scanner, const Home& home, const std::filesystem::path& bundle,
                        int& status) {
    const std::string command = home.environment() + " LD_LIBRARY_PATH=" +
                                BundleFixture::quoted(scanner.parent_path()) + " " + BundleFixture::quoted(scanner) +
                                " -f -v " + BundleFixture::quoted(bundle) + " 2>&1";
    return BundleFixture::run(command, status);
}

} // namespace Ardour
