// The raw picture form's header check: the rows it claims must lie inside the data.
#include "browser/engine/glue/tv_painter.h"

bool TVRawImageCheck(const uint8_t* data, int32_t size, int32_t* width, int32_t* height,
                     int32_t* rowBytes) {
    if (!data || size < 16 || data[0] != 'C' || data[1] != 'F') return false;
    int32_t rb = data[4] << 8 | data[5], w = data[6] << 8 | data[7], h = data[8] << 8 | data[9];
    if (w <= 0 || h <= 0 || rb < 2 * w) return false;
    if (int64_t(rb) * h > int64_t(size) - 16) return false;
    *width = w;
    *height = h;
    *rowBytes = rb;
    return true;
}
