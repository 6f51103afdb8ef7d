// The WAX rewrite of any compiled page: the bytes open as a deck, are rewritten, and a rewrite
// keeps the page's header, stays within what a document can hold and leaves no loop binding
// behind. The rewritten page is rewritten once more, as a page that passes twice would be.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/taxi/taxi.h"
#include "browser/engine/wax/wax_vars.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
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

// The rewrite of the bytes (held in a block of exactly their size), or empty.
std::vector<uint8_t> rewrite(const std::vector<uint8_t>& page) {
    std::vector<uint8_t> out;
    WBXMLDoc doc;
    if (page.empty() || !WmlDocOpen(&doc, page.data(), int32_t(page.size()))) return out;
    TaxiDocumentHasWax(&doc);
    NqMID* mid = TaxiRewrite(&doc);
    check(WaxVarsCount() == 0);
    if (!mid) return out;
    int32_t n = GlueGetMIDSize(mid);
    check(n <= int32_t(doc.deckOffset) + kTaxiMaxOutput + 1);
    const auto* p = static_cast<const uint8_t*>(GlueMemLock(mid));
    out.assign(p, p + n);
    GlueMemUnlock(mid);
    GlueMemRelease(mid);
    check(out.size() >= doc.deckOffset &&
          std::memcmp(out.data(), page.data(), doc.deckOffset) == 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > 16384) return 0;
    std::vector<uint8_t> page(data, data + size);
    std::vector<uint8_t> once = rewrite(page);
    if (!once.empty()) rewrite(once);
    return 0;
}
