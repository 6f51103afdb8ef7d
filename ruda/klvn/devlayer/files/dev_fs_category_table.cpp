// The fixed media categories of the suite's tree: their folders, type bits and display names.
#include <cstring>

#include "ruda/klvn/devlayer/dev_files.h"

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

const DevCategory* DevCategoryVisible(int32_t index) {
    int32_t seen = 0;
    for (const DevCategory& c : g_categories) {
        if (c.hidden) continue;
        if (seen++ == index) return &c;
    }
    return nullptr;
}
