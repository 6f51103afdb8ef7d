// The suite's XML reader and the read-only DOM's loaders over any bytes. The first byte picks
// the path: the reader alone, a tree built from the text (trimmed or not), or the loader of
// compiled resources; every tree that loads is walked to its last string.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_xml_parser.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// No system resources are needed here.
extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

// Checks what the reader hands over: names are never empty and every range lies in the
// input or a copy of it.
class Checker : public NqXMLParser {
  public:
    int32_t depth = 0;
    bool startElement(const char* n, int32_t l) override {
        if (l <= 0 || !n) __builtin_trap();
        if (++depth > kMaxDepth) __builtin_trap();
        touch(n, l);
        return true;
    }
    bool attribute(const char* n, int32_t l, const char* v, int32_t vl) override {
        if (l <= 0 || vl < 0) __builtin_trap();
        touch(n, l);
        touch(v, vl);
        return true;
    }
    bool characters(const char* t, int32_t l) override {
        if (l <= 0) __builtin_trap();
        touch(t, l);
        return true;
    }
    bool endElement(const char* n, int32_t l) override {
        depth--;
        touch(n, l);
        return true;
    }
    uint32_t sum = 0;
    void touch(const char* p, int32_t l) {
        for (int32_t i = 0; i < l; i++)
            sum += uint8_t(p[i]);
    }
};

uint32_t walk(const NqRODomNode* n, int32_t depth) {
    uint32_t sum = 0;
    if (depth > NqRODom::kMaxDepth) __builtin_trap();
    for (; n; n = word_ptr<const NqRODomNode>(n->fNext)) {
        sum += uint32_t(strlen(NqRODom::GetName(n)));
        for (int32_t i = 0; i < NqRODom::GetAttrCount(n); i++) {
            const char* v;
            sum += uint32_t(strlen(NqRODom::GetAttrAt(n, i, &v)) + strlen(v));
        }
        if (n->fChild) sum += walk(word_ptr<const NqRODomNode>(n->fChild), depth + 1);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    uint8_t kind = data[0] % 4;
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<char> in(data + 1, data + size);
    if (kind == 0) {
        Checker c;
        bool ok = c.parse(in.data(), int32_t(in.size()));
        if (ok && c.depth != 0) __builtin_trap();
    } else if (kind <= 2) {
        NqRODom dom(in.data(), int32_t(in.size()), nullptr, kind == 1);
        if (dom.valid()) walk(dom.getRootNode(), 0);
    } else {
        NqRODom dom;
        NqMID* mid = in.empty() ? nullptr : NqMidFromBytes(in.data(), int32_t(in.size()), 4);
        if (dom.loadCompiled(mid, nullptr)) {
            walk(dom.getRootNode(), 0);
            // A sound load copies back out the same tree.
            NqRODom copy(dom, dom.getRootNode(), nullptr, true);
            if (!copy.valid()) __builtin_trap();
        }
    }
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
