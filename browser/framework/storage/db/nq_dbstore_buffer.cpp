// The block store's buffer: pages of whole blocks read from the file in one transfer and kept,
// and, while the file's header says the free map is stale, the changes of many operations
// written out together.
//
// Why a cut cannot mix states: while the header on the file holds a stale map, the next open
// repairs the file from its next links, chains and sizes alone. A buffered change is one of
// three kinds: a change to a fresh block (handed out, and reached by nothing on the file yet:
// blocks freed meanwhile go back to the map only after the buffer is written), a loose change
// (previous links, the tail, the map's bits: the repair sets them again), or a change to any
// other block. At most one block of the last kind is buffered; a change to a second one writes
// the buffer out first. Writing out puts the fresh blocks on the file, then the loose changes
// (the file still reads as before them; a loose link then never names a block past the file's
// end), then that one block in one write, which takes the file from the state before the
// buffered changes to the state after them; the blocks that block now leads to are fresh no
// more. A sync, a flush and the header's map turning clean write the buffer out; a full buffer
// writes out its fresh blocks. While the file's map is clean, every change is written through
// at once, as without a buffer.
#include <cstring>
#include <initializer_list>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"

namespace {

[[noreturn]] void fail(int32_t code) {
    NqThrow(kNqExceptionType, code);
}

const uint8_t kZeros[512] = {};

} // namespace

void NqDBStore::fileSeek(int32_t at) {
    if (fPos == at) return;
    fPos = -1;
    if (NqFsSeek(fFd, at, 0) != at) fail(kNqDBErrSeek);
    fPos = at;
}

void NqDBStore::fileRead(int32_t at, void* buffer, int32_t length) {
    fileSeek(at);
    fPos = -1;
    if (NqFsRead(fFd, buffer, length) != length) fail(kNqDBErrRead);
    fPos = at + length;
}

void NqDBStore::fileWrite(int32_t at, const void* buffer, int32_t length) {
    fileSeek(at);
    fPos = -1;
    if (NqFsWrite(fFd, buffer, length) != length) fail(kNqDBErrWrite);
    fPos = at + length;
    if (at + length > fFileSize) fFileSize = at + length;
    if (at < kNqDBStoreHeaderSize) {
        int32_t n = kNqDBStoreHeaderSize - at < length ? kNqDBStoreHeaderSize - at : length;
        std::memcpy(fDiskHeader + at, buffer, size_t(n));
        if (!fileMapStale() && fFreshCount) { // written through from now on
            std::memset(fFresh, 0, size_t(fFreshWords) * 4);
            fFreshCount = 0;
        }
    }
}

// The page holding a block, read in when it is not held (out of memory throws, as for the
// store's other buffers; a nil page would leave the caller to read and write the file itself).
NqDBStore::Page* NqDBStore::pageOf(int32_t block) {
    int32_t first = block - block % fPageBlocks;
    Page* empty = nullptr;
    Page* oldest = nullptr;
    for (Page& p : fPages) {
        if (p.bytes && p.first == first) {
            p.stamp = ++fStamp;
            return &p;
        }
        if (!p.bytes) {
            if (!empty) empty = &p;
        } else if (!p.dirty && (!oldest || p.stamp < oldest->stamp)) {
            oldest = &p;
        }
    }
    Page* p = empty;
    if (p) {
        p->bytes = static_cast<uint8_t*>(NqMallocEx(fPageBytes, kNqMemSeverityFatal));
        if (!p->bytes) p = nullptr;
    }
    if (!p && !oldest) {
        spill(false); // every page holds changes: the fresh blocks go out
        for (Page& q : fPages)
            if (q.bytes && !q.dirty && (!oldest || q.stamp < oldest->stamp)) oldest = &q;
        if (!oldest) {
            // Every page still holds a change: all out, then every page is clean (the
            // write may have read pages in: look again).
            writeBuffer();
            return pageOf(block);
        }
    }
    if (!p) p = oldest;
    p->first = -1; // not valid until read
    p->dirty = 0;
    int32_t at = first * fBlockSize;
    int32_t have = fFileSize - at;
    if (have > fPageBytes) have = fPageBytes;
    if (have < 0) have = 0;
    if (have) fileRead(at, p->bytes, have);
    std::memset(p->bytes + have, 0, size_t(fPageBytes - have));
    p->first = first;
    p->stamp = ++fStamp;
    return p;
}

void NqDBStore::readAt(int32_t block, int32_t offset, void* buffer, int32_t length) {
    NQ_ASSERT_MSG(offset + length <= fBlockSize, "offset + len <= header->blockSize");
    if (block >= fBlocks) fail(kNqDBErrBrokenChain);
    int32_t at = block * fBlockSize + offset;
    if (at + length > fEnd) fail(kNqDBErrRead); // past the file's end
    Page* p = pageOf(block);
    if (!p) {
        fileRead(at, buffer, length);
        return;
    }
    std::memcpy(buffer, p->bytes + (block - p->first) * fBlockSize + offset, size_t(length));
}

void NqDBStore::writeAt(int32_t block, int32_t offset, const void* buffer, int32_t length,
                        bool loose) {
    NQ_ASSERT_MSG(offset + length <= fBlockSize, "offset + len <= header->blockSize");
    if (block > fBlocks) fail(kNqDBErrSeek); // never leaves a hole in the file
    int32_t at = block * fBlockSize + offset;
    if (!fileMapStale()) {
        // A clean map on the file: written through, the held page kept equal to the file.
        fileWrite(at, buffer, length);
        if (at + length > fEnd) fEnd = at + length;
        for (Page& p : fPages)
            if (p.bytes && p.first == block - block % fPageBlocks)
                std::memcpy(p.bytes + (block - p.first) * fBlockSize + offset, buffer,
                            size_t(length));
        return;
    }
    bool linking = !loose && !isFresh(uint16_t(block));
    if (linking && fLinkBlock >= 0 && fLinkBlock != block) writeBuffer();
    Page* p = pageOf(block);
    if (!p) {
        writeBuffer(); // what is buffered reaches the file before this change
        fileWrite(at, buffer, length);
        if (at + length > fEnd) fEnd = at + length;
        return;
    }
    std::memcpy(p->bytes + (block - p->first) * fBlockSize + offset, buffer, size_t(length));
    p->dirty |= uint64_t(1) << (block - p->first);
    if (linking) fLinkBlock = block;
    if (at + length > fEnd) fEnd = at + length;
}

// Writes the blocks from..to of a page (as far as the file will reach) in one transfer; the
// file is first lengthened with zeros to where they begin.
void NqDBStore::writeRun(Page* page, int32_t from, int32_t to) {
    int32_t at = from * fBlockSize;
    int32_t end = (to + 1) * fBlockSize;
    if (end > fEnd) end = fEnd;
    while (fFileSize < at) {
        int32_t n = at - fFileSize;
        if (n > int32_t(sizeof kZeros)) n = int32_t(sizeof kZeros);
        fileWrite(fFileSize, kZeros, n);
    }
    if (end > at) fileWrite(at, page->bytes + (from - page->first) * fBlockSize, end - at);
    for (int32_t b = from; b <= to; b++)
        page->dirty &= ~(uint64_t(1) << (b - page->first));
}

// Puts on the file every buffered change but the one block written last: blocks handed out
// since then and loose changes, which the file's state does not depend on.
void NqDBStore::spill(bool loose) {
    // The pages in the order of their blocks, so that the file grows without holes; each page's
    // changed blocks in runs.
    Page* order[kPages];
    int32_t n = 0;
    for (Page& p : fPages) {
        if (!p.bytes || !p.dirty) continue;
        int32_t i = n++;
        while (i > 0 && order[i - 1]->first > p.first) {
            order[i] = order[i - 1];
            i--;
        }
        order[i] = &p;
    }
    // The fresh blocks first: a loose change may name one of them (a previous link), and a
    // link past the file's end would make the file unreadable.
    // Loose changes wait for the buffer to be written whole (a full buffer spills only the
    // fresh blocks, which keeps the file's writes in order of its blocks).
    for (int32_t pass = 0; pass < (loose ? 2 : 1); pass++) {
        auto wanted = [&](Page* p, int32_t b) {
            int32_t block = p->first + b;
            return (p->dirty >> b & 1) && block != fLinkBlock &&
                   isFresh(uint16_t(block)) == (pass == 0);
        };
        for (int32_t k = 0; k < n; k++) {
            Page* p = order[k];
            for (int32_t b = 0; b < fPageBlocks;) {
                if (!wanted(p, b)) {
                    b++;
                    continue;
                }
                int32_t e = b;
                while (e + 1 < fPageBlocks && wanted(p, e + 1))
                    e++;
                writeRun(p, p->first + b, p->first + e);
                b = e + 1;
            }
        }
    }
}

void NqDBStore::writeBuffer() {
    spill(true);
    int32_t link = fLinkBlock;
    if (link >= 0) {
        for (Page& p : fPages)
            if (p.bytes && p.first == link - link % fPageBlocks &&
                (p.dirty >> (link - p.first) & 1))
                writeRun(&p, link, link);
        fLinkBlock = -1;
        settleFresh(link);
    }
    // Everything is on the file: the freed blocks may be handed out again.
    for (int32_t i = 0; i < fFreedCount; i++) {
        uint16_t b = fFreed[i];
        if (b / 8 < fMapBytes) clearBit(b);
    }
    fFreedCount = 0;
}

// The block just written may lead the file to blocks handed out meanwhile: they, and those they
// lead to in turn, are no longer fresh. Links are followed through fresh blocks only (their
// chain and next-record fields; a continuation block's data read as links only makes more
// blocks count as reached). The rest stay fresh: chains still being written, unlinked records.
void NqDBStore::settleFresh(int32_t link) {
    if (fFreshCount == 0) return;
    uint16_t stack[64];
    int32_t n = 0;
    bool lost = false;
    auto reach = [&](uint32_t b) {
        if (b == 0 || int32_t(b) >= fBlocks || !isFresh(uint16_t(b))) return;
        fFresh[b / 32] &= ~(1u << (b % 32));
        fFreshCount--;
        if (n < int32_t(sizeof stack / sizeof stack[0]))
            stack[n++] = uint16_t(b);
        else
            lost = true;
    };
    auto follow = [&](int32_t block, bool header) {
        uint8_t b[26];
        int32_t want = header ? 26 : 8;
        int32_t have = fEnd - block * fBlockSize;
        if (have > want) have = want;
        if (have < 2) return;
        readAt(block, 0, b, have);
        if (header) {
            for (int32_t at : {4, 22, 24})
                if (at + 2 <= have) reach(uint32_t(b[at] | b[at + 1] << 8));
            return;
        }
        // The next record first, so that a chain's own blocks are taken from the stack first.
        if (have >= 6) reach(uint32_t(b[4] | b[5] << 8));
        reach(uint32_t(b[0] | b[1] << 8));
    };
    follow(link, link == 0);
    while (n > 0 && fFreshCount > 0 && !lost)
        follow(stack[--n], false);
    if (lost) { // too many branches to follow: none counts as fresh
        std::memset(fFresh, 0, size_t(fFreshWords) * 4);
        fFreshCount = 0;
    }
}

void NqDBStore::dropBuffer() {
    for (Page& p : fPages) {
        if (p.bytes) NqFree(p.bytes);
        p = Page{};
    }
    if (fFresh) NqFree(fFresh);
    fFresh = nullptr;
    fFreshWords = 0;
    fFreshCount = 0;
    if (fFreed) NqFree(fFreed);
    fFreed = nullptr;
    fFreedCount = fFreedRoom = 0;
    fLinkBlock = -1;
}

void NqDBStore::flushFile() {
    writeBuffer();
    NqFsFlush(fFd);
}

bool NqDBStore::isFresh(uint16_t block) const {
    return block / 32 < fFreshWords && (fFresh[block / 32] >> (block % 32) & 1);
}

// A block that cannot be noted counts as one the file may reach: its changes are then ordered
// as any other block's.
void NqDBStore::markFresh(uint16_t block) {
    if (!fileMapStale()) return;
    int32_t words = block / 32 + 1;
    if (words > fFreshWords) {
        int32_t grown = words + 64;
        auto* more = static_cast<uint32_t*>(NqRealloc(fFresh, grown * 4));
        if (!more) return;
        std::memset(more + fFreshWords, 0, size_t(grown - fFreshWords) * 4);
        fFresh = more;
        fFreshWords = grown;
    }
    if (!(fFresh[block / 32] >> (block % 32) & 1)) fFreshCount++;
    fFresh[block / 32] |= 1u << (block % 32);
}

void NqDBStore::releaseBlock(uint16_t block) {
    bool held = false; // a change the file does not have yet may still lead to the block
    for (Page& p : fPages)
        held |= p.bytes && p.dirty;
    if (held && !isFresh(block)) {
        if (fFreedCount == fFreedRoom) {
            int32_t grown = fFreedRoom + 128;
            auto* more = static_cast<uint16_t*>(NqRealloc(fFreed, grown * 2));
            if (more) {
                fFreed = more;
                fFreedRoom = grown;
            }
        }
        if (fFreedCount < fFreedRoom) {
            fFreed[fFreedCount++] = block;
            return;
        }
        writeBuffer();
    }
    if (block / 8 < fMapBytes) clearBit(block);
}
