// Side files: the icon and the description of a content file, kept whole in "/device".
#include "ruda/klvn/devlayer/dev_files.h"

int32_t DevFsWriteSideFile(const char* path, int32_t kind, const void* data, int32_t length) {
    if (int32_t e = DevFsStatRaw(path, nullptr)) return e;
    char side[DevFsPathMax];
    if (int32_t e = DevFsSideFilePath(path, kind, side)) return e;
    if (length < 0 || (length > 0 && !data)) return kDevFsFailed;
    if (length == 0) {
        int32_t e = DevFsDelete(side);
        return e == kDevFsNoFile ? 0 : e;
    }
    int32_t h = DevFsOpen(side, kDevFsCreateTruncate);
    if (h < 0) return h;
    int32_t written = DevFsWrite(h, data, length);
    int32_t closed = DevFsClose(h);
    if (written != length || closed != 0) {
        DevFsDelete(side);
        return kDevFsFailed;
    }
    return 0;
}

int32_t DevFsReadSideFile(const char* path, int32_t kind, void* buffer, int32_t* length) {
    if (!length) return kDevFsFailed;
    if (int32_t e = DevFsStatRaw(path, nullptr)) return e;
    char side[DevFsPathMax];
    if (int32_t e = DevFsSideFilePath(path, kind, side)) return e;
    DevFsStatRecord st;
    if (DevFsStatRaw(side, &st) != 0 || (st.mode & kDevFsModeDirectory)) {
        *length = 0;
        return kDevFsFailed;
    }
    int32_t size = int32_t(st.size);
    if (!buffer) return size;
    if (*length < size) {
        *length = size; // what the caller must offer; nothing is read
        return kDevFsFailed;
    }
    int32_t h = DevFsOpen(side, kDevFsRead);
    if (h < 0) return kDevFsFailed;
    int32_t got = DevFsRead(h, buffer, size);
    DevFsClose(h);
    *length = size;
    return got == size ? 0 : kDevFsFailed;
}
