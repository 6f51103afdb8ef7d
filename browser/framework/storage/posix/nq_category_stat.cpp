// The status of a category folder as the file manager reads it: a visible category's folder,
// with what the suite may do inside it.
#include "browser/framework/storage/posix/nq_category.h"

bool NqCategory::Stat(const char* path, NqFsStatus* out) {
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
