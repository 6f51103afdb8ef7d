// The fuzz targets of the suite's resources run without the suite's event queues: a locale
// change the device layer announces reaches nobody.
#include <cstdint>

extern "C" int32_t DevPostLegacyEvent(int32_t, int32_t) {
    return -1;
}
