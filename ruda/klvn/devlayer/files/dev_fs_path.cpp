// The suite's paths: checks, the mapping below the suite root, joining, splitting and the names
// of side files. A path that could leave the suite's tree, or that does not fit its buffer, is
// refused whole; nothing is ever cut into a different path.
#include <cstring>

#include "ruda/klvn/devlayer/dev_files.h"

namespace {

// A ".." segment anywhere in the text (segments are separated by "/"). A "." segment names the
// directory it stands in and stays.
bool has_parent_segment(const char* text) {
    const char* s = text;
    while (*s) {
        const char* e = s;
        while (*e && *e != '/')
            e++;
        size_t n = size_t(e - s);
        if (n == 2 && s[0] == '.' && s[1] == '.') return true;
        s = *e ? e + 1 : e;
    }
    return false;
}

// A name to join: not empty, no backslash, no ".." segment.
int32_t check_name(const char* name) {
    if (!name || !*name || std::strchr(name, '\\') || has_parent_segment(name))
        return kDevFsBadPath;
    return 0;
}

} // namespace

int32_t DevFsCheckPath(const char* path) {
    if (!path || !*path) return kDevFsBadPath;
    size_t n = strnlen(path, kDevFsKernelPath + 1);
    if (std::memchr(path, '\\', n)) return kDevFsBadPath;
    if (n > size_t(kDevFsKernelPath)) return kDevFsPathTooLong;
    if (path[0] != '/' || has_parent_segment(path)) return kDevFsBadPath;
    return 0;
}

int32_t DevFsMapPath(const char* path, char out[kDevFsKernelPath]) {
    int32_t e = DevFsCheckPath(path);
    if (e) return e;
    size_t root = sizeof kDevFsRoot - 1, n = std::strlen(path);
    if (root + n >= size_t(kDevFsKernelPath)) return kDevFsPathTooLong;
    std::memcpy(out, kDevFsRoot, root);
    std::memcpy(out + root, path, n + 1);
    return 0;
}

int32_t DevFsJoin(const char* directory, const char* name, char out[DevFsPathMax]) {
    if (!directory || !*directory || std::strcmp(directory, "#") == 0) return kDevFsFailed;
    if (int32_t e = check_name(name)) return e;
    if (std::strchr(directory, '\\') || has_parent_segment(directory)) return kDevFsBadPath;
    // The directory as given, then "/" unless the name brings one: "/a/" and "b" give "/a//b".
    size_t d = std::strlen(directory), n = std::strlen(name);
    bool slash = name[0] != '/';
    if (d + slash + n >= size_t(DevFsPathMax)) return kDevFsPathTooLong;
    std::memcpy(out, directory, d);
    if (slash) out[d++] = '/';
    std::memcpy(out + d, name, n + 1);
    return 0;
}

int32_t DevFsSplitPath(const char* path, char directory[DevFsPathMax], char name[DevFsPathMax]) {
    if (!path) return kDevFsFailed;
    const char* last = std::strrchr(path, '/');
    if (!last) return kDevFsFailed;
    size_t d = size_t(last - path) + 1, n = std::strlen(last + 1);
    if (d >= size_t(DevFsPathMax) || n >= size_t(DevFsPathMax)) return kDevFsPathTooLong;
    std::memcpy(directory, path, d);
    directory[d] = '\0';
    std::memcpy(name, last + 1, n + 1);
    return 0;
}

int32_t DevFsSideFilePath(const char* path, int32_t kind, char out[DevFsPathMax]) {
    if (kind != 1 && kind != 2) return kDevFsFailed;
    if (int32_t e = DevFsCheckPath(path)) return e;
    static constexpr char kDir[] = "/device/";
    size_t d = sizeof kDir - 1, n = std::strlen(path);
    if (d + n + 3 >= size_t(DevFsPathMax)) return kDevFsPathTooLong;
    std::memcpy(out, kDir, d);
    for (size_t i = 0; i < n; i++)
        out[d + i] = path[i] == '/' ? '_' : path[i];
    std::memcpy(out + d + n, kind == 1 ? ".ic" : ".de", 4);
    return 0;
}
