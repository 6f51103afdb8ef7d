// Stand-ins for the graphics, content, toolkit, network and application modules that the DOM
// and the handset description call (see nq_rodom_standin.h).
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"

bool NqColorParse(const char* text, int32_t length, NqColor* color) {
    if (!text) return false;
    char buf[64];
    if (length >= 0) {
        if (length >= int32_t(sizeof buf)) return false;
        nq_memcpy(buf, text, size_t(length));
        buf[length] = 0;
        text = buf;
    }
    while (nq_isspace(static_cast<uint8_t>(*text)))
        text++;
    uint32_t v;
    if (!nq_color_find(text, &v)) return false;
    if (color) *color = v;
    return true;
}
