// The device layer's categories as the file layer hands them on (type bits, display names and
// the two descriptions of a category folder) and its joining of a folder and a name.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "ruda/klvn/devlayer/dev_files.h"

uint32_t NqFsCategoryBits(const char* path) {
    return DevCategoryTypeBits(path);
}

bool NqFsCategoryDisplayName(const char* path, char out[kNqFsDisplayNameMax]) {
    return DevCategoryDisplayName(path, out);
}

bool NqFsCategoryDescription(const char* path, int32_t which, char out[kNqFsDescriptionMax]) {
    const DevCategory* c = DevCategoryFind(path);
    if (!c || c->hidden || !out || (which != 1 && which != 2)) return false;
    std::memcpy(out, which == 1 ? c->attribute1 : c->attribute2, kNqFsDescriptionMax);
    out[kNqFsDescriptionMax - 1] = '\0';
    return true;
}

int32_t NqFsJoinPath(const char* folder, const char* name, char out[kNqFsMaxPath]) {
    if (!folder || !name || !out) return kNqFsErrAny;
    // A folder that ends in "/" (the root) takes the name as it is: "/" and "a" give "/a".
    size_t n = std::strlen(folder);
    if (n > 0 && folder[n - 1] == '/' && name[0] != '/' && name[0] != '\0') {
        char trimmed[kNqFsMaxPath];
        if (n >= sizeof trimmed) return DevFsJoin(folder, name, out);
        std::memcpy(trimmed, folder, n - 1);
        trimmed[n - 1] = '\0';
        if (n == 1) {
            // The root: the device layer refuses an empty folder, so the name goes behind "/".
            size_t m = std::strlen(name);
            if (m + 1 >= size_t(kNqFsMaxPath)) return -3;
            out[0] = '/';
            std::memcpy(out + 1, name, m + 1);
            return DevFsCheckPath(out);
        }
        return DevFsJoin(trimmed, name, out);
    }
    return DevFsJoin(folder, name, out);
}
