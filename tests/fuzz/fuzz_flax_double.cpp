// The settings of the flax fuzz targets: no setting exists, so the targets reach the expression
// engine alone.
#include "browser/engine/browser/browser.h"
#include "browser/engine/flax/flax_internal.h"
#include "browser/engine/uitext/uitext_glue.h"

NqMID* BrowserConfigGet(const char*) {
    return nullptr;
}

// The text glue as far as the page reader and the handle helpers ask: no engine strings.
const char* TVGetResource(int32_t) {
    return "";
}

bool TVTextIsSpace(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
