// The access-key match of a text drawable.
#include "browser/engine/fugu/drawable_texts.h"

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The character at text (its byte count in *length, 0 at the end); a broken sequence reads as
// its first byte.
uint32_t char_at(const char* text, int32_t* length) {
    *length = TVTextCharLength(text);
    if (*length <= 0) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (*length == 1) return p[0];
    uint32_t c = p[0] & (0x7Fu >> *length);
    for (int32_t i = 1; i < *length; i++)
        c = c << 6 | (p[i] & 0x3Fu);
    return c;
}

} // namespace

bool AccessKeyMatches(const Drawable* drawable, const char* key) {
    const char* text = drawable && drawable->text ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(drawable->text)))
                                                  : nullptr;
    if (!text || !key) return false;
    int32_t n = 0;
    uint32_t first = char_at(text, &n);
    if (!n) return false;
    for (const char* k = key; *k;) {
        int32_t length = 0;
        uint32_t c = char_at(k, &length);
        if (!NQ_CHECK_MSG(length > 0, "numbytes") || !NQ_CHECK_MSG(length < 10, "numbytes < 10")) return false;
        if (TVTextMapCharCaseAlt(c) == TVTextMapCharCaseAlt(first) || TVTextMapCharCase(c) == TVTextMapCharCase(first))
            return true;
        k += length;
    }
    return false;
}
