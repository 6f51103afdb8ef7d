// The suite's "/sys" as a folder of the host: its regular files read into the suite's (in-memory)
// file layer before a run and written back after it (files that went are removed there).
// Symbolic links in the folder are never followed: one is not read in (so a file: URL cannot
// reach what it points at), and a file of the suite whose name is taken by one is not written
// through it (the save fails and the link's target keeps its bytes).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"

inline bool browse_load_sys_file(const std::string& from, const std::string& to) {
    int host = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (host >= 0 && (fstat(host, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(host);
        host = -1;
    }
    FILE* f = host >= 0 ? fdopen(host, "rb") : nullptr;
    if (!f) {
        if (host >= 0) close(host);
        return false;
    }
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

// Every regular file of the host folder becomes "FOLDER/NAME" (a missing host folder holds none).
inline bool browse_load_folder(const std::string& root, const std::string& folder,
                               std::vector<std::string>* names, bool missingIsEmpty = false) {
    DIR* d = opendir(root.c_str());
    if (!d) return missingIsEmpty && errno == ENOENT;
    bool ok = true;
    std::vector<std::string> found; // in name order, whatever order the host lists them in
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        struct stat st;
        if (name == "." || name == ".." || lstat((root + "/" + name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        found.push_back(name);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        if (name.size() + folder.size() + 1 >= size_t(kNqFsMaxPath) ||
            !browse_load_sys_file(root + "/" + name, folder + "/" + name))
            ok = false;
        names->push_back(name);
    }
    return ok;
}

inline bool browse_load_sys(const std::string& root, std::vector<std::string>* names) {
    return browse_load_folder(root, "/sys", names);
}

// The files of FOLDER back into the host folder (made when missing); the ones that went are
// removed there.
inline bool browse_save_folder(const std::string& root, const std::string& folder,
                               const std::vector<std::string>& loaded) {
    std::vector<std::string> present;
    NqFsListing* l = NqFsListFolder(folder.c_str());
    char path[kNqFsMaxPath];
    bool directory = false;
    while (l && NqFsListNext(l, path, &directory))
        if (!directory) present.push_back(path + folder.size() + 1);
    NqFsListClose(l);
    if (!present.empty()) mkdir(root.c_str(), 0777);
    bool ok = true;
    for (const std::string& name : present) {
        int32_t fd = NqFsOpen((folder + "/" + name).c_str(), 0);
        int host = fd >= 0 ? open((root + "/" + name).c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)
                           : -1;
        FILE* f = host >= 0 ? fdopen(host, "wb") : nullptr;
        if (!f && host >= 0) close(host);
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
    for (const std::string& name : present) NqFsDelete((folder + "/" + name).c_str());
    return ok;
}

inline bool browse_save_sys(const std::string& root, const std::vector<std::string>& loaded) {
    return browse_save_folder(root, "/sys", loaded);
}

