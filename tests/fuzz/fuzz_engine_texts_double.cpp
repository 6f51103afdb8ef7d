// The engine's texts in fuzz targets that carry no resource images: every text is empty; the
// glue's debug output keeps nothing.
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/uitext/uitext_glue.h"

void TVDebugPrint(const char*) {}

const char* TVGetResource(int32_t) {
    return "";
}
