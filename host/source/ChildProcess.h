// Programs the harness starts for a session (the X server, a window manager): they end with this
// process, their output goes nowhere.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace grundmoor::testhost {

/** Starts args[0] with args. environment: the child's whole environment, or this process's when
 * null. fd3: a descriptor the child gets as its fd 3, or none (-1). The child's pid, or -1 when
 * fork failed. */
pid_t startChildProcess (std::vector<std::string> args, const std::vector<std::string>* environment = nullptr,
                         int fd3 = -1);

} // namespace grundmoor::testhost
