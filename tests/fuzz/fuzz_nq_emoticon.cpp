// Emoticon text and emoticon resources from outside: the first byte picks what the rest is.
// 0: text converted to code points and back with the built-in set: an answer of "nothing
//    replaced" must give the text back unchanged, and the text coming back must hold no code
//    point of the set; 1: a picker string: the cells counted must be what the items give, and
//    no item may lie outside the private use area; 2: a resource image loaded as an emoticon
//    set, then used to convert the image's own bytes.
#include <cstdint>
#include <cstring>

#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqEmotPickerString.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/resource/nq_resources.h"
#include "tests/fuzz/nq_fuzz_core.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

NqEmotMgr* builtin() {
    static bool started = false;
    if (!started) {
        nq_fuzz::start_core();
        NqUnicodeImage::ResetRegistry();
        NqEmotMgr::Start();
        started = true;
    }
    return NqEmotMgr::LoadManager(nullptr);
}

void convert(NqEmotMgr* set, const char* text, int32_t n) {
    NqString cps, back;
    bool replaced = set->textToCodePoints(text, n, &cps);
    if (!replaced && (cps.length() != n || memcmp(cps.text(), text, size_t(n)) != 0))
        __builtin_trap();
    set->codePointsToText(cps.text(), cps.length(), &back);
    uint32_t first, last;
    set->getRange(&first, &last);
    if (first == 0) return;
    // The set's code points in UTF-8 all begin 0xEF 0x98..0xBF or 0xEE; look for each.
    for (uint32_t c = first; c <= last; c++) {
        char b[4] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                     char(0x80 | (c & 0x3F)), 0};
        bool inInput = memmem(text, size_t(n), b, 3) != nullptr;
        if (!inInput && memmem(back.text(), size_t(back.length()), b, 3)) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NqEmotMgr* set = builtin();
    if (!set || size == 0 || size > 65536) {
        if (set) set->Release();
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    int32_t n = int32_t(size - 1);
    switch (data[0] % 3) {
    case 0:
        convert(set, text, n);
        break;
    case 1: {
        NqTArray<NqUnicodeImage*> items;
        bool any = NqEmotPicker_ParseString(text, n, set, &items);
        if (any != (items.count() > 0)) __builtin_trap();
        int32_t cells = 0;
        for (int32_t i = 0; i < items.count(); i++) {
            uint32_t a, b;
            items[i]->getRange(&a, &b);
            if (a > b || a < NqUnicodeImage::kFirstPrivate || b > NqUnicodeImage::kLastPrivate)
                __builtin_trap();
            cells += int32_t(b - a + 1);
        }
        if (cells != NqEmotPicker_CountCells(items)) __builtin_trap();
        NqEmotPicker_ReleaseItems(&items);
        break;
    }
    default: {
        NqResImage image = {text, uint32_t(n)};
        if (NqResources* r = NqResourceFactory::OpenROM(&image)) {
            auto* loaded = new NqEmotMgr;
            loaded->load(r);
            r->Release();
            convert(loaded, text, n);
            loaded->Release();
        }
        break;
    }
    }
    set->Release();
    return 0;
}
