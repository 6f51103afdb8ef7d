// Glyph descriptor records: sizes, copies, lookups, removal and the check value.
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/utils/hsGTypes.h"

namespace {

struct Entry {
    uint32_t tag;
    uint32_t length;
};

// The offset of the first entry with the tag, or 0. The walk never leaves the stored length.
uint32_t find_offset(const hsGGlyphDescriptor* desc, uint32_t tag) {
    uint32_t at = hsGGlyphDescriptor::kHeaderSize;
    for (uint32_t i = 0; i < desc->fCount; i++) {
        if (desc->fLength < sizeof(Entry) || at > desc->fLength - sizeof(Entry)) return 0;
        Entry e;
        memcpy(&e, desc->Bytes() + at, sizeof e);
        uint32_t step = sizeof(Entry) + hsGGlyphDescriptor::Pad(e.length);
        if (e.length > desc->fLength || step > desc->fLength - at) return 0;
        if (e.tag == tag) return at;
        at += step;
    }
    return 0;
}

} // namespace

uint32_t hsGGlyphDescriptor::ComputeSize(int32_t count, const uint32_t lengths[]) {
    uint32_t size = kHeaderSize + 8 * uint32_t(count > 0 ? count : 0);
    for (int32_t i = 0; i < count; i++)
        size += Pad(lengths[i]);
    return size;
}

hsGGlyphDescriptor* hsGGlyphDescriptor::Alloc(uint32_t size) {
    if (size < kHeaderSize || size > 0x7FFFFFF0u) hsGThrowBadState();
    auto* desc = static_cast<hsGGlyphDescriptor*>(hsGMemAlloc(int32_t(size)));
    desc->fLength = kHeaderSize;
    desc->fCheck = 0;
    desc->fCount = 0;
    return desc;
}

hsGGlyphDescriptor* hsGGlyphDescriptor::AllocFor(int32_t count, const uint32_t lengths[]) {
    return Alloc(ComputeSize(count, lengths));
}

hsGGlyphDescriptor* hsGGlyphDescriptor::Copy(const hsGGlyphDescriptor* src,
                                             hsGGlyphDescriptor* dst) {
    if (dst == src) return dst;
    if (!dst) dst = Alloc(src->fLength);
    memcpy(dst, src, src->fLength);
    return dst;
}

void hsGGlyphDescriptor::Free(hsGGlyphDescriptor* desc) {
    hsGMemFree(desc);
}

const void* hsGGlyphDescriptor::Find(const hsGGlyphDescriptor* desc, uint32_t tag,
                                     uint32_t* length, void* buffer) {
    uint32_t at = find_offset(desc, tag);
    if (!at) return nullptr;
    Entry e;
    memcpy(&e, desc->Bytes() + at, sizeof e);
    const uint8_t* data = desc->Bytes() + at + sizeof(Entry);
    if (length) *length = e.length;
    if (buffer) memcpy(buffer, data, e.length);
    return data;
}

void hsGGlyphDescriptor::Remove(hsGGlyphDescriptor* desc, uint32_t tag) {
    uint32_t at = find_offset(desc, tag);
    if (!at) return;
    Entry e;
    memcpy(&e, desc->Bytes() + at, sizeof e);
    uint32_t step = sizeof(Entry) + Pad(e.length);
    memmove(desc->Bytes() + at, desc->Bytes() + at + step, desc->fLength - at - step);
    desc->fLength -= step;
    desc->fCount--;
}

void hsGGlyphDescriptor::ComputeCheck(hsGGlyphDescriptor* desc) {
    desc->fCheck = 0;
    uint32_t sum = 0;
    const uint8_t* p = desc->Bytes();
    for (uint32_t i = 0; i < desc->fLength / 4; i++) {
        uint32_t w;
        memcpy(&w, p + 4 * i, 4);
        sum += w;
    }
    desc->fCheck = sum;
}
