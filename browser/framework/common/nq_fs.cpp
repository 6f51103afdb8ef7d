// The suite's file interface on the device layer's files.
#include "browser/framework/common/nq_fs.h"

#include <cstring>

#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/klvn/devlayer/devlayer.h"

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

int32_t NqFsRemove(const char* path) {
    return NqFsDelete(path);
}

int32_t NqFsMakeFolder(const char* path) {
    if (NqFsPathRefused(path) || !*path) return kNqFsErrAny;
    DevFsStatus st;
    if (DevFsStat(path, &st) == 1) return kNqFsErrExists;
    return DevFsMkdir(path) == 0 ? kNqFsErrOk : kNqFsErrAny;
}

int32_t NqFsRemoveFolder(const char* path) {
    if (NqFsPathRefused(path) || !*path) return kNqFsErrAny;
    DevFsStatus st;
    if (DevFsStat(path, &st) != 1) return kNqFsErrNoFile;
    if (!(st.mode & kNqFsAttrDir)) return kNqFsErrAny;
    return DevFsRmdir(path) == 0 ? kNqFsErrOk : kNqFsErrAny;
}

int64_t NqFsFreeSpace() {
    return DevFsFreeSpace();
}

int32_t NqFsStat(const char* path, NqFsStatus* status) {
    if (NqFsPathRefused(path)) return kNqFsErrAny;
    DevFsStatus st;
    int32_t r = DevFsStat(path, &st);
    if (r < 0) return r;
    if (r != 1) return kNqFsErrAny;
    if (status) *status = NqFsStatus{int32_t(st.size), st.mode, st.mtime, st.mtime, st.mtime, st.type};
    return kNqFsErrOk;
}

int32_t NqFsCopy(const char* source, const char* target) {
    if (int32_t e = NqFsCheckPathPair(source, target)) return e;
    return DevFsCopy(source, target);
}

int32_t NqFsRename(const char* source, const char* target) {
    if (int32_t e = NqFsCheckPathPair(source, target)) return e;
    return DevFsRename(source, target);
}

int32_t NqFsSetResource(const char* path, int32_t kind, const void* data, int32_t length) {
    if (NqFsPathRefused(path) || kind == kNqFsResourceDisplayName) return kNqFsErrAny;
    return DevFsWriteSideFile(path, kind, data, length < 0 ? 0 : length);
}

int32_t NqFsGetResource(const char* path, int32_t kind, void* buffer, int32_t* length) {
    if (NqFsPathRefused(path) || !length) return kNqFsErrAny;
    return DevFsReadSideFile(path, kind, buffer, length);
}

// Listings: the device layer lists the categories and each category's own folder; a folder
// below a category is read through its directory listing, each entry with its full path.
struct NqFsListing {
    DevCategoryListing* category; // the categories, or one category's folder
    int32_t raw;                  // a sub-folder's listing handle, 0 when none
    char folder[kNqFsMaxPath];
};

namespace {
NqFsListing* new_listing(DevCategoryListing* category, int32_t raw, const char* folder) {
    if (!category && !raw) return nullptr;
    auto* l = static_cast<NqFsListing*>(DevMalloc(sizeof(NqFsListing)));
    if (!l) {
        if (category) DevCategoryClose(category);
        if (raw) DevFsCloseDirRaw(raw);
        return nullptr;
    }
    *l = NqFsListing{category, raw, {}};
    if (folder) std::strcpy(l->folder, folder);
    return l;
}
} // namespace

NqFsListing* NqFsListCategories() {
    return new_listing(DevCategoryListRoot(nullptr), 0, nullptr);
}

NqFsListing* NqFsListFolder(const char* folder) {
    if (NqFsPathRefused(folder) || !*folder || folder[0] == '#') return nullptr;
    if (DevCategoryFind(folder)) return new_listing(DevFsOpenDir(folder), 0, nullptr);
    DevFsStatus st;
    if (DevFsStat(folder, &st) != 1 || !(st.mode & kDevFsModeDirectory)) return nullptr;
    return new_listing(nullptr, DevFsOpenDirRaw(folder), folder);
}

bool NqFsListNext(NqFsListing* listing, char path[kNqFsMaxPath], bool* directory) {
    if (!listing || !path) return false;
    if (listing->category) return DevCategoryNext(listing->category, path, directory);
    char entry[DevFsPathMax];
    while (listing->raw && DevFsReadDirRaw(entry, sizeof entry, listing->raw) == 0) {
        if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
        if (DevFsJoin(listing->folder, entry, path) != 0) continue; // a name that cannot be said
        DevFsStatRecord st;
        if (directory) *directory = DevFsStatRaw(path, &st) == 0 && (st.mode & kDevFsModeDirectory);
        return true;
    }
    return false;
}

void NqFsListRewind(NqFsListing* listing) {
    if (!listing) return;
    if (listing->category) {
        DevCategoryRewind(listing->category);
        return;
    }
    if (listing->raw) DevFsCloseDirRaw(listing->raw);
    listing->raw = DevFsOpenDirRaw(listing->folder);
}

void NqFsListClose(NqFsListing* listing) {
    if (!listing) return;
    if (listing->category) DevCategoryClose(listing->category);
    if (listing->raw) DevFsCloseDirRaw(listing->raw);
    DevFree(listing);
}

// The device's files live on its flash volume, not on the suite heap: nothing to forget.
void NqFsHostDropAll() {}
