// The toolkit's fuzz targets run without the device's legacy events: a back request that no
// layer takes reaches nobody.
#include <cstdint>

int32_t NqEvent_PostLegacy(int32_t, int32_t) {
    return -1;
}
