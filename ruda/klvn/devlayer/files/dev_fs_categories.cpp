// The listings of the suite's media categories: the visible categories themselves (kind 1), or
// the entries of one category's directory (kind 2).
#include <cstring>

#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/klvn/devlayer/devlayer.h"

struct DevCategoryListing {
    int32_t kind; // 1 the categories, 2 one category's files
    int32_t position;
    int32_t count;
    const DevCategory* category;
    int32_t directory; // the listing handle of kind 2, 0 when none
};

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
        const DevCategory* c = DevCategoryVisible(l->position);
        if (!c) return false;
        l->position++;
        std::strcpy(name, c->path);
        if (isDirectory) *isDirectory = true;
        return true;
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
