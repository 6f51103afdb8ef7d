// The markup compiler on arbitrary text: CompileMarkup's output, when it succeeds, is a WBXML
// document that the reader opens and walks to its end (and that browse fetch prints); when it
// fails, the handle starts with a NUL-terminated message. DetectMarkupCharset on the same text
// leaves the text as it was.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_tree.h"
#include "tests/fuzz/nq_fuzz_core.h"

const char* TVGetResource(int32_t) {
    return "";
}

namespace {

using nq_fuzz::check;

void start() {
    nq_fuzz::start_core();
}

NqMID* handle_of(const uint8_t* data, size_t size) {
    NqMID* m = NqMidNew(int32_t(size));
    if (size) memcpy(NqMidGetPtr(m), data, size);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqMID* m = handle_of(data, size);
    int32_t code = CompileMarkup(0, m);
    const uint8_t* out = static_cast<const uint8_t*>(NqMidGetPtr(m));
    int32_t n = NqMidGetSize(m);
    if (code == 0) {
        WBXMLDoc doc;
        check(WmlDocOpen(&doc, out, n) == 1);
        uint32_t steps = 0;
        for (WBXMLDesc d = WBXMLGetRoot(&doc);; d = WBXMLNextNode(&doc, d)) {
            check(++steps <= doc.length + 1u);
            if (WBXMLDescKind(d) == kWBXMLElement) {
                for (WBXMLDesc a = WBXMLFirstAttribute(&doc, d); WBXMLDescKind(a) == kWBXMLAttribute;
                     a = WBXMLNextAttribute(&doc, a)) {
                    char value[16];
                    WBXMLGetAttributeValue(&doc, a, value, sizeof value);
                    check(memchr(value, 0, sizeof value) != nullptr);
                }
            }
            if (WBXMLDescKind(d) == kWBXMLEnd && WBXMLDescOffset(d) + 1u >= doc.length) break;
        }
        std::string tree, error;
        browse_tree("application/vnd.wap.wmlc", out, n, &tree, &error);
    } else {
        check(code == 1 || code == 2 || code == 9 || code == 12 || code == 13);
        check(n == 0 || memchr(out, 0, size_t(n)) != nullptr);
    }
    NqMidUnref(m);
    NqMID* t = handle_of(data, size);
    DetectMarkupCharset(t);
    size_t kept = size < size_t(kCompileMaxText) ? size : size_t(kCompileMaxText);
    check(NqMidGetSize(t) == int32_t(kept + 2) && (kept == 0 || !memcmp(NqMidGetPtr(t), data, kept)));
    NqMidUnref(t);
    NqMidLegacyReleaseAll();
    return 0;
}
