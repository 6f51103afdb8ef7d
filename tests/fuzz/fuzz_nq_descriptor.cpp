// Download descriptors of any text (with and without a descriptor URL, as UTF-8 or as
// ISO-8859-1 converted the way the OTA sink converts it): every attribute found lies inside the
// descriptor's own copy, versions and sizes are in range, the status is one of the reader's,
// comparison holds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/download/nq_descriptor.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    std::vector<char> text;
    for (size_t i = 1; i < size; i++) {
        uint8_t c = data[i];
        if ((data[0] & 2) && c >= 0x80) {
            text.push_back(char(0xC0 | (c >> 6)));
            text.push_back(char(0x80 | (c & 0x3F)));
        } else {
            text.push_back(char(c));
        }
    }
    NqDescriptor* d = NqDescriptor::Create(3, text.data(), int32_t(text.size()),
                                           data[0] & 1 ? "http://host/dd" : nullptr);
    if (d) {
        const char* begin = d->text();
        const char* end = begin + d->textLength();
        for (int32_t i = 0; i < NqDescriptor::kAttributeCount; i++) {
            const char* a = d->attributeAt(i);
            if (!a) continue;
            // The version a descriptor without one reads as is the reader's own text.
            if (i == NqDescriptor::kVersion && strcmp(a, "1.0") == 0 && (a < begin || a >= end))
                continue;
            if (a < begin || a >= end || !*a) __builtin_trap();
            if (a + strlen(a) > end) __builtin_trap();
        }
        if (d->size() < 0 || d->major() > 99 || d->minor() > 99 || d->micro() > 99)
            __builtin_trap();
        int32_t status = d->status();
        if (status != 0 && status != 6 && status != 7 && status != 9) __builtin_trap();
        if (d->compare(d) != 0 && d->compare(d) != NqDescriptor::kNotComparable) __builtin_trap();
        d->Release();
    }
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
