// The fixed media categories of the suite's tree and their listings: the visible categories
// themselves (kind 1), or the entries of one category's directory (kind 2).
#include <cstring>

#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

DevCategory g_categories[kDevCategories] = {
    {"/Photos", false, "", "", "", 0x00130004, -1}, {"/Audio", false, "", "", "", 0x00008008, -1},
    {"/Video", false, "", "", "", 0x00800010, -1},  {"/Games", false, "", "", "", 0x00040000, -1},
    {"/Apps", false, "", "", "", 0x00080080, -1},   {"/Other", false, "", "", "", 0x02000000, -1},
    {"/sys", true, "", "", "", 0x02000000, -1},     {"/tmp", true, "", "", "", 0x02000000, -1},
    {"/msg", true, "", "", "", 0x01000000, -1},
};

constexpr uint32_t kNoCategoryBits = 0x2000000;

} // namespace

struct DevCategoryListing {
    int32_t kind; // 1 the categories, 2 one category's files
    int32_t position;
    int32_t count;
    const DevCategory* category;
    int32_t directory; // the listing handle of kind 2, 0 when none
};

const DevCategory* DevCategoryFind(const char* name) {
    if (!name) return nullptr;
    for (const DevCategory& c : g_categories)
        if (std::strcmp(c.path, name) == 0) return &c;
    return nullptr;
}

// The bits of the category that holds the path (the category itself or a name below it).
uint32_t DevCategoryTypeBits(const char* path) {
    if (!path) return kNoCategoryBits;
    for (const DevCategory& c : g_categories) {
        size_t n = std::strlen(c.path);
        if (std::strncmp(c.path, path, n) == 0 && (path[n] == '\0' || path[n] == '/'))
            return c.typeBits;
    }
    return kNoCategoryBits;
}

bool DevCategoryDisplayName(const char* name, char out[32]) {
    const DevCategory* c = DevCategoryFind(name);
    if (!c || c->hidden || !out) return false;
    std::memcpy(out, c->displayName, sizeof c->displayName);
    out[31] = '\0';
    return true;
}

DevCategoryListing* DevCategoryListRoot(int32_t* count) {
    auto* l = static_cast<DevCategoryListing*>(DevMalloc(sizeof(DevCategoryListing)));
    if (!l) return nullptr;
    *l = {1, 0, kDevVisibleCategories, nullptr, 0};
    if (count) *count = kDevVisibleCategories;
    return l;
}

DevCategoryListing* DevFsOpenDir(const char* category) {
    if (!category || !*category || std::strcmp(category, "#") == 0) return nullptr;
    const DevCategory* c = DevCategoryFind(category);
    if (!c) return nullptr;
    int32_t d = DevFsOpenDirRaw(c->path);
    if (!d) return nullptr;
    auto* l = static_cast<DevCategoryListing*>(DevMalloc(sizeof(DevCategoryListing)));
    if (!l) {
        DevFsCloseDirRaw(d);
        return nullptr;
    }
    *l = {2, 0, 0, c, d};
    return l;
}

bool DevCategoryNext(DevCategoryListing* l, char* name, bool* isDirectory) {
    if (!l || !name) return false;
    if (l->kind == 1) {
        int32_t seen = 0;
        for (const DevCategory& c : g_categories) {
            if (c.hidden) continue;
            if (seen++ < l->position) continue;
            l->position++;
            std::strcpy(name, c.path);
            if (isDirectory) *isDirectory = true;
            return true;
        }
        return false;
    }
    if (!l->directory) return false;
    char entry[DevFsPathMax];
    while (DevFsReadDirRaw(entry, sizeof entry, l->directory) == 0) {
        if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
        if (DevFsJoin(l->category->path, entry, name) != 0) continue; // a name that cannot be said
        DevFsStatRecord st;
        if (isDirectory)
            *isDirectory = DevFsStatRaw(name, &st) == 0 && (st.mode & kDevFsModeDirectory);
        l->position++;
        return true;
    }
    return false;
}

void DevCategoryRewind(DevCategoryListing* l) {
    if (!l) return;
    l->position = 0;
    if (l->kind != 2) return;
    if (l->directory) DevFsCloseDirRaw(l->directory);
    l->directory = DevFsOpenDirRaw(l->category->path);
    if (!l->directory) DevPrintText("DevCategoryRewind fsOpenDir FAILURE\n");
}

void DevCategoryClose(DevCategoryListing* l) {
    if (!l) return;
    if (l->kind == 2 && l->directory) DevFsCloseDirRaw(l->directory);
    DevFree(l);
}
