// For the tests that put Linux's network stack beside the handset's: a network namespace of the
// test process's own (a user namespace too where plain unshare is not allowed), the kernel's TUN
// and PPP devices (made where they are missing and may be made), the text of a peer's output
// file, and the end of the peers a pid file names.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// "" when the character device PATH (MAJOR:MINOR) opens for reading and writing, else why not. A
// device that is missing is made, as a device manager would, where the process may make device
// nodes (root outside a user namespace, as in a container without the device); it stays when the
// kernel has the driver (opening it loads a driver module) and goes again when not.
inline std::string char_device_missing(const char* path, unsigned major, unsigned minor,
                                       mode_t mode) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        std::string dir(path, strrchr(path, '/') - path);
        bool made_dir = mkdir(dir.c_str(), 0755) == 0;
        bool made = mknod(path, S_IFCHR | mode, makedev(major, minor)) == 0;
        if (made) chmod(path, mode); // mknod's mode is under the umask
        if (made || errno == EEXIST) {
            fd = open(path, O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                int e = errno;
                if (made) unlink(path);
                if (made_dir) rmdir(dir.c_str());
                return std::string(path) + " (" + std::to_string(major) + ":" +
                       std::to_string(minor) + ") made, but it does not open: " + strerror(e) +
                       " (the kernel has no driver)";
            }
        } else {
            int e = errno;
            if (made_dir) rmdir(dir.c_str());
            return std::string(path) + " is missing and cannot be made here: " + strerror(e);
        }
    }
    if (fd < 0) return std::string(path) + " does not open: " + strerror(errno);
    close(fd);
    return "";
}

// "" when the process has a network namespace of its own with the TUN/TAP device, else why not.
// The device comes first: a user namespace may not make one.
inline std::string tun_namespace_missing() {
    std::string why = char_device_missing("/dev/net/tun", 10, 200, 0666);
    if (!why.empty()) return "no TUN/TAP device: " + why;
    if (!own_network_namespace())
        return "no network namespace of the test's own: unshare refuses a network namespace, "
               "with a user namespace too";
    return "";
}

// "" when the kernel's PPP device opens (pppd needs it), else why not.
inline std::string ppp_device_missing() {
    std::string why = char_device_missing("/dev/ppp", 108, 0, 0600);
    return why.empty() ? why : "no PPP device: " + why;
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
