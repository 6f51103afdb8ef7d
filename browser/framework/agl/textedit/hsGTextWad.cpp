// The text-edit engine's text bytes in one movable handle.
#include <cstring>

#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_assert.h"

void hsGTextWad::Clear() {
    if (fMID) NqMidUnref(fMID);
    fMID = nullptr;
}

void hsGTextWad::Clamp(int32_t* offset, int32_t* count) const {
    int32_t length = Length();
    if (*offset < 0) *offset = 0;
    if (*offset > length) *offset = length;
    if (*count < 0) *count = 0;
    if (*count > length - *offset) *count = length - *offset;
}

int32_t hsGTextWad::Get(int32_t offset, int32_t count, void* dst) const {
    Clamp(&offset, &count);
    if (count <= 0) return 0;
    if (dst) NqMidRead(fMID, offset, count, dst);
    return count;
}

void hsGTextWad::Insert(int32_t offset, int32_t count, const void* src) {
    if (count <= 0) return;
    int32_t length = Length();
    if (offset < 0) offset = 0;
    if (offset > length) offset = length;
    if (!fMID) {
        fMID = NqMidAlloc(count, 4);
    } else {
        NqMidResize(fMID, length + count);
    }
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(fMID));
    memmove(p + offset + count, p + offset, size_t(length - offset));
    if (src) memcpy(p + offset, src, size_t(count));
    NqMidUnlock(fMID);
}

int32_t hsGTextWad::Delete(int32_t offset, int32_t count) {
    Clamp(&offset, &count);
    if (count <= 0) return 0;
    int32_t length = Length();
    if (count == length) {
        Clear();
        return count;
    }
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(fMID));
    memmove(p + offset, p + offset + count, size_t(length - offset - count));
    NqMidUnlock(fMID);
    NqMidResize(fMID, length - count);
    return count;
}

uint8_t* hsGTextWad::Lock(int32_t offset, int32_t length) {
    NQ_ASSERT(offset + length <= this->Length());
    if (!fMID) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(fMID));
    return p ? p + offset : nullptr;
}

void hsGTextWad::Unlock() {
    if (fMID) NqMidUnlock(fMID);
}
