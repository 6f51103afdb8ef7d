// The block store: creating, opening and closing, block access and the record list.
#include "browser/framework/storage/db/nq_dbstore.h"

#include <cstring>
#include <new>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

NqDBStore* gRing;   // one member of the ring of open stores
uint32_t gRingHeap; // the heap the ring's stores live on

// The open stores live on the suite heap: when the memory manager has started again since they
// were opened, they went with the old heap.
void forget_old_ring() {
    uint32_t now = NqMemoryManager_Generation();
    if (now == gRingHeap) return;
    gRingHeap = now;
    gRing = nullptr;
}

const uint8_t kMagic[4] = {'N', 'Q', 'D', 'B'};

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

[[noreturn]] void fail(int32_t code) {
    NqThrow(kNqExceptionType, code);
}

// Closes a file when an exception passes before the store owns it.
class FileGuard : public NqStackCleanup {
  public:
    explicit FileGuard(int32_t fd) : fFd(fd) {}
    ~FileGuard() override {
        if (fFd >= 0) NqFsClose(fFd);
    }
    int32_t release() {
        int32_t fd = fFd;
        fFd = -1;
        return fd;
    }

  private:
    int32_t fFd;
};

// Frees a heap block when an exception passes.
class BlockGuard : public NqStackCleanup {
  public:
    explicit BlockGuard(void* block) : fBlock(block) {}
    ~BlockGuard() override {
        if (fBlock) NqFree(fBlock);
    }
    void* release() {
        void* b = fBlock;
        fBlock = nullptr;
        return b;
    }

  private:
    void* fBlock;
};

// Reads the pieces of a record's content one run after another. A handle piece's length is
// capped by its handle (0 = the whole handle); the handle is locked only while bytes are copied.
class PieceCursor {
  public:
    PieceCursor(const NqDBPiece* pieces, int32_t count, uint32_t handleMask)
        : fPieces(pieces), fCount(count), fMask(handleMask) {}
    bool isHandle(int32_t i) const { return i < 32 && (fMask >> i & 1u); }
    int32_t lengthOf(int32_t i) const {
        int32_t n = fPieces[i].length;
        if (isHandle(i)) {
            auto* mid = static_cast<NqMID*>(const_cast<void*>(fPieces[i].data));
            int32_t whole = mid ? NqMidGetSize(mid) : 0;
            if (n == 0 || n > whole) n = whole;
        }
        return n > 0 ? n : 0;
    }
    int32_t size() const {
        int32_t total = 0;
        for (int32_t i = 0; i < fCount; i++)
            total += lengthOf(i);
        return total;
    }
    void take(uint8_t* out, int32_t n) {
        while (n > 0 && fIndex < fCount) {
            int32_t left = lengthOf(fIndex) - fAt;
            if (left <= 0) {
                fIndex++;
                fAt = 0;
                continue;
            }
            int32_t k = left < n ? left : n;
            if (isHandle(fIndex)) {
                auto* mid = static_cast<NqMID*>(const_cast<void*>(fPieces[fIndex].data));
                auto* p = static_cast<const uint8_t*>(NqMidLock(mid));
                if (p)
                    std::memcpy(out, p + fAt, size_t(k));
                else
                    std::memset(out, 0, size_t(k));
                NqMidUnlock(mid);
            } else {
                std::memcpy(out, static_cast<const uint8_t*>(fPieces[fIndex].data) + fAt,
                            size_t(k));
            }
            out += k;
            n -= k;
            fAt += k;
        }
    }

  private:
    const NqDBPiece* fPieces;
    int32_t fCount;
    uint32_t fMask;
    int32_t fIndex = 0;
    int32_t fAt = 0;
};

} // namespace

int32_t NqDBStore::BlockSizeFor(int32_t requested) {
    if (requested == 0) return 128;
    int32_t size = 512;
    while (size > 32 && size > requested)
        size >>= 1;
    return size;
}

NqDBStore* NqDBStore::Create(const char* path, int32_t requestedBlockSize) {
    int32_t bs = BlockSizeFor(requestedBlockSize);
    int32_t fd = NqFsOpen(path, 770);
    if (fd < 0) return nullptr;
    FileGuard guard(fd);
    uint8_t* blocks = static_cast<uint8_t*>(NqMallocEx(2 * bs, kNqMemSeverityFatal));
    BlockGuard blocksGuard(blocks);
    std::memset(blocks, 0, size_t(bs));
    std::memcpy(blocks + 12, kMagic, 4);
    blocks[16] = 1;
    blocks[17] = 5;
    put16(blocks + 18, uint32_t(bs));
    put16(blocks + 20, 1);
    std::memset(blocks + bs, 0xFF, size_t(bs));
    put32(blocks + bs, 0); // block 1's link and reserved half word
    if (NqFsWrite(fd, blocks, 2 * bs) != 2 * bs) fail(kNqDBErrWrite);
    NqFsFlush(fd);
    uint8_t header[kNqDBStoreHeaderSize];
    std::memcpy(header, blocks, sizeof header);
    NqFree(blocksGuard.release());
    NqDBStore* store = Attach(fd, header, path);
    guard.release();
    return store;
}

NqDBStore* NqDBStore::Open(const char* path) {
    int32_t fd = NqFsOpen(path, 2);
    if (fd < 0) return nullptr;
    FileGuard guard(fd);
    uint8_t header[kNqDBStoreHeaderSize];
    int32_t n = NqFsRead(fd, header, sizeof header);
    if (n < 0) fail(kNqDBErrRead);
    if (n < int32_t(sizeof header)) return nullptr;
    if (std::memcmp(header + 12, kMagic, 4) != 0) fail(kNqDBErrBadMagic);
    if (header[16] != 1) return nullptr;
    int32_t bs = get16(header + 18);
    if (bs < 32 || bs > 512 || (bs & (bs - 1))) return nullptr;
    NqDBStore* store = Attach(fd, header, path);
    guard.release();
    return store;
}

// Closes a store that an exception leaves half attached.
class NqDBStoreGuard : public NqStackCleanup {
  public:
    explicit NqDBStoreGuard(NqDBStore* s) : fStore(s) {}
    ~NqDBStoreGuard() override {
        if (fStore) fStore->abandon();
    }
    NqDBStore* fStore;
};

NqDBStore* NqDBStore::Attach(int32_t fd, const uint8_t* header, const char* path) {
    auto* s = static_cast<NqDBStore*>(NqMallocEx(sizeof(NqDBStore), kNqMemSeverityFatal));
    new (s) NqDBStore();
    s->fFd = fd;
    NqDBStoreGuard guard(s);
    std::memcpy(s->fHeader, header, kNqDBStoreHeaderSize);
    s->fHead[0] = get16(header + 4);
    s->fHead[1] = get16(header + 6);
    s->fBlockSize = get16(header + 18);
    s->fMapBlocksField = get16(header + 20);
    s->fPending = get16(header + 22);
    s->fGlobal = get16(header + 24);
    size_t len = std::strlen(path) + 1;
    s->fPath = static_cast<char*>(NqMallocEx(int32_t(len), kNqMemSeverityFatal));
    std::memcpy(s->fPath, path, len);
    s->fBuffer = static_cast<uint8_t*>(NqMallocEx(s->fBlockSize, kNqMemSeverityFatal));
    int32_t end = NqFsSeek(fd, 0, 2);
    if (end < 0) fail(kNqDBErrSeek);
    s->fPos = end;
    s->fFileSize = s->fEnd = end;
    std::memcpy(s->fDiskHeader, header, kNqDBStoreHeaderSize);
    s->fPageBlocks = kPageBytes / s->fBlockSize > 64 ? 64 : kPageBytes / s->fBlockSize;
    s->fPageBytes = s->fPageBlocks * s->fBlockSize;
    int32_t blocks = (end + s->fBlockSize - 1) / s->fBlockSize;
    s->fBlocks = blocks > 65536 ? 65536 : blocks;
    if (s->fMapBlocksField != 0) {
        s->loadFreeMap();
    } else {
        s->fDirty = true; // the on-disk map is stale already
        s->repair();
        s->rebuildFreeMap();
    }
    guard.fStore = nullptr;
    forget_old_ring();
    if (gRing) {
        s->fRingNext = gRing;
        s->fRingPrev = gRing->fRingPrev;
        gRing->fRingPrev->fRingNext = s;
        gRing->fRingPrev = s;
    } else {
        s->fRingNext = s->fRingPrev = s;
        gRing = s;
    }
    return s;
}

void NqDBStore::abandon() {
    if (fFd >= 0) NqFsClose(fFd);
    fFd = -1;
    destroy();
}

void NqDBStore::destroy() {
    dropBuffer();
    if (fMap) NqFree(fMap);
    if (fBuffer) NqFree(fBuffer);
    if (fPath) NqFree(fPath);
    this->~NqDBStore();
    NqFree(this);
}

void NqDBStore::Close(NqDBStore* s) {
    if (!s) return;
    if (s->fRingNext == s) {
        gRing = nullptr;
    } else {
        s->fRingPrev->fRingNext = s->fRingNext;
        s->fRingNext->fRingPrev = s->fRingPrev;
        if (gRing == s) gRing = s->fRingNext;
    }
    s->fRingNext = s->fRingPrev = nullptr;
    s->flushFreeMap(false);
    NQ_TRY(frame) {
        s->writeBuffer(); // what a clean map left buffered (none: a buffer needs a stale map)
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    NqFsClose(s->fFd);
    s->fFd = -1;
    s->destroy();
}

NqDBStore* NqDBStore::FirstOpen() {
    forget_old_ring();
    return gRing;
}

void NqDBStore_Start() {
    gRing = nullptr;
}

void NqDBStore_Stop() {
    forget_old_ring();
    while (gRing)
        NqDBStore::Close(gRing);
}

// Block access (the buffer's transfers are in nq_dbstore_buffer.cpp).

void NqDBStore::writeHeader(bool flush) {
    put16(fHeader + 4, fHead[0]);
    put16(fHeader + 6, fHead[1]);
    put16(fHeader + 20, fMapBlocksField);
    put16(fHeader + 22, fPending);
    put16(fHeader + 24, fGlobal);
    // Only the tail changed: the repair finds it again from the next links.
    bool loose = std::memcmp(fHeader + 4, fDiskHeader + 4, 2) == 0 &&
                 std::memcmp(fHeader + 20, fDiskHeader + 20, 6) == 0;
    writeAt(0, 0, fHeader, kNqDBStoreHeaderSize, loose);
    if (flush) flushFile();
}

void NqDBStore::checkBlock(uint32_t block) const {
    if (block == 0 || int32_t(block) >= fBlocks) fail(kNqDBErrBrokenChain);
}

uint16_t NqDBStore::chainLink(uint16_t block) {
    uint8_t link[2];
    readAt(block, 0, link, 2);
    uint16_t next = get16(link);
    if (next) checkBlock(next);
    return next;
}

NqDBStore::Links NqDBStore::readLinks(uint16_t record) {
    checkBlock(record);
    uint8_t b[12];
    readAt(record, 0, b, 12);
    Links l{get16(b), get16(b + 4), get16(b + 6), get32(b + 8)};
    if (l.chain) checkBlock(l.chain);
    if (l.next) checkBlock(l.next);
    if (l.prev) checkBlock(l.prev);
    // No chain of this file holds more: the size is damaged.
    if (l.size > uint32_t(fBlocks) * uint32_t(fBlockSize - 4)) fail(kNqDBErrBrokenChain);
    return l;
}

void NqDBStore::setNext(uint16_t record, uint16_t next) {
    if (record == 0) {
        fHead[0] = next;
        return; // written with the header
    }
    uint8_t b[2];
    put16(b, next);
    writeAt(record, 4, b, 2);
}

void NqDBStore::setPrev(uint16_t record, uint16_t prev) {
    if (record == 0) {
        fHead[1] = prev;
        return;
    }
    uint8_t b[2];
    put16(b, prev);
    writeAt(record, 6, b, 2, true); // the repair sets previous links from the next ones
}

// Writes a record's content into newly allocated blocks: the first block's number, 0 when no
// block could be found (the blocks taken so far are given back).
uint16_t NqDBStore::writeChain(const NqDBPiece* pieces, int32_t count, uint32_t handleMask,
                               uint16_t next, uint16_t prev) {
    PieceCursor cursor(pieces, count, handleMask);
    int32_t size = cursor.size();
    uint16_t first = allocBlock();
    if (!first) return 0;
    uint16_t current = first;
    std::memset(fBuffer, 0, 12);
    put16(fBuffer + 4, next);
    put16(fBuffer + 6, prev);
    put32(fBuffer + 8, uint32_t(size));
    int32_t n = size < fBlockSize - 12 ? size : fBlockSize - 12;
    cursor.take(fBuffer + 12, n);
    int32_t used = 12 + n;
    int32_t left = size - n;
    while (left > 0) {
        uint16_t more = allocBlock();
        if (!more) return 0; // the blocks taken stay used until the map is rebuilt
        put16(fBuffer, more);
        writeAt(current, 0, fBuffer, used);
        current = more;
        std::memset(fBuffer, 0, 4);
        n = left < fBlockSize - 4 ? left : fBlockSize - 4;
        cursor.take(fBuffer + 4, n);
        used = 4 + n;
        left -= n;
    }
    writeAt(current, 0, fBuffer, used);
    return first;
}

uint16_t NqDBStore::appendRecord(const NqDBPiece* pieces, int32_t count, bool sync,
                                 uint32_t handleMask) {
    uint16_t tail = fHead[1];
    uint16_t rec = writeChain(pieces, count, handleMask, 0, tail);
    if (!rec) return 0;
    setNext(tail, rec);
    fHead[1] = rec;
    writeHeader(sync);
    return rec;
}

uint16_t NqDBStore::replaceRecord(uint16_t oldIndex, const NqDBPiece* pieces, int32_t count,
                                  bool sync, uint32_t handleMask) {
    if (oldIndex == 0) {
        NqAssertFailed("Attempt to modify record zero", __FILE__, __LINE__);
        return 0;
    }
    Links old = readLinks(oldIndex);
    uint16_t rec = writeChain(pieces, count, handleMask, old.next, old.prev);
    if (!rec) return 0;
    setNext(old.prev, rec);
    setPrev(old.next, rec);
    if (old.prev == 0 || old.next == 0)
        writeHeader(sync);
    else if (sync)
        flushFile();
    freeChain(oldIndex);
    return rec;
}

void NqDBStore::deleteRecord(uint16_t index, bool sync) {
    Links l = readLinks(index);
    setNext(l.prev, l.next);
    setPrev(l.next, l.prev);
    if (l.prev == 0 || l.next == 0)
        writeHeader(sync);
    else if (sync)
        flushFile();
    freeChain(index);
}

void NqDBStore::deleteAllRecords() {
    fHead[0] = fHead[1] = 0;
    touchMap();
    writeHeader(true);
    rebuildFreeMap();
}

int32_t NqDBStore::getRecordSize(uint16_t index) {
    return int32_t(readLinks(index).size);
}

uint16_t NqDBStore::nextRecord(uint16_t index) {
    return index ? readLinks(index).next : fHead[0];
}

uint16_t NqDBStore::prevRecord(uint16_t index) {
    return index ? readLinks(index).prev : fHead[1];
}

int32_t NqDBStore::countRecords() {
    int32_t n = 0;
    for (uint16_t r = fHead[0]; r; r = readLinks(r).next)
        if (++n > fBlocks) fail(kNqDBErrBrokenChain); // the list loops
    return n;
}

int32_t NqDBStore::readRecord(uint16_t index, void* buffer, int32_t length, int32_t offset) {
    Links l = readLinks(index);
    if (offset < 0 || length <= 0 || uint32_t(offset) >= l.size) return 0;
    if (uint32_t(offset) + uint32_t(length) > l.size) length = int32_t(l.size - uint32_t(offset));
    auto* out = static_cast<uint8_t*>(buffer);
    uint16_t block = index;
    int32_t start = 12; // data offset inside the current block
    int32_t steps = 0;
    uint32_t skipped = 0;
    while (offset >= fBlockSize - start) { // skip to the block that holds offset
        offset -= fBlockSize - start;
        skipped += uint32_t(fBlockSize - start);
        block = chainLink(block);
        if (!block) return 0; // the chain ends before its size says
        if (++steps > fBlocks) fail(kNqDBErrBrokenChain);
        start = 4;
    }
    bool toEnd = uint32_t(offset) + uint32_t(length) == l.size - skipped;
    int32_t copied = 0;
    while (copied < length) {
        int32_t n = fBlockSize - start - offset;
        if (n > length - copied) n = length - copied;
        readAt(block, start + offset, out + copied, n);
        copied += n;
        offset = 0;
        if (copied == length) {
            // The chain ends where the size says, or it loops or runs on.
            if (toEnd && chainLink(block) != 0) fail(kNqDBErrBrokenChain);
            break;
        }
        block = chainLink(block);
        if (!block) break;
        if (++steps > fBlocks) fail(kNqDBErrBrokenChain);
        start = 4;
    }
    return copied;
}

uint8_t* NqDBStore::readRecordAlloc(uint16_t index, int32_t* size) {
    int32_t n = getRecordSize(index);
    auto* data = static_cast<uint8_t*>(NqMallocEx(n ? n : 1, kNqMemSeverityFatal));
    BlockGuard guard(data);
    if (readRecord(index, data, n, 0) != n) fail(kNqDBErrBrokenChain);
    *size = n;
    return static_cast<uint8_t*>(guard.release());
}

uint16_t NqDBStore::modifyRecord(uint16_t index, const void* data, int32_t offset, int32_t length,
                                 bool sync) {
    if (index == 0) {
        NqAssertFailed("index != 0", __FILE__, __LINE__);
        fail(kNqDBErrBrokenChain);
    }
    Links l = readLinks(index);
    if (offset < 0 || length < 0 || uint32_t(offset) + uint32_t(length) > l.size) {
        NqAssertFailed("offset + change_len <= first->record.size", __FILE__, __LINE__);
        return index;
    }
    if (length == 0) return index;
    // The block holding offset, the block before it in the chain (0 for the first) and where
    // the block's data begins in the record.
    uint16_t before = 0;
    uint16_t block = index;
    int32_t start = 12;
    uint32_t pos = 0;
    int32_t steps = 0;
    while (uint32_t(offset) >= pos + uint32_t(fBlockSize - start)) {
        pos += uint32_t(fBlockSize - start);
        before = block;
        block = chainLink(block);
        if (!block || ++steps > fBlocks) fail(kNqDBErrBrokenChain);
        start = 4;
    }
    auto* in = static_cast<const uint8_t*>(data);
    int32_t at = offset - int32_t(pos);
    if (at + length <= fBlockSize - start) {
        writeAt(block, start + at, in, length);
        if (sync) flushFile();
        return index;
    }
    // The range leaves the block: the blocks it touches are copied with the change into new
    // blocks, the last new one linking to the old chain's rest, and only then linked in.
    uint32_t end = uint32_t(offset) + uint32_t(length);
    uint16_t firstNew = allocBlock();
    if (!firstNew) return index;
    uint16_t current = firstNew;
    uint16_t old = block;
    uint16_t olds[2]; // the first and the last old block replaced
    olds[0] = block;
    for (;;) {
        uint32_t room = uint32_t(fBlockSize - start);
        uint32_t used = l.size - pos < room ? l.size - pos : room;
        readAt(old, 0, fBuffer, start + int32_t(used));
        uint32_t from = uint32_t(offset) > pos ? uint32_t(offset) : pos;
        uint32_t to = end < pos + used ? end : pos + used;
        std::memcpy(fBuffer + start + (from - pos), in + (from - uint32_t(offset)), to - from);
        bool last = end <= pos + used;
        uint16_t more = 0;
        if (!last) {
            more = allocBlock();
            if (!more) return index; // the new blocks stay used until the map is rebuilt
            put16(fBuffer, more);
        } // else the old link leads on to the rest of the record
        writeAt(current, 0, fBuffer, start + int32_t(used));
        olds[1] = old;
        if (last) break;
        pos += used;
        uint16_t next = chainLink(old);
        if (!next || ++steps > fBlocks) fail(kNqDBErrBrokenChain);
        old = next;
        current = more;
        start = 4;
    }
    uint16_t number = index;
    if (before) {
        uint8_t b[2];
        put16(b, firstNew);
        writeAt(before, 0, b, 2);
        if (sync) flushFile();
    } else if (index == fGlobal) {
        number = fGlobal = firstNew;
        writeHeader(true);
    } else {
        number = firstNew;
        setNext(l.prev, firstNew);
        setPrev(l.next, firstNew);
        if (l.prev == 0 || l.next == 0)
            writeHeader(sync);
        else if (sync)
            flushFile();
    }
    // The old blocks, by the links they still hold.
    for (uint16_t b = olds[0];;) {
        uint16_t next = b == olds[1] ? 0 : chainLink(b);
        freeBlock(b);
        if (!next) break;
        b = next;
    }
    return number;
}

// Global data and the global record.

bool NqDBStore::writeGlobalData(const void* data, int32_t offset, int32_t length, bool sync) {
    if (offset < 0 || length < 0 || kNqDBStoreHeaderSize + offset + length > fBlockSize)
        return false;
    if (length) writeAt(0, kNqDBStoreHeaderSize + offset, data, length);
    if (sync) flushFile();
    return true;
}

int32_t NqDBStore::readGlobalData(void* buffer, int32_t offset, int32_t length) {
    if (offset < 0 || length < 0 || kNqDBStoreHeaderSize + offset + length > fBlockSize) {
        NqAssertFailed("sizeof( HEADER ) + offset + len <= header->blockSize", __FILE__, __LINE__);
        return 0;
    }
    // Bytes of block 0 that were never written read as zeros.
    int32_t at = kNqDBStoreHeaderSize + offset;
    int32_t have = fEnd - at;
    if (have > length) have = length;
    std::memset(buffer, 0, size_t(length));
    if (have > 0) readAt(0, at, buffer, have);
    return length;
}

void NqDBStore::replaceGlobalRecord(const void* data, int32_t length) {
    NqDBPiece piece{data, length};
    uint16_t old = fGlobal;
    uint16_t rec = writeChain(&piece, 1, 0, 0, 0);
    if (!rec) return;
    fGlobal = rec;
    writeHeader(true);
    if (old) freeChain(old);
}

int32_t NqDBStore::readGlobalRecord(void* buffer, int32_t length, int32_t offset) {
    return fGlobal ? readRecord(fGlobal, buffer, length, offset) : 0;
}

// Batches.

uint16_t NqDBStore::insertUnlinked(uint16_t before, const void* data, int32_t size) {
    NqDBPiece piece{data, size};
    uint16_t prev = before ? readLinks(before).prev : 0;
    uint16_t rec = writeChain(&piece, 1, 0, before, prev);
    if (!rec) return 0;
    if (before) {
        setPrev(before, rec);
    } else {
        setPrev(rec, rec); // the first record names the last: itself
    }
    return rec;
}

void NqDBStore::spliceChanges(const uint16_t* deletes, uint16_t chain, bool sync) {
    if (!deletes) {
        NqAssertFailed("deletes", __FILE__, __LINE__);
        return;
    }
    int32_t count = 0;
    while (deletes[count]) {
        if (++count > fBlocks) fail(kNqDBErrBrokenChain);
    }
    if (count) {
        fPending = deletes[0];
        writeHeader(sync);
    }
    for (int32_t i = 0; i < count;) {
        // One run of deletions that follow one another in the list.
        int32_t j = i;
        Links first = readLinks(deletes[i]);
        Links last = first;
        while (j + 1 < count && last.next == deletes[j + 1]) {
            j++;
            last = readLinks(deletes[j]);
        }
        setNext(first.prev, last.next);
        setPrev(last.next, first.prev);
        if (first.prev == 0 || last.next == 0) writeHeader(false);
        setNext(deletes[j], j + 1 < count ? deletes[j + 1] : 0);
        i = j + 1;
    }
    if (chain) {
        Links c = readLinks(chain);
        uint16_t chainLast = c.prev;
        fPending = chain;
        writeHeader(sync);
        uint16_t tail = fHead[1];
        setPrev(chain, tail);
        setNext(tail, chain);
        fHead[1] = chainLast;
    }
    fPending = 0;
    writeHeader(sync);
    for (int32_t i = 0; i < count; i++)
        freeChain(deletes[i]);
}
