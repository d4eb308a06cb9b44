/*
 * Finds and creates the per-user data folder, and gives two helpers for writing files there. The
 * folder comes from an absolute XDG_DATA_HOME, else from the home folder plus ".local/share". The
 * home comes from HOME, else from the password database. Callers use createHiddenFile and
 * writeWholeText together: they open a fresh hidden file, write it whole, then rename it into
 * place.
 */
#include "UserDataFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace TarnwellPlugin {
namespace {

constexpr const char* kMakerFolder = "TarnwellPlugin";
constexpr const char* kProductFolder = "Grundmoor";

std::string nonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string();
}

std::string homeFolder() {
    std::string home = nonEmptyEnvironment("HOME");
    if (!home.empty()) return home;
    // A host started without HOME (a service, some launchers) still belongs to a user.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the limit is indeterminate, and a fixed size is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the user has no entry, so both are checked; an
    // empty home counts as none.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

// The data home that holds the maker's folder.
std::string dataHome() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    std::string xdg = nonEmptyEnvironment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

// Creates every missing folder along the path, each with mode 0755.
void makeFolders(const std::string& path) {
    // Starting at index 1 skips the leading slash: "/h/.local/share/A/B" makes "/h", then
    // "/h/.local" and so on, then the full path; mkdir simply fails on folders that exist.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

} // namespace

std::string userDataFolderPath() {
    const std::string base = dataHome();
    if (base.empty()) return {};
    return base + "/" + kMakerFolder + "/" + kProductFolder;
}

std::string createUserDataFolder() {
    const std::string base = dataHome();
    if (base.empty()) return {};
    const std::string folder = base + "/" + kMakerFolder + "/" + kProductFolder;
    makeFolders(folder); // the data home itself may not exist yet
    return folder;
}

int createHiddenFile(const std::string& folder, const char* prefix, std::string& path) {
    // Shared by all threads, so two calls in the same nanosecond still get different names.
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t noise = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                               (static_cast<uint64_t>(getpid()) << 32) ^ counter.fetch_add(1);
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(noise));
        path = folder + "/" + prefix + suffix;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A taken name (EEXIST) retries with new noise; any other failure returns -1 at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeWholeText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace TarnwellPlugin
