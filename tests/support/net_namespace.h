// For the tests that put Linux's network stack beside the handset's: a network namespace of the
// test process's own (a user namespace too where plain unshare is not allowed), the text of a
// peer's output file, and the end of the peers a pid file names.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nettest {

// True when the process now has a network namespace of its own.
inline bool own_network_namespace() {
    if (unshare(CLONE_NEWNET) == 0) return true;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    auto put = [](const char* path, const std::string& text) {
        FILE* f = fopen(path, "w");
        if (!f) return false;
        bool ok = fputs(text.c_str(), f) >= 0;
        return fclose(f) == 0 && ok;
    };
    put("/proc/self/setgroups", "deny");
    return put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// The whole file, or "" when it cannot be read.
inline std::string read_text(const std::string& path) {
    std::string s;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0)
            s.append(b, n);
        fclose(f);
    }
    return s;
}

// Kills (SIGKILL) every process whose pid stands on a line of the file.
inline void kill_pids_in(const std::string& file) {
    if (FILE* f = fopen(file.c_str(), "r")) {
        char pid[32] = {};
        while (fgets(pid, sizeof pid, f))
            if (atoi(pid) > 0)
                system(("kill -9 " + std::to_string(atoi(pid)) + " 2>/dev/null").c_str());
        fclose(f);
    }
}

} // namespace nettest
