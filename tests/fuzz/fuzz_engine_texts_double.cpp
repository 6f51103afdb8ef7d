// The engine's texts in fuzz targets that carry no resource images: every text is empty and no
// language table answers; the glue's debug output keeps nothing.
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/uitext/uitext_glue.h"

void TVDebugPrint(const char*) {}

const char* TVGetResource(int32_t) {
    return "";
}

const uint8_t* TVResourceData(int32_t, int32_t* size) {
    if (size) *size = 0;
    return nullptr;
}

const char* TVGetLocaleName() {
    return "";
}
