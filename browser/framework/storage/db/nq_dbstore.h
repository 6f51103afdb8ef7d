// The block store under every record database and the HTTP cache: one file of fixed-size blocks
// holding a doubly linked list of variable-length records (numbered by their first block), a
// small global data area in block 0, one global record outside the list, and a bitmap of free
// blocks kept in a chain from block 1 behind a stale marker in the header.
//
// File layout (little-endian): block 0 bytes 0-27 the header {link 0, -, head, tail, 0, "NQDB",
// version 1, 5, block size, free-map blocks (0 = stale), pending, global record, -}, then the
// global data; a record's first block {next block, -, next record, previous record, size, data},
// each further block {next block, -, data}.
//
// Everything read from the file is outside input: a link past the file's last block, a loop or a
// size that no chain of the file could hold throws ("S32", 4); every walk is bounded by the
// file's block count. Seeks, reads and writes that fall short throw 7, 8 and 9; a wrong magic
// throws 11. Callers catch them with NQ_TRY.
#pragma once

#include <cstdint>

enum : int32_t {
    kNqDBErrBrokenChain = 4,
    kNqDBErrSeek = 7,
    kNqDBErrRead = 8,
    kNqDBErrWrite = 9,
    kNqDBErrBadMagic = 11,
};

enum : int32_t { kNqDBStoreHeaderSize = 28 };

// One piece of a record's content. A piece whose bit (1 << its position) is set in the piece
// list's handle mask is a memory handle (an NqMID*): length 0 takes the whole handle, and the
// handle is locked only while its bytes are copied.
struct NqDBPiece {
    const void* data;
    int32_t length;
};

class NqEvent;

class NqDBStore {
  public:
    // Block size: 128 for 0, else the largest power of two not above the request, 32 to 512.
    static int32_t BlockSizeFor(int32_t requested);
    static NqDBStore* Create(const char* path, int32_t requestedBlockSize);
    static NqDBStore* Open(const char* path); // nil for a missing, short or unknown-version file
    static void Close(NqDBStore* store);
    static NqDBStore* FirstOpen(); // the ring of open stores, nil when none is open
    NqDBStore* nextOpen() const { return fRingNext; }

    // Records. sync flushes the file after the change.
    uint16_t appendRecord(const NqDBPiece* pieces, int32_t count, bool sync,
                          uint32_t handleMask = 0);
    uint16_t replaceRecord(uint16_t oldIndex, const NqDBPiece* pieces, int32_t count, bool sync,
                           uint32_t handleMask = 0);
    void deleteRecord(uint16_t index, bool sync);
    void deleteAllRecords();
    int32_t readRecord(uint16_t index, void* buffer, int32_t length, int32_t offset);
    // The whole record into a heap block (freed with NqFree); a chain shorter than the size
    // says throws ("S32", 4).
    uint8_t* readRecordAlloc(uint16_t index, int32_t* size);
    int32_t getRecordSize(uint16_t index);
    uint16_t firstRecord() const { return fHead[0]; }
    uint16_t lastRecord() const { return fHead[1]; }
    uint16_t nextRecord(uint16_t index);
    uint16_t prevRecord(uint16_t index);
    int32_t countRecords();
    // Overwrites bytes inside a record without changing its size: in place when the range ends
    // in the block where it starts, else the blocks it touches are written anew and linked where
    // the old ones were. Answers the record's number, which changes when its first block does.
    uint16_t modifyRecord(uint16_t index, const void* data, int32_t offset, int32_t length,
                          bool sync);

    // Global data (bytes 28.. of block 0) and the global record.
    int32_t maxGlobalDataSize() const { return fBlockSize - kNqDBStoreHeaderSize; }
    bool writeGlobalData(const void* data, int32_t offset, int32_t length, bool sync);
    int32_t readGlobalData(void* buffer, int32_t offset, int32_t length);
    uint16_t globalRecord() const { return fGlobal; }
    void replaceGlobalRecord(const void* data, int32_t length);
    int32_t readGlobalRecord(void* buffer, int32_t length, int32_t offset);

    // Batches: a chain of unlinked records (newest first) and its splice with deletions.
    uint16_t insertUnlinked(uint16_t before, const void* data, int32_t size);
    void spliceChanges(const uint16_t* deletes, uint16_t chain, bool sync);

    // Maintenance.
    void flushFreeMap(bool passFailures);
    int32_t freeSpace() const;
    int32_t usedSpace() const;
    // Writes the free map (failures thrown on) and flushes the file; a given event is then
    // marked as a committed database change and posted (marked failed and posted when the
    // flush throws).
    void commit(NqEvent* event = nullptr);

    int32_t blockSize() const { return fBlockSize; }
    int32_t blockCount() const { return fBlocks; }
    bool freeMapDirty() const { return fDirty; }
    uint16_t headerFreeMapBlocks() const { return fMapBlocksField; }
    bool isBlockUsed(int32_t block) const;

  private:
    NqDBStore() = default;
    static NqDBStore* Attach(int32_t fd, const uint8_t* header, const char* path);
    void destroy();
    void abandon(); // closes the file and frees the store without writing anything
    friend class NqDBStoreGuard;

    // Block access, through the block buffer. A loose write changes only bytes that the repair
    // after an unclean close sets again from the rest of the file (previous links, the tail, the
    // free map's bits): while the header on the file says the map is stale, it may reach the
    // file in any order.
    void readAt(int32_t block, int32_t offset, void* buffer, int32_t length);
    void writeAt(int32_t block, int32_t offset, const void* buffer, int32_t length,
                 bool loose = false);
    void writeHeader(bool flush);
    void flushFile();                      // the buffer written out, then the file flushed
    void checkBlock(uint32_t block) const; // a record or chain block of this file, else throws 4
    uint16_t chainLink(uint16_t block);
    struct Links {
        uint16_t chain, next, prev;
        uint32_t size;
    };
    Links readLinks(uint16_t record);
    void setNext(uint16_t record, uint16_t next);
    void setPrev(uint16_t record, uint16_t prev);
    uint16_t writeChain(const NqDBPiece* pieces, int32_t count, uint32_t handleMask, uint16_t next,
                        uint16_t prev);

    // The free map.
    void loadFreeMap();
    void rebuildFreeMap();
    void touchMap(); // the stale marker before the first change after a flush
    void markChain(uint16_t first);
    void setBit(uint32_t block);
    void clearBit(uint32_t block); // block inside the map
    uint16_t allocBlock();
    void freeBlock(uint16_t block);
    void freeChain(uint16_t first);
    bool growMap(int32_t bytes);
    int32_t chainBlocks(uint16_t* out, int32_t room);

    // The block buffer (nq_dbstore_buffer.cpp): whole pages of blocks read in one transfer and
    // kept; while the header on the file says the free map is stale, changes stay in the pages
    // and are written out at a flush or a sync: first the fresh blocks (handed out, reached by
    // nothing on the file yet), then the loose changes, then the one other block changed, in
    // one write (a full buffer writes out its fresh blocks). Blocks freed meanwhile are given
    // back to the map only after that, so that no block the file still reaches is written
    // over. A cut thus leaves the file as it was before the buffered changes or after them.
    struct Page {
        uint8_t* bytes; // nil while the slot is empty
        int32_t first;  // the page's first block
        uint32_t stamp; // last use
        uint64_t dirty; // blocks changed since they were read or written
    };
    enum : int32_t { kPages = 8, kPageBytes = 4096 }; // a page: at most 64 blocks
    bool fileMapStale() const { return (fDiskHeader[20] | fDiskHeader[21] << 8) == 0; }
    Page* pageOf(int32_t block);
    void fileSeek(int32_t at);
    void fileRead(int32_t at, void* buffer, int32_t length);
    void fileWrite(int32_t at, const void* buffer, int32_t length);
    void writeRun(Page* page, int32_t from, int32_t to);
    void spill(bool loose);
    void writeBuffer();
    void settleFresh(int32_t link);
    void dropBuffer();
    bool isFresh(uint16_t block) const;
    void markFresh(uint16_t block);
    void releaseBlock(uint16_t block); // a block freed while the buffer holds changes

    // Repair after an unclean close.
    void repair();
    bool inList(uint16_t record);

    int32_t fFd = -1;
    char* fPath = nullptr;
    int32_t fBlockSize = 0;
    uint16_t fHead[2] = {0, 0}; // head and tail, the header's bytes 4-7
    uint16_t fMapBlocksField = 0;
    uint16_t fPending = 0;
    uint16_t fGlobal = 0;
    uint8_t fHeader[kNqDBStoreHeaderSize] = {};
    uint32_t* fMap = nullptr;
    int32_t fMapBytes = 0;
    int32_t fSearchWord = 0;
    bool fMapFull = false; // a search found no free bit and none was cleared since
    uint8_t* fBuffer = nullptr;
    int32_t fBlocks = 0;
    bool fDirty = false;
    Page fPages[kPages] = {};
    uint32_t fStamp = 0;
    int32_t fPageBlocks = 0; // blocks a page
    int32_t fPageBytes = 0;
    int32_t fPos = -1;       // the file's position, -1 when not known
    int32_t fFileSize = 0;   // bytes on the file
    int32_t fEnd = 0;        // bytes on the file once the buffer is written
    int32_t fLinkBlock = -1; // the one buffered block written last, -1 for none
    uint8_t fDiskHeader[kNqDBStoreHeaderSize] = {}; // the header as the file holds it
    uint32_t* fFresh = nullptr; // blocks handed out that nothing on the file reaches yet
    int32_t fFreshWords = 0;
    int32_t fFreshCount = 0;
    uint16_t* fFreed = nullptr; // blocks freed since the buffer was last written out
    int32_t fFreedCount = 0;
    int32_t fFreedRoom = 0;
    NqDBStore* fRingNext = nullptr;
    NqDBStore* fRingPrev = nullptr;
};

void NqDBStore_Start();
void NqDBStore_Stop();
