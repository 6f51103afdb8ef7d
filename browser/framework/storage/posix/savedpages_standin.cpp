// Stand-in of the saved-pages store's quota until the store exists: a fixed 512 KB.
// Waits for the browser-suite applications.
#include "browser/framework/storage/posix/nq_category.h"

int32_t NqSavedPagesQuota() {
    return 512 * 1024;
}
