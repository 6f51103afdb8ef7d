// The content types the layout engine's fuzz targets know beside the engine's table: two
// registered types, a plug-in type and a sound type, with their flags. Included by one source
// of each target.
#pragma once

#include <cstdint>
#include <strings.h>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"

namespace fuzz_types {
struct Registered {
    const char* name;
    uint32_t flags;
};
inline const Registered kRegistered[] = {{"application/x-demo", 0x1000}, {"audio/midi", 0x8}};
} // namespace fuzz_types

int32_t NqService::GetDevContentCount() {
    return 2;
}
const char* NqService::GetDevContentName(int32_t index) {
    return index >= 0 && index < 2 ? fuzz_types::kRegistered[index].name : nullptr;
}
uint32_t NqService::GetDevContentFlags(int32_t index) {
    return index >= 0 && index < 2 ? fuzz_types::kRegistered[index].flags : 0;
}
bool NqService::FindDevContent(const char* name, int32_t* index) {
    for (int32_t i = 0; i < 2; i++)
        if (name && !strcasecmp(name, fuzz_types::kRegistered[i].name)) {
            *index = i;
            return true;
        }
    return false;
}
