/*
 * Stores user presets as text files of "id value" lines and reads them back. Saving writes a
 * hidden temporary file and moves it onto a free name without replacing anything, so a
 * half-written preset is never listed and two instances never overwrite each other. Listing keeps
 * regular files with the extension, sorted by name. Reading refuses anything but a regular file
 * within the size limit. Parsing keeps pairs up to the first malformed token, and lastValuePerId
 * then folds repeated ids.
 */
#include "UserPresetFile.h"

#include "UserDataFolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TarnwellPlugin {
namespace {

constexpr size_t kExtensionLength = 4; // ".thd"

// Any other byte, including each byte of a UTF-8 character, becomes '-' in sanitizePresetName.
bool isAsciiNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// White space as the C locale knows it, whatever the process locale says.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The next white-space separated token, or an empty view at the end.
std::string_view nextToken(std::string_view& text) {
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    size_t end = begin;
    while (end < text.size() && !isSpace(text[end])) ++end;
    const std::string_view token = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return token;
}

bool parseId(std::string_view token, uint32_t& id) {
    const char* end = token.data() + token.size();
    const auto result = std::from_chars(token.data(), end, id);
    // The whole token must be an unsigned decimal, so "", "-3" and "12x" fail.
    return !token.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseValue(std::string_view token, double& value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1); // as a stream reads it
    const char* end = token.data() + token.size();
    // This also accepts "inf" and "nan"; out-of-range values fail through ec.
    const auto result = std::from_chars(token.data(), end, value, std::chars_format::general);
    return !token.empty() && result.ec == std::errc() && result.ptr == end;
}

bool entryExists(const std::string& path) {
    struct stat st {};
    // Uses lstat, so a dangling symbolic link still occupies its name.
    return lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string presetLabel(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string label = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/f/Bass.thd" becomes "Bass": the folder and the last four characters go.
    if (label.size() >= 5) label.resize(label.size() - 4);
    return label;
}

std::string defaultPresetName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32] = {};
    // The prefix and the format use only letters, digits, '-' and '_', so sanitizePresetName keeps
    // the name unchanged.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string("GRUNDMOOR-") + buffer;
}

bool moveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These errors mean the call or flag is unsupported; any other error, EEXIST above all, is
    // final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
    // File systems without the atomic no-replace rename: a hard link fails on an existing name too.
    if (link(from.c_str(), to.c_str()) == 0) {
        // The link leaves both names, and removing the source completes the move.
        unlink(from.c_str());
        return true;
    }
    // File systems without hard links refuse them with EPERM.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    // Neither is available (some network and FAT file systems): check, then rename.
    if (entryExists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string userPresetFolder() { return createUserDataFolder(); }

std::string sanitizePresetName(const std::string& name) {
    std::string result = name;
    for (char& c : result)
        if (!isAsciiNameByte(static_cast<unsigned char>(c))) c = '-';
    // "Bass Lead!" gives "Bass-Lead-". A bare "-" would make a file that listUserPresetFiles
    // skips, so it gets the time-stamped name, like an empty one.
    if (result.empty() || result == "-") return defaultPresetName();
    return result;
}

std::string formatPresetValue(double value) {
    char buffer[32];
    // Seventeen significant digits round-trip any double, and the general form stays under 32
    // characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::string presetFileText(const std::vector<PresetFileEntry>& entries) {
    std::string text;
    text.reserve(entries.size() * 28);
    for (const PresetFileEntry& e : entries) {
        text += std::to_string(e.id);
        text += ' ';
        text += formatPresetValue(e.value);
        text += '\n';
    }
    return text;
}

std::vector<PresetFileEntry> parsePresetFileText(std::string_view text) {
    std::vector<PresetFileEntry> entries;
    for (;;) {
        PresetFileEntry e{};
        // "1 0.5 2 x 3 0.25" yields only {1, 0.5}, and a trailing id without a value is dropped.
        if (!parseId(nextToken(text), e.id) || !parseValue(nextToken(text), e.value)) break;
        entries.push_back(e);
    }
    return entries;
}

std::vector<std::string> listUserPresetFiles(const std::string& folder) {
    std::vector<std::string> paths;
    if (folder.empty()) return paths;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return paths;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= kExtensionLength) continue;
        if (name.compare(name.size() - kExtensionLength, kExtensionLength, kUserPresetExtension) != 0) continue;
        // Skips "-" plus the extension, a name that sanitizePresetName never produces.
        if (name.size() == kExtensionLength + 1 && name[0] == '-') continue;
        std::string path = folder + "/" + name;
        // stat follows links, so a link to a regular file is listed, while directories and FIFOs
        // are not.
        if (isRegularFile(path)) paths.push_back(std::move(path));
    }
    closedir(dir);
    // readdir's order is unspecified, and sorting keeps the menu order stable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string freePresetPath(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name + kUserPresetExtension;
    // If "Bass" is taken, the name moves on to "Bass_2", then "Bass_3", until one is free.
    for (unsigned n = 2; entryExists(path); ++n)
        path = folder + "/" + name + "_" + std::to_string(n) + kUserPresetExtension;
    return path;
}

bool writeNewPresetFile(const std::string& folder, const std::string& name, const std::string& text,
                        std::string& path) {
    path = freePresetPath(folder, name);
    std::string temporary;
    // Hidden and without the extension, so that it is never listed while it is written.
    const int fd = createHiddenFile(folder, ".preset-", temporary);
    if (fd < 0) return false;
    bool ok = writeWholeText(fd, text);
    // EINVAL means the file cannot be synced, which does not make the write itself fail.
    ok = ok && (fsync(fd) == 0 || errno == EINVAL);
    ok = (::close(fd) == 0) && ok;
    for (int attempt = 0; ok && attempt < 1000; ++attempt) {
        if (moveWithoutReplacing(temporary, path)) return true;
        // EEXIST means the name was taken after freePresetPath chose it; any other error gives up.
        if (errno != EEXIST) break;
        path = freePresetPath(folder, name); // another instance took the name meanwhile
    }
    unlink(temporary.c_str());
    return false;
}

bool readPresetFile(const std::string& path, std::string& text) {
    text.clear();
    // Without blocking: a FIFO or a device put in a listed preset's place must not hold the editor.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxUserPresetFileBytes;
    // A regular file: plain blocking reads from here on (O_NONBLOCK may mean EAGAIN on some file systems).
    const int flags = ok ? fcntl(fd, F_GETFL) : -1;
    ok = ok && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        ok = text.size() <= static_cast<size_t>(kMaxUserPresetFileBytes); // grown since the check
    }
    ::close(fd);
    // The caller never sees part of a file.
    if (!ok) text.clear();
    return ok;
}

std::vector<PresetFileEntry> lastValuePerId(const std::vector<PresetFileEntry>& entries) {
    std::vector<PresetFileEntry> result;
    std::unordered_map<uint32_t, size_t> position;
    for (const PresetFileEntry& e : entries) {
        // Each id keeps its first position and its last value: (5, 0.1), (7, 0.2), (5, 0.9) gives
        // (5, 0.9), (7, 0.2).
        const auto [at, added] = position.try_emplace(e.id, result.size());
        if (added)
            result.push_back(e);
        else
            result[at->second].value = e.value;
    }
    return result;
}

// Only regular files, after following links, are unlinked; a directory or FIFO named like a preset
// stays.
bool removePresetFile(const std::string& path) { return isRegularFile(path) && unlink(path.c_str()) == 0; }

} // namespace TarnwellPlugin
