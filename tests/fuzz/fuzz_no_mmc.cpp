// Fuzz targets that run the request manager without remote management: a trusted 409 takes no
// conflict detour and reaches the consumers as it came.
#include <cstdint>

struct NqMID;

int32_t RequestConflictDetour(NqMID*) {
    return 0;
}
