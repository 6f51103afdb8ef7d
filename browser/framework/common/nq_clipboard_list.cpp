#include "browser/framework/common/nq_clipboard_list.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_device_port.h"

bool NqClipboardList::add(const char* text) {
    return fBag.addMostRecent(text, kMaxEntries) != kNqStringBagRefused;
}

NqMID* NqClipboardList::serialize() const {
    int32_t size = fBag.writeTo(nullptr, nullptr);
    NqMID* mid = NqMidNew(4 + size);
    uint8_t* out = static_cast<uint8_t*>(NqMidLock(mid));
    nq_memcpy(out, &fMode, 4);
    uint8_t* cursor = out + 4;
    int32_t remaining = size;
    fBag.writeTo(&cursor, &remaining);
    NqMidUnlock(mid);
    return mid;
}

bool NqClipboardList::deserialize(const void* block, int32_t size) {
    if (!block || size < 4) {
        fBag.clear();
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(block);
    uint32_t mode;
    nq_memcpy(&mode, in, 4);
    const uint8_t* cursor = in + 4;
    int32_t remaining = size - 4;
    if (!fBag.readFrom(&cursor, &remaining)) return false;
    fMode = mode;
    return true;
}

bool NqClipboardList::load() {
    if (DevClipPending() != 1) return false;
    int32_t size = DevClipGetText(nullptr, 0);
    if (size <= 0) return false;
    NqMID* mid = NqMidAlloc(size, 3);
    void* data = NqMidLock(mid);
    if (!data) {
        if (mid) NqMidDelete(mid);
        return false;
    }
    bool ok = DevClipGetText(static_cast<char*>(data), size) == size && deserialize(data, size);
    NqMidUnlock(mid);
    NqMidDelete(mid);
    return ok;
}

void NqClipboardList::save() const {
    NqMID* mid = serialize();
    const void* data = NqMidLock(mid);
    DevClipPutText(kClipboardFormat, static_cast<const char*>(data), NqMidGetSize(mid));
    NqMidUnlock(mid);
    NqMidUnref(mid);
}
