#include "tools/common/host_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace hostfiles {

bool read_all(const char* path, std::vector<uint8_t>* out, std::string* why) {
    const std::string name = path ? path : "standard input";
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : 0;
    if (fd < 0) {
        *why = name + ": " + strerror(errno);
        return false;
    }
    std::vector<uint8_t> buffer(65536);
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = "reading " + name + ": " + strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        out->insert(out->end(), buffer.data(), buffer.data() + n);
    }
    if (path && close(fd) != 0 && ok) {
        *why = "reading " + name + ": " + strerror(errno);
        ok = false;
    }
    return ok;
}

bool open_output(const char* path, Output* out, std::string* why) {
    *out = Output{};
    if (!path) {
        out->fd = 1;
        out->path = "standard output";
        return true;
    }
    out->path = path;
    struct stat st;
    out->created = lstat(path, &st) != 0 && errno == ENOENT;
    out->fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out->fd < 0) {
        *why = out->path + ": " + strerror(errno);
        out->created = false;
        return false;
    }
    return true;
}

bool write_all(Output* out, const void* data, size_t n, std::string* why) {
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    for (size_t done = 0; done < n;) {
        ssize_t w = write(out->fd, copy.data() + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            *why = "writing " + out->path + ": " + strerror(w < 0 ? errno : ENOSPC);
            return false;
        }
        done += size_t(w);
    }
    return true;
}

bool finish(Output* out, std::string* why) {
    if (out->fd < 0) return true;
    int fd = out->fd;
    out->fd = -1;
    if (fd == 1) return true; // written unbuffered, each write checked
    if (close(fd) != 0) {
        *why = "writing " + out->path + ": " + strerror(errno);
        return false;
    }
    return true;
}

void abandon(Output* out) {
    if (out->fd > 1) close(out->fd);
    out->fd = -1;
    if (out->created) unlink(out->path.c_str());
    out->created = false;
}

bool parse_number(const char* text, uint64_t max, uint64_t* value) {
    const char* p = text;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (!*p) return false;
    uint64_t v = 0;
    for (; *p; p++) {
        unsigned d;
        if (*p >= '0' && *p <= '9')
            d = unsigned(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            d = unsigned(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            d = unsigned(*p - 'A' + 10);
        else
            return false;
        if (d > max || v > (max - d) / base) return false;
        v = v * base + d;
    }
    *value = v;
    return true;
}

} // namespace hostfiles
