// The engine's texts in fuzz targets that carry no resource images: every text is empty.
#include "browser/engine/uitext/uitext_glue.h"

const char* TVGetResource(int32_t) {
    return "";
}
