// The MIME map's fuzz target runs without categories and content handlers: no folder prefers a
// kind of media and no type has content flags.
#include "browser/framework/apps/NqService.h"
#include "browser/framework/storage/posix/nq_category.h"

uint32_t NqCategory::GetAttributes(const char*) {
    return kNqCategoryNone;
}

uint32_t NqService::GetContentTypeFlags(const char*) {
    return 0;
}
