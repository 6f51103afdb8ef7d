// What the layout's text asks of the suite in the layout fuzz targets that carry no settings
// store and no text glue: no settings (words wrap), the suite's white-space class.
#include <cstdint>

#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_text.h"

bool NqConfigGetStringBuf(const char*, char*, int32_t*) {
    return false;
}

bool TVTextIsSpace(uint32_t c) {
    return NqUnicharIsSpace(NqUnichar(c));
}
