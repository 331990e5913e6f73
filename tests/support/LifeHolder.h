#pragma once
// Other programs of this machine, as children of the test: each runs until it is killed, and holds
// a station's life lock in a folder while it runs, as a program at work there does.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/domain/Station.h"

namespace qlktest {

// A child that runs until it is killed, holding the life lock of `station` in `folder` when one is
// named: another program of this machine at work there.
inline pid_t Running(const std::string& station = {}, const std::filesystem::path& folder = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        std::shared_ptr<const qlk::os::LifeLock> life;
        if (!station.empty()) life = qlk::core::Station::HoldLife(station, folder);
        (void)!::write(ready[1], "1", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    (void)!::read(ready[0], &done, 1);
    ::close(ready[0]);
    return child;
}

inline void End(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace qlktest
