// The descriptor's fuzz target runs without the content services: the types of images and
// texts count as handled, every other type as not.
#include <cstring>

#include "browser/framework/apps/NqService.h"

bool NqService::IsRegistered(const char* name) {
    return name && (strncmp(name, "image/", 6) == 0 || strncmp(name, "text/", 5) == 0);
}
