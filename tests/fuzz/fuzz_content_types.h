// The content types the layout engine's fuzz targets know: three image types, one plug-in type
// and one sound type, with their flags. Included by one source of each target.
#pragma once

#include <cstdint>
#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"

int32_t ContentTypeFromString(const char* type) {
    static const char* const kTypes[] = {"image/gif", "image/jpeg", "image/png"};
    for (int32_t i = 0; i < 3; i++)
        if (type && !strcmp(type, kTypes[i])) return 5 + i;
    if (type && !strcmp(type, "application/x-demo")) return 30;
    if (type && !strcmp(type, "audio/midi")) return 31;
    return 0;
}
uint32_t ContentTypeGetFlags(int32_t type) {
    return type >= 5 && type <= 7 ? 6 : type == 30 ? 0x1000 : type == 31 ? 0x8 : 0;
}
const char* NqService::GetDevContentName(int32_t index) {
    return index == 0 ? "application/x-demo" : index == 1 ? "audio/midi" : nullptr;
}
