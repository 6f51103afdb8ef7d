// What the calendar asks of the configuration and the resources, for the entity-body fuzz
// targets that parse dates without either: no local time is set, no resource text exists.
#include <cstdint>

#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/resource/nq_resources.h"

bool NqConfigGetBinaryBuf(const char*, void*, int32_t*) {
    return false;
}

bool NqSystemResources_GetText(int32_t, char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    return false;
}
