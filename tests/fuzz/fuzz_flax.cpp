// Flax expressions from any text: the first byte picks what is asked (a scalar, an integer,
// the count and every element of the first vector, or a substitution of a name taken from the
// text). Every call ends, reads nothing past the text, and leaves no handle behind.
#include <cstdint>
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void drop(NqMID* mid) {
    if (mid) GlueMemRelease(mid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1 || size > 8192) return 0;
    uint8_t mode = data[0];
    NqMID* text = GlueMemAlloc(int32_t(size), 0); // the text and its NUL
    char* p = static_cast<char*>(GlueMemLock(text));
    std::memcpy(p, data + 1, size - 1);
    GlueMemUnlock(text);
    WBXMLDoc doc{};
    doc.varList = VarsSetValueStr(nullptr, "x", "(a,b)");
    FlaxSetBuiltInPage(mode & 0x10);
    switch (mode & 3) {
    case 0: {
        NqMID* out = FlaxExpand(&doc, text);
        if (out) check(GlueGetMIDSize(out) <= kFlaxMaxText + 1 || out == text);
        drop(out);
        break;
    }
    case 1: {
        int32_t v = 0;
        FlaxExpandInteger(&doc, text, &v);
        break;
    }
    case 2: {
        int32_t n = FlaxCount(&doc, text);
        check(n >= 0);
        for (int32_t i = 0; i < n && i < 8; ++i) {
            NqMID* e = FlaxElement(&doc, text, i);
            NqMID* x = e ? FlaxExpand(&doc, e) : nullptr;
            drop(x);
            drop(e);
        }
        break;
    }
    default: {
        NqMID* name = GlueMemNewFromBytes("x", 2);
        GlueMemRetain(text);
        NqMID* out = FlaxSubstitute(text, name, text);
        drop(out);
        drop(name);
        break;
    }
    }
    FlaxSetBuiltInPage(0);
    FlaxResetAliasCache();
    drop(doc.varList);
    drop(text);
    return 0;
}
