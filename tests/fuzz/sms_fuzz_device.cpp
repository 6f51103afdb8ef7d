// The device port's character replacement as the build's port answers it: none.
#include <cstdint>

int32_t DevSMSOptimizeChar(int32_t, int32_t) {
    return 0;
}
