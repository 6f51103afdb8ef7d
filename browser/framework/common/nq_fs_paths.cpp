// The file layer's path checks, before any path reaches the device layer.
#include <cstring>

#include "browser/framework/common/nq_fs.h"

bool NqFsPathRefused(const char* path) {
    if (!path) return true;
    size_t n = strnlen(path, kNqFsMaxPath);
    if (n >= size_t(kNqFsMaxPath)) return true;
    for (size_t i = 0; i + 1 < n; i++) {
        bool starts = i == 0 || path[i - 1] == '/';
        if (starts && path[i] == '.' && path[i + 1] == '.' && (i + 2 == n || path[i + 2] == '/'))
            return true;
    }
    return false;
}

int32_t NqFsCheckPathPair(const char* source, const char* target) {
    if (!source || !target) return kNqFsErrAny;
    if (strnlen(source, kNqFsMaxPath) >= size_t(kNqFsMaxPath) ||
        strnlen(target, kNqFsMaxPath) >= size_t(kNqFsMaxPath))
        return kNqFsErrTooLong;
    return NqFsPathRefused(source) || NqFsPathRefused(target) ? kNqFsErrAny : kNqFsErrOk;
}
