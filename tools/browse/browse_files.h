// Copies between a file of the host and a file of the suite's (in-memory) file layer.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"

// The host file into the suite's path; true also when the host file does not exist (nothing to
// copy).
inline bool browse_load_file(const char* host, const char* path) {
    FILE* f = fopen(host, "rb");
    if (!f) return errno == ENOENT;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) return false;
    int32_t fd = NqFsOpen(path, 770);
    if (fd < 0) return false;
    ok = bytes.empty() ||
         NqFsWrite(fd, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    NqFsClose(fd);
    return ok;
}

// The suite's path into the host file; true also when the suite never made the file.
inline bool browse_save_file(const char* path, const char* host) {
    int32_t fd = NqFsOpen(path, 0);
    if (fd < 0) return true;
    FILE* f = fopen(host, "wb");
    bool ok = f != nullptr;
    uint8_t chunk[4096];
    int32_t n;
    while (ok && (n = NqFsRead(fd, chunk, sizeof chunk)) > 0)
        ok = fwrite(chunk, 1, size_t(n), f) == size_t(n);
    NqFsClose(fd);
    if (f && fclose(f) != 0) ok = false;
    return ok;
}

// The lines of a key script (none for an empty path); false, said on standard error, when the
// file cannot be read.
inline bool browse_read_script(const std::string& path, std::vector<std::string>* script) {
    if (path.empty()) return true;
    std::ifstream f(path);
    if (!f) {
        fprintf(stderr, "browse: cannot read %s\n", path.c_str());
        return false;
    }
    for (std::string line; std::getline(f, line);)
        script->push_back(line);
    return true;
}
