// Category iterators: the device layer's listings with the filter's mask and flags, a stack of
// folders when descending; the type masks and names of paths.
#include "browser/framework/storage/posix/nq_category.h"

#include <cstring>
#include <new>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/posix/nq_mime_map.h"

const NqCategoryFilter kNqCategoryFilters[6] = {{0, 62}, {0, 57}, {0, 58},
                                                {0, 11}, {0, 19}, {0, 59}};

namespace {

enum : uint32_t { kStates = kNqCategoryState0 | kNqCategoryState1 | kNqCategoryState2 };

const char* last_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

NqCategory* NqCategory::Create(const NqCategoryFilter& filter, const char* folder) {
    // The empty path is the unnamed category: its entries are the visible categories.
    if (folder && !*folder) folder = nullptr;
    NqFsListing* listing = folder && filter.mask == 0 ? NqFsListFolder(folder) : NqFsListCategories();
    if (!listing) return nullptr;
    void* memory = NqMallocEx(sizeof(NqCategory), 0);
    if (!memory) {
        NqFsListClose(listing);
        return nullptr;
    }
    auto* c = new (memory) NqCategory();
    c->fStack[0] = listing;
    c->fDepth = 1;
    c->fAll = !(folder && filter.mask == 0);
    if (!c->fAll) std::strcpy(c->fFolder, folder);
    c->fMask = filter.mask;
    c->fFlags = filter.flags;
    return c;
}

void NqCategory::Destroy(NqCategory* iterator) {
    if (!iterator) return;
    iterator->~NqCategory();
    NqFree(iterator);
}

NqCategory::~NqCategory() {
    while (fDepth > 0) NqFsListClose(fStack[--fDepth]);
}

void NqCategory::rewind() {
    while (fDepth > 1) NqFsListClose(fStack[--fDepth]);
    if (fDepth) NqFsListRewind(fStack[0]);
    fReturned = 0;
}

bool NqCategory::nextRaw(char* path, bool* directory) {
    while (fDepth > 0) {
        if (NqFsListNext(fStack[fDepth - 1], path, directory)) return true;
        if (fDepth == 1) return false; // the bottom listing stays for a rewind
        NqFsListClose(fStack[--fDepth]);
    }
    return false;
}

bool NqCategory::admits(const char* path, bool directory, bool first) {
    if (!(fFlags & (directory ? kNqCategoryListDirs : kNqCategoryListFiles))) return false;
    if (directory && fMask) {
        uint32_t bits = NqFsCategoryBits(path);
        if (!(bits & fMask) && !(bits == kNqCategoryNone && first)) return false;
    }
    if ((fFlags & kStates) != kStates || (fFlags & kNqCategoryAttrs)) {
        NqFsStatus st;
        if (NqFsStat(path, &st) != kNqFsErrOk) return false;
        uint32_t wanted = 0;
        if (st.state == 1) wanted = kNqCategoryState1;
        if (st.state == 0) wanted = kNqCategoryState0;
        if (st.state == 2) wanted = kNqCategoryState2;
        if (!(fFlags & wanted)) return false;
        if ((fFlags & kNqCategoryAttrs) && !(st.attributes & 0x900)) return false;
    }
    return true;
}

bool NqCategory::nextEntry(NqString* path, NqString* name) {
    char entry[kNqFsMaxPath];
    bool directory = false;
    while (nextRaw(entry, &directory)) {
        bool first = fReturned == 0;
        bool admitted = admits(entry, directory, first);
        if (directory && (fFlags & kNqCategoryDescend) && fDepth < kNqCategoryDepth) {
            if (NqFsListing* below = NqFsListFolder(entry)) fStack[fDepth++] = below;
        }
        if (!admitted) continue;
        fReturned++;
        if (path) path->set(entry);
        if (name) {
            const char* own = last_name(entry);
            char display[kNqFsMaxPath];
            int32_t length = int32_t(sizeof display) - 1;
            if (!directory && NqFsGetResource(entry, kNqFsResourceDisplayName, display, &length) > 0) {
                name->setBytes(display, length);
            } else if (!directory) {
                int32_t n = 0;
                const char* ext = NqFsLastExtension(own, &n);
                name->setBytes(own, ext ? int32_t(ext - own) - 1 : int32_t(std::strlen(own)));
            } else {
                name->set(own);
            }
        }
        return true;
    }
    return false;
}

uint32_t NqCategory::TypeMaskFromName(const char* name, uint32_t mask) {
    if (!name) return mask;
    if (std::strcmp(name, "nq_images") == 0) return kNqCategoryImages;
    if (std::strcmp(name, "nq_sounds") == 0) return kNqCategorySounds;
    if (std::strcmp(name, "nq_video") == 0) return kNqCategoryVideo;
    return mask;
}

bool NqCategory::GetFirstEntry(const char* mimeType, const NqCategoryFilter& filter,
                               NqString* path) {
    if (!mimeType) return false;
    uint32_t flags = NqService::GetContentTypeFlags(mimeType);
    NqCategoryFilter f{filter.mask | flags, filter.flags};
    if (!(flags & GetAttributes(nullptr))) f.mask |= kNqCategoryNone;
    NqCategory* c = Create(f);
    if (!c) return false;
    bool found = c->nextEntry(path, nullptr);
    Destroy(c);
    return found;
}

bool NqCategory::GetNameFromPath(const char* path, NqString* out) {
    if (!out || !path || !*path || NqFsPathRefused(path)) return false;
    const char* name = last_name(path);
    if (!*name) return false;
    out->set(name);
    return true;
}
