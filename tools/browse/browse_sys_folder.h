// The suite's "/sys" as a folder of the host: its regular files read into the suite's (in-memory)
// file layer before a run and written back after it (files that went are removed there).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"

inline bool browse_load_sys_file(const std::string& from, const std::string& to) {
    FILE* f = fopen(from.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    int32_t fd = ok ? NqFsOpen(to.c_str(), 770) : -1;
    if (fd < 0) return false;
    ok = bytes.empty() || NqFsWrite(fd, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    NqFsClose(fd);
    return ok;
}

// Every regular file of the folder becomes "/sys/NAME".
inline bool browse_load_sys(const std::string& root, std::vector<std::string>* names) {
    DIR* d = opendir(root.c_str());
    if (!d) return false;
    bool ok = true;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        struct stat st;
        if (name == "." || name == ".." || stat((root + "/" + name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (name.size() + 5 >= size_t(kNqFsMaxPath) || !browse_load_sys_file(root + "/" + name, "/sys/" + name))
            ok = false;
        names->push_back(name);
    }
    closedir(d);
    return ok;
}

// The files of "/sys" back into the folder; the ones that went are removed there.
inline bool browse_save_sys(const std::string& root, const std::vector<std::string>& loaded) {
    std::vector<std::string> present;
    NqFsListing* l = NqFsListFolder("/sys");
    char path[kNqFsMaxPath];
    bool directory = false;
    while (l && NqFsListNext(l, path, &directory))
        if (!directory) present.push_back(path + 5);
    NqFsListClose(l);
    bool ok = true;
    for (const std::string& name : present) {
        int32_t fd = NqFsOpen(("/sys/" + name).c_str(), 0);
        FILE* f = fd >= 0 ? fopen((root + "/" + name).c_str(), "wb") : nullptr;
        ok = ok && f;
        uint8_t chunk[4096];
        int32_t n;
        while (f && (n = NqFsRead(fd, chunk, sizeof chunk)) > 0)
            if (fwrite(chunk, 1, size_t(n), f) != size_t(n)) ok = false;
        if (fd >= 0) NqFsClose(fd);
        if (f && fclose(f) != 0) ok = false;
    }
    for (const std::string& name : loaded) {
        bool kept = false;
        for (const std::string& p : present) kept = kept || p == name;
        if (!kept) unlink((root + "/" + name).c_str());
    }
    for (const std::string& name : present) NqFsDelete(("/sys/" + name).c_str());
    return ok;
}

