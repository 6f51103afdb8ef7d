// Stand-ins of the storage layer's status and the category store until they exist: a file's
// size through the file layer (no dates), no category attributes.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"

int32_t NqFsStat(const char* path, NqFsStatus* status) {
    int32_t fd = NqFsOpen(path, kNqFsReadOnly, 0);
    if (NQFS_IS_ERR(fd)) return fd;
    int32_t end = NqFsSeek(fd, 0, 2);
    NqFsClose(fd);
    if (NQFS_IS_ERR(end)) return end;
    if (status) *status = NqFsStatus{end, 0, 0};
    return 0;
}

uint32_t NqCategory::GetAttributes(const char*) {
    return 0;
}
