// The engine's UTF-8 text routines and charset conversion through the suite's transcoders
// (see tv_glue.h).
#include "browser/engine/browser/browser.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/text/nq_transcoder.h"

int32_t TVUtf8ToNative(const char* utf8, int32_t utf8Length, char* native, int32_t room,
                       int32_t* length) {
    NQ_ASSERT_MSG(utf8 != nullptr || utf8Length == 0, "utf8String != nil || utf8StringLen == 0");
    NQ_ASSERT_MSG(length, "nativeStringLen");
    if ((!utf8 && utf8Length) || utf8Length < 0) utf8Length = 0;
    if (length) *length = utf8Length;
    if (!native || room <= 0) return 0;
    int32_t n = utf8Length < room - 1 ? utf8Length : room - 1;
    if (n > 0) nq_memcpy(native, utf8, size_t(n));
    native[n] = 0;
    return n;
}

int32_t TVTextFindBreak(const char* text, int32_t bytes, int32_t wordWrap) {
    if (!wordWrap || bytes <= 0 || !text) return 0;
    NqLineBreakState state;
    state.init();
    // The starts of the last three characters: a break is reported up to two characters late.
    int32_t starts[3] = {0, 0, 0};
    int32_t index = 0;
    const char* p = text;
    const char* end = text + bytes;
    while (p < end) {
        int32_t at = int32_t(p - text);
        NqUnichar cp = 0;
        int32_t n = NqUTF8DecodeBounded(p, end, &cp);
        if (n <= 0) n = 1; // a broken byte counts as one character
        p += n;
        starts[index % 3] = at;
        int32_t kind = state.feed(cp);
        if (kind) {
            int32_t d = state.fDistance;
            if (d >= 0 && d <= 2 && index - d >= 0) return starts[(index - d) % 3];
        }
        index++;
    }
    return -1;
}

int32_t TVReadTextWrapSetting() {
    char value[16];
    int32_t length = int32_t(sizeof value);
    if (NqConfigGetStringBuf("browser:text.wrap", value, &length) &&
        length <= int32_t(sizeof value) && !nq_strcmp(value, "character"))
        return 0;
    return 1;
}

NqTextTranscoder* TVTranscoderCreate(int32_t mib, int32_t toUtf8) {
    NqTextTranscoder* t = NqTextTranscoder::Create(mib, toUtf8 ? kToUTF8 : kFromUTF8);
    NQ_ASSERT_MSG(t, "context");
    return t;
}

int32_t TVTranscodeToUtf8(NqTextTranscoder* t, int32_t mib, const void* source, int32_t size,
                          char* output) {
    if (!NQ_CHECK(t && t->mib() == mib && t->direction() == kToUTF8)) return -1;
    return t->toUTF8(source, size, output);
}

int32_t TVTranscodeFromUtf8(NqTextTranscoder* t, int32_t mib, const char* source, int32_t size,
                            void* output) {
    if (!NQ_CHECK(t && t->mib() == mib && t->direction() == kFromUTF8)) return -1;
    int32_t n = t->fromUTF8(source, size, output);
    if (n < 0) return -1;
    if (output) static_cast<uint8_t*>(output)[n] = 0;
    return n + 1;
}

void TVTranscoderFree(NqTextTranscoder* t) {
    delete t;
}
