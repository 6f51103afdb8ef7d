// Stand-ins of the storage layer's status and MIME lookup and the category store until they
// exist: a file's size through the file layer (no dates), types of a few extensions, no
// category attributes.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"

namespace {

struct Type {
    const char* extension;
    const char* type;
};
const Type kTypes[] = {{"png", "image/png"},
                       {"gif", "image/gif"},
                       {"jpg", "image/jpeg"},
                       {"jpeg", "image/jpeg"},
                       {"txt", "text/plain"},
                       {"xml", "text/xml"},
                       {"jar", "application/java-archive"}};

} // namespace

int32_t NqFsStat(const char* path, NqFsStatus* status) {
    int32_t fd = NqFsOpen(path, kNqFsReadOnly, 0);
    if (NQFS_IS_ERR(fd)) return fd;
    int32_t end = NqFsSeek(fd, 0, 2);
    NqFsClose(fd);
    if (NQFS_IS_ERR(end)) return end;
    if (status) *status = NqFsStatus{end, 0, 0};
    return 0;
}

const char* NqFsGetMimeType(const char* path) {
    const char* dot = path ? nq_strrchr(path, '.') : nullptr;
    if (!dot) return nullptr;
    for (const Type& t : kTypes)
        if (nq_strcasecmp(dot + 1, t.extension) == 0) return t.type;
    return nullptr;
}

uint32_t NqCategory::GetAttributes(const char*) {
    return 0;
}
