#pragma once

// The per-user folder of the editor-size file and the user presets:
// $XDG_DATA_HOME/TarnwellPlugin/Grundmoor, or $HOME/.local/share/TarnwellPlugin/Grundmoor when
// XDG_DATA_HOME is unset or empty. HOME falls back to the password database; a user without any
// home has no folder, and then nothing is read or written (never a shared folder such as /tmp).

#include <string>

namespace TarnwellPlugin {

// The folder's path, or empty when the user has none. Nothing is created.
std::string userDataFolderPath();

// The folder's path after creating it and its parent, each with mode 0755 (errors, such as an
// existing folder, are ignored); empty when the user has none.
std::string createUserDataFolder();

// A new hidden file in `folder` named `prefix` and a random suffix (its path in `path`), open for
// writing; -1 when none could be made. Created with mode 0666: the umask (and a default ACL)
// decide its permissions, as for any file the user's programs make. O_EXCL makes sure it is new.
int createHiddenFile(const std::string& folder, const char* prefix, std::string& path);

// Writes all of `text`, going on after interrupted and partial writes.
bool writeWholeText(int fd, const std::string& text);

} // namespace TarnwellPlugin
