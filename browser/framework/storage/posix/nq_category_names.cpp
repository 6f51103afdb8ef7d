// Display names and descriptions of categories: the string resources of the suite's own
// categories, the device layer's names of its folders, and display paths.
#include <cstring>

#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/posix/nq_category.h"

namespace {

enum : int32_t {
    kResMyFiles = 300,
    kResImages = 301,
    kResSounds = 302,
    kResVideo = 303,
};

const char* last_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool set_resource(int32_t id, NqString* out) {
    char text[kNqFsDisplayNameMax * 4];
    if (!NqSystemResources_GetText(id, text, int32_t(sizeof text))) return false;
    out->set(text);
    return true;
}

// A category folder's display name: the device layer's, else the folder's own name.
bool folder_display_name(const char* folder, NqString* out) {
    char name[kNqFsDisplayNameMax];
    if (NqFsCategoryDisplayName(folder, name) && name[0]) {
        out->set(name);
        return true;
    }
    const char* own = last_name(folder);
    if (!*own) return false;
    out->set(own);
    return true;
}

} // namespace

bool NqCategory::GetDisplayName(const char* category, NqString* out, bool full) {
    if (!out) return false;
    if (!category || !*category) return set_resource(kResMyFiles, out);
    if (std::strcmp(category, "nq_images") == 0) return set_resource(kResImages, out);
    if (std::strcmp(category, "nq_sounds") == 0) return set_resource(kResSounds, out);
    if (std::strcmp(category, "nq_video") == 0) return set_resource(kResVideo, out);
    if (!full || NqFsPathRefused(category)) return folder_display_name(category, out);
    // The display names of the enclosing folders, outermost first, "/" between them.
    NqString result;
    char prefix[kNqFsMaxPath];
    size_t n = std::strlen(category);
    int32_t levels = 0;
    for (size_t i = 1; i <= n && levels < kNqCategoryDepth; i++) {
        if (i < n && category[i] != '/') continue;
        std::memcpy(prefix, category, i);
        prefix[i] = '\0';
        NqString part;
        if (!folder_display_name(prefix, &part)) continue;
        if (levels++) result.appendAsciiChar('/');
        result.append(part.text());
    }
    if (result.isEmpty()) return false;
    *out = result;
    return true;
}

bool NqCategory::GetDescription(const char* category, int32_t which, NqString* out) {
    char text[kNqFsDescriptionMax];
    if (!out || !NqFsCategoryDescription(category, which, text) || !text[0]) return false;
    out->set(text);
    return true;
}
