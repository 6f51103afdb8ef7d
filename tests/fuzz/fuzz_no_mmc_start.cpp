// Fuzz targets of the engine without remote management's document runner: a management
// document the engine hands on is not taken.
#include "browser/engine/framework/mmc/mmc.h"

bool MmcStartRequest(const RequestResult*) {
    return false;
}
