// The block store's free map: one bit a block (1 used or past the file's end), loaded from the
// chain at block 1, rebuilt from the records after an unclean close, written back at a flush.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"

namespace {

[[noreturn]] void fail(int32_t code) {
    NqThrow(kNqExceptionType, code);
}

int32_t ones(uint32_t w) {
    return __builtin_popcount(w);
}

// Frees a heap block when an exception passes.
class ArrayGuard : public NqStackCleanup {
  public:
    explicit ArrayGuard(void* block) : fBlock(block) {}
    ~ArrayGuard() override { NqFree(fBlock); }

  private:
    void* fBlock;
};

} // namespace

bool NqDBStore::growMap(int32_t bytes) {
    auto* grown = static_cast<uint32_t*>(NqReallocEx(fMap, fMapBytes + bytes, kNqMemSeverityFatal));
    std::memset(reinterpret_cast<uint8_t*>(grown) + fMapBytes, 0xFF, size_t(bytes));
    fMap = grown;
    fMapBytes += bytes;
    return true;
}

void NqDBStore::setBit(uint32_t block) {
    if (int32_t(block / 8) < fMapBytes) fMap[block / 32] |= 1u << (block % 32);
}

void NqDBStore::clearBit(uint32_t block) {
    fMap[block / 32] &= ~(1u << (block % 32));
    fMapFull = false;
}

bool NqDBStore::isBlockUsed(int32_t block) const {
    if (block < 0 || block / 8 >= fMapBytes) return true;
    return (fMap[block / 32] >> (block % 32)) & 1;
}

// Marks every block of a chain used; a loop or a link past the file throws ("S32", 4).
void NqDBStore::markChain(uint16_t first) {
    int32_t steps = 0;
    for (uint16_t b = first; b; b = chainLink(b)) {
        checkBlock(b);
        if (++steps > fBlocks) fail(kNqDBErrBrokenChain);
        setBit(b);
    }
}

void NqDBStore::loadFreeMap() {
    int32_t bpb = fBlockSize - 4;
    if (fMapBlocksField >= fBlocks) fail(kNqDBErrBrokenChain); // more map than file
    fMapBytes = fMapBlocksField * bpb;
    fMap = static_cast<uint32_t*>(NqMallocEx(fMapBytes, kNqMemSeverityFatal));
    std::memset(fMap, 0xFF, size_t(fMapBytes));
    uint16_t block = 1;
    for (int32_t i = 0; i < fMapBlocksField && block; i++) {
        checkBlock(block);
        readAt(block, 0, fBuffer, fBlockSize);
        std::memcpy(reinterpret_cast<uint8_t*>(fMap) + i * bpb, fBuffer + 4, size_t(bpb));
        block = uint16_t(fBuffer[0] | fBuffer[1] << 8);
    }
    // A damaged map must not hand out block 0, its own chain or blocks past the file.
    while (fMapBytes * 8 < fBlocks)
        growMap(bpb);
    for (int32_t b = fBlocks; b < fMapBytes * 8 && b % 32; b++)
        setBit(uint32_t(b));
    for (int32_t w = (fBlocks + 31) / 32; w < fMapBytes / 4; w++)
        fMap[w] = 0xFFFFFFFFu;
    setBit(0);
    markChain(1);
    fMapFull = false;
    fDirty = false;
}

void NqDBStore::rebuildFreeMap() {
    int32_t bpb = fBlockSize - 4;
    int32_t b = fBlocks;
    int32_t len = (b / (8 * bpb) + 1) * bpb;
    auto* map = static_cast<uint32_t*>(NqMallocEx(len, kNqMemSeverityFatal));
    if (fMap) NqFree(fMap);
    fMap = map;
    fMapBytes = len;
    int32_t words = len / 4;
    for (int32_t w = 0; w < words; w++)
        fMap[w] = w < b / 32 ? 0 : 0xFFFFFFFFu;
    if (b / 32 < words) fMap[b / 32] = 0xFFFFFFFFu << (b % 32);
    fSearchWord = 0;
    fMapFull = false;
    setBit(0);
    int32_t steps = 0;
    for (uint16_t r = fHead[0]; r; r = readLinks(r).next) {
        if (++steps > fBlocks) fail(kNqDBErrBrokenChain);
        markChain(r);
    }
    if (fBlocks > 1) markChain(1);
    if (fGlobal) markChain(fGlobal);
    fDirty = true;
}

void NqDBStore::touchMap() {
    if (fDirty) return;
    if (fMapBlocksField) {
        fMapBlocksField = 0;
        writeHeader(true);
    }
    fDirty = true;
}

uint16_t NqDBStore::allocBlock() {
    touchMap();
    // The first free bit from the last word that had one, round to it again; a file with no
    // free block grows at its end without searching again until a bit is cleared.
    int32_t words = fMapBytes / 4;
    for (int32_t i = 0, w = words ? fSearchWord % words : 0; !fMapFull && i < words; i++) {
        if (fMap[w] != 0xFFFFFFFFu) {
            int32_t bit = __builtin_ctz(~fMap[w]);
            fMap[w] |= 1u << bit;
            fSearchWord = w;
            markFresh(uint16_t(w * 32 + bit));
            return uint16_t(w * 32 + bit);
        }
        if (++w == words) w = 0;
    }
    fMapFull = true;
    if (fBlocks >= 65536) return 0; // no block number left
    int32_t block = fBlocks++;
    if (block / 8 >= fMapBytes) growMap(fBlockSize - 4);
    markFresh(uint16_t(block));
    return uint16_t(block);
}

void NqDBStore::freeBlock(uint16_t block) {
    touchMap();
    releaseBlock(block);
}

void NqDBStore::freeChain(uint16_t first) {
    int32_t steps = 0;
    uint16_t b = first;
    while (b) {
        if (++steps > fBlocks) fail(kNqDBErrBrokenChain);
        uint16_t next = chainLink(b);
        freeBlock(b);
        b = next;
    }
}

// The free-map chain from block 1: its blocks into out (at most room), the count answered.
int32_t NqDBStore::chainBlocks(uint16_t* out, int32_t room) {
    int32_t n = 0;
    for (uint16_t b = fBlocks > 1 ? 1 : 0; b; b = chainLink(b)) {
        if (n >= room || n >= fBlocks) fail(kNqDBErrBrokenChain);
        out[n++] = b;
    }
    return n;
}

void NqDBStore::flushFreeMap(bool passFailures) {
    if (!fDirty) return;
    NQ_TRY(frame) {
        int32_t bpb = fBlockSize - 4;
        NQ_ASSERT_MSG((fMapBytes % bpb) == 0, "( size % bytesPerBlock ) == 0");
        int32_t room = fBlocks + 64;
        auto* chain = static_cast<uint16_t*>(NqMallocEx(room * 2, kNqMemSeverityFatal));
        ArrayGuard guard(chain);
        int32_t have = chainBlocks(chain, room);
        int32_t kept =
            have; // blocks of the chain on the file, their links unchanged but the last's
        if (have * bpb > fMapBytes) growMap(have * bpb - fMapBytes); // never shortened
        while (have < fMapBytes / bpb) {
            uint16_t b = allocBlock();
            if (!b || have >= room) fail(kNqDBErrWrite);
            chain[have++] = b;
        }
        for (int32_t i = 0; i < have; i++) {
            uint16_t next = i + 1 < have ? chain[i + 1] : 0;
            fBuffer[0] = uint8_t(next);
            fBuffer[1] = uint8_t(next >> 8);
            fBuffer[2] = fBuffer[3] = 0;
            std::memcpy(fBuffer + 4, reinterpret_cast<uint8_t*>(fMap) + i * bpb, size_t(bpb));
            // Only the map's bits change in a kept block whose link stays: the repair rebuilds
            // them.
            bool loose = i + 1 < kept || (i + 1 == kept && have == kept);
            writeAt(chain[i], 0, fBuffer, fBlockSize, loose);
        }
        fMapBlocksField = uint16_t(have);
        writeHeader(true);
        fDirty = false;
    }
    NQ_CATCH(frame) {
        if (passFailures) NqThrow(frame.fType, frame.fValue);
    }
    NQ_END_TRY
}

int32_t NqDBStore::freeSpace() const {
    int32_t zeros = 0;
    for (int32_t w = 0; w < fMapBytes / 4; w++)
        if (fMap[w] != 0xFFFFFFFFu) zeros += 32 - ones(fMap[w]);
    return zeros * fBlockSize;
}

int32_t NqDBStore::usedSpace() const {
    int32_t used = 0;
    for (int32_t b = 0; b < fBlocks; b++)
        used += isBlockUsed(b);
    return used * fBlockSize;
}
