// The engine actions of the expression engine in fuzz targets: every action fails, so no input
// cancels, retries or confirms anything.
#include "browser/engine/flax/flax_internal.h"

int32_t FlaxEngineAction(int32_t, WBXMLDoc*, const char*, const char*) {
    return 1;
}
