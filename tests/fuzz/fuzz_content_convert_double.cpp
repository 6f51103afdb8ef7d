// The content conversion's neighbours under the fuzz targets that convert bodies: no
// resources, no registered content types and no settings.
#include <cstdint>

#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/prov/config/nq_config.h"

const char* TVGetResource(int32_t) {
    return "";
}
int32_t NqService::GetDevContentCount() {
    return 0;
}
const char* NqService::GetDevContentName(int32_t) {
    return nullptr;
}
uint32_t NqService::GetDevContentFlags(int32_t) {
    return 0;
}
bool NqService::FindDevContent(const char*, int32_t*) {
    return false;
}
bool NqConfigGetInt(const char*, int32_t*) {
    return false;
}
