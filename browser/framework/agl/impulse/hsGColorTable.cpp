// Colour tables: entries in a handle, the inverse table and the two built-in palettes.
#include "browser/framework/agl/impulse/hsGColorTable.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"

hsGColorTable::hsGColorTable() {}

hsGColorTable::hsGColorTable(const uint8_t inverse[kInverseSize]) {
    fInverseTable = static_cast<uint8_t*>(NqOperatorNew(kInverseSize));
    memcpy(fInverseTable, inverse, kInverseSize);
    fFlags = kInverseSupplied;
}

hsGColorTable::~hsGColorTable() {
    if (fColorMID) {
        NQ_ASSERT(NqMidGetLocks(fColorMID) == 0 && NqMidGetRefs(fColorMID) == 1);
        NqMidDelete(fColorMID);
    }
    if (fInverseTable) NqOperatorDelete(fInverseTable);
}

void hsGColorTable::DropInverseTable() {
    if (fFlags & kInverseSupplied) return;
    if (fInverseTable) NqOperatorDelete(fInverseTable);
    fInverseTable = nullptr;
}

void hsGColorTable::SetCount(int32_t n) {
    if (n > kMaxColors) n = kMaxColors;
    if (n < 0) n = 0;
    if (uint32_t(n) == fCount) return;
    if (n > 0) {
        if (fColorMID) {
            if (!NqMidResizeEx(fColorMID, n * 4, 4)) return;
        } else {
            fColorMID = NqMidAlloc(n * 4, 4);
        }
        if (uint32_t(n) > fCount) {
            // New entries start transparent black.
            uint8_t* p = static_cast<uint8_t*>(NqMidLock(fColorMID));
            memset(p + fCount * 4, 0, size_t(n - int32_t(fCount)) * 4);
            NqMidUnlock(fColorMID);
        }
    } else if (fColorMID) {
        NQ_ASSERT(NqMidGetLocks(fColorMID) == 0 && NqMidGetRefs(fColorMID) == 1);
        NqMidDelete(fColorMID);
        fColorMID = nullptr;
    }
    fCount = uint32_t(n);
    DropInverseTable();
}

void hsGColorTable::SetColors(int32_t index, int32_t n, const uint32_t entries[]) {
    if (index < 0 || uint32_t(index) >= fCount) return;
    if (n > int32_t(fCount) - index) n = int32_t(fCount) - index;
    if (n <= 0) return;
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(fColorMID));
    memcpy(p + index * 4, entries, size_t(n) * 4);
    NqMidUnlock(fColorMID);
    DropInverseTable();
}

int32_t hsGColorTable::CopyColors(uint32_t out[kMaxColors]) const {
    int32_t n = int32_t(fCount);
    if (n > 0) {
        const uint8_t* p = static_cast<const uint8_t*>(NqMidLock(fColorMID));
        memcpy(out, p, size_t(n) * 4);
        NqMidUnlock(fColorMID);
    }
    for (int32_t i = n; i < kMaxColors; i++)
        out[i] = 0;
    return n;
}

uint32_t hsGColorTable::GetColor(int32_t i) const {
    if (i < 0 || uint32_t(i) >= fCount) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(NqMidLock(fColorMID));
    uint32_t v;
    memcpy(&v, p + i * 4, 4);
    NqMidUnlock(fColorMID);
    return v;
}

const uint8_t* hsGColorTable::GetInverseTable() {
    if (fInverseTable) return fInverseTable;
    fInverseTable = static_cast<uint8_t*>(NqOperatorNew(kInverseSize));
    if (!NQ_CHECK(fColorMID && fCount > 0)) {
        memset(fInverseTable, 0, kInverseSize);
        return fInverseTable;
    }
    const uint32_t* e = static_cast<const uint32_t*>(NqMidLock(fColorMID));
    for (int32_t i = 0; i < kInverseSize; i++) {
        int32_t r = 17 * ((i >> 8) & 15), g = 17 * ((i >> 4) & 15), b = 17 * (i & 15);
        int32_t best = 0, bestD = INT32_MAX;
        for (uint32_t k = 0; k < fCount; k++) {
            int32_t dr = r - int32_t(hsGGetR32(e[k])), dg = g - int32_t(hsGGetG32(e[k])),
                    db = b - int32_t(hsGGetB32(e[k]));
            int32_t d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = int32_t(k);
            }
        }
        fInverseTable[i] = uint8_t(best);
    }
    NqMidUnlock(fColorMID);
    return fInverseTable;
}

void hsGColorTable::SetDefaultColors() {
    SetCount(256);
    uint32_t c[256];
    static const uint8_t kLevels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    int32_t n = 0;
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++)
                c[n++] = hsGPack32(kLevels[r], kLevels[g], kLevels[b], 255);
    static const uint8_t kHalf[5] = {0x19, 0x4C, 0x7F, 0xB2, 0xE5};
    for (uint8_t m : kHalf) {
        c[n++] = hsGPack32(m, 0, 0, 255);
        c[n++] = hsGPack32(0, m, 0, 255);
        c[n++] = hsGPack32(0, 0, m, 255);
        c[n++] = hsGPack32(m, m, 0, 255);
        c[n++] = hsGPack32(m, 0, m, 255);
        c[n++] = hsGPack32(0, m, m, 255);
    }
    static const uint8_t kGreys[10] = {17, 34, 68, 85, 119, 136, 170, 187, 221, 238};
    for (uint8_t v : kGreys)
        c[n++] = hsGPack32(v, v, v, 255);
    SetColors(0, 256, c);
}

void hsGColorTable::Set332Colors() {
    SetCount(256);
    static const uint8_t L[8] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};
    static const uint8_t B[4] = {0, 85, 170, 255};
    uint32_t c[256];
    for (int i = 0; i < 64; i++)
        for (int k = 0; k < 4; k++)
            c[i * 4 + k] = hsGPack32(L[i / 8], L[i % 8], B[k], 255);
    SetColors(0, 256, c);
    if (!fInverseTable) fInverseTable = static_cast<uint8_t*>(NqOperatorNew(kInverseSize));
    for (int a = 0; a < kInverseSize; a++)
        fInverseTable[a] = uint8_t((a >> 9) << 5 | ((a >> 5) & 7) << 2 | ((a >> 2) & 3));
}

bool hsGColorTable::operator==(const hsGColorTable& o) const {
    if (this == &o) return true;
    if (fCount != o.fCount) return false;
    if (fCount == 0) return true;
    const void* a = NqMidLock(fColorMID);
    const void* b = NqMidLock(o.fColorMID);
    bool eq = memcmp(a, b, fCount * 4) == 0;
    NqMidUnlock(fColorMID);
    NqMidUnlock(o.fColorMID);
    return eq;
}
