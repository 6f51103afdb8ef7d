// The compiler's entries: the input cut and terminated, the scan over the handle's bytes, the
// finish, and charset detection over the same scanner.
#include "browser/engine/framework/compiler/compiler.h"

#include <cstring>

#include "browser/engine/framework/compiler/comp_charset.h"
#include "browser/engine/framework/compiler/comp_int.h"
#include "browser/engine/framework/compiler/comp_lex.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

// At most 64000 bytes of text and two NUL bytes after them: the text length, or -1. For
// compiling (the text is UTF-8 by then) a cut inside a UTF-8 sequence moves back to its first
// byte so that no half character is compiled; *leftOut gets the bytes the cut left out.
int32_t terminate(NqMID* handle, int32_t* leftOut, bool wholeCharacters) {
    int32_t size = NqMidGetSize(handle);
    int32_t n = size;
    if (n > kCompileMaxText) {
        n = kCompileMaxText;
        const uint8_t* p = static_cast<const uint8_t*>(NqMidGetPtr(handle));
        for (int32_t back = 0; wholeCharacters && back < 3 && (p[n] & 0xC0) == 0x80; back++)
            n--;
    }
    if (leftOut) *leftOut = size - n;
    if (!NqMidResizeEx(handle, n + 2, 2)) return -1;
    char* p = static_cast<char*>(NqMidGetPtr(handle));
    p[n] = p[n + 1] = 0;
    return n;
}

} // namespace

int32_t CompileMarkup(int32_t reserved, NqMID* handle, int32_t* leftOut) {
    (void)reserved;
    if (leftOut) *leftOut = 0;
    if (!handle) return kCompNoMemory;
    NqMidRef(handle);
    DevThreadBoostPriority();
    int32_t n = terminate(handle, leftOut, true);
    char* text = n >= 0 ? static_cast<char*>(NqMidLock(handle)) : nullptr;
    if (!text || !CompIntReset(handle, text)) {
        if (text) NqMidUnlock(handle);
        CompIntRelease();
        DevThreadRestorePriority();
        NqMidUnref(handle);
        return kCompNoMemory;
    }
    int32_t result = CompLexRun(text, n + 2, kLexContent);
    if (result == 0) result = CompIntError();
    DevThreadRestorePriority();
    NqMidUnlock(handle);
    if (result != 0 && result != kCompStopped) result = CompIntFail(result);
    else result = CompIntFinish();
    NqMidUnref(handle);
    return result;
}

uint16_t DetectMarkupCharset(NqMID* handle) {
    if (!handle) return 0;
    DevThreadBoostPriority();
    uint16_t found = 0;
    int32_t n = terminate(handle, nullptr, false);
    if (n >= 0) {
        char* text = static_cast<char*>(NqMidLock(handle));
        CompIntReset(handle, text); // the scanner's actions advance the interpreter's position
        CompLexRun(text, n + 2, kLexSniff);
        const char* name = CompLexSniffedName();
        if (name) found = CharsetFromName(name);
        NqMidUnlock(handle);
        CompIntRelease();
    }
    DevThreadRestorePriority();
    return found;
}
