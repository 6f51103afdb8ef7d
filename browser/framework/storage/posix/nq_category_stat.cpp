// The status of a category folder as the file manager reads it: a visible category's folder,
// with what the suite may do inside it, or the unnamed category holding the visible ones.
#include "browser/framework/storage/posix/nq_category.h"

bool NqCategory::Stat(const char* path, NqFsStatus* out) {
    if (path && !*path) {
        // The unnamed category, "My Files": the visible categories are its sub-categories (its
        // listing is theirs); nothing is made, renamed or deleted in it.
        NqFsStatus st{};
        st.attributes = uint32_t(kNqFsAttrDir) | kNqCategoryAttrRead | kNqCategoryAttrSubCategories;
        st.state = 2;
        if (out) *out = st;
        return true;
    }
    char name[kNqFsDisplayNameMax];
    // Only the visible category folders have a display name entry.
    if (!path || !*path || !NqFsCategoryDisplayName(path, name)) return false;
    NqFsStatus st{};
    if (NqFsStat(path, &st) != kNqFsErrOk) {
        st = NqFsStatus{};
        st.size = 0;
    }
    st.attributes = uint32_t(kNqFsAttrDir) | kNqCategoryAttrRename | kNqCategoryAttrRead |
                    kNqCategoryAttrDelete | kNqCategoryAttrFolderOps |
                    kNqCategoryAttrCreateFolders;
    st.state = 1;
    if (out) *out = st;
    return true;
}
