// What find in page and the clip record ask of the glue, the engine and the device in a fuzz
// target without them: UTF-8 steps, an ignored key report and event, the null clipboard.
#include <cstdint>

#include "browser/engine/browser/browser.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

int32_t TVTextCharLength(const char* text) {
    uint8_t c = uint8_t(*text);
    int32_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (int32_t i = 1; i < n; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) return 1; // a broken sequence: one byte
    return n;
}

const char* TVTextPrevChar(const char* start, const char* at) {
    if (at <= start) return start;
    const char* p = at - 1;
    while (p > start && (uint8_t(*p) & 0xC0) == 0x80 && at - p < 4) p--;
    return p;
}

void GlueReportKeyHandled(int32_t, int32_t) {}
int16_t BrowserPostEvent(uint16_t, uint32_t) {
    return 1;
}
GlueMID FuguGetActiveTextEntry() {
    return GlueMID{};
}
int32_t DevClipMaxLength() {
    return 0;
}
void DevClipSetText(const char*, int32_t) {}
