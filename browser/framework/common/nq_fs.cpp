// The suite's file interface on the device layer's files.
#include "browser/framework/common/nq_fs.h"

#include "ruda/klvn/devlayer/dev_files.h"

int32_t NqFsOpen(const char* path, int32_t mode, int32_t) {
    if (NqFsPathRefused(path)) return -1;
    return DevFsOpen(path, mode);
}

int32_t NqFsClose(int32_t fd) {
    return DevFsClose(fd);
}

int32_t NqFsRead(int32_t fd, void* buffer, int32_t length) {
    return DevFsRead(fd, buffer, length);
}

int32_t NqFsWrite(int32_t fd, const void* bytes, int32_t length) {
    return DevFsWrite(fd, bytes, length);
}

int32_t NqFsSeek(int32_t fd, int32_t offset, int32_t origin) {
    return DevFsSeek(fd, offset, origin);
}

int32_t NqFsFlush(int32_t fd) {
    return DevFsFlush(fd);
}

int32_t NqFsDelete(const char* path) {
    if (NqFsPathRefused(path)) return -1;
    return DevFsDelete(path);
}
