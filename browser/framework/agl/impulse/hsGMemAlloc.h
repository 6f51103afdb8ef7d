// The engine's memory: locked blocks over memory handles, and a chunk allocator that carves
// small pieces out of such blocks and frees them all at once.
#pragma once

#include <cstddef>
#include <cstdint>

// A locked block of size bytes; throws ("S32", 1) when memory runs out.
void* hsGMemAlloc(int32_t size);
// The same, null when memory runs out.
void* hsGMemAllocOrNull(int32_t size);
void hsGMemFree(void* block);

class hsGChunkAlloc {
  public:
    explicit hsGChunkAlloc(int32_t minSize) : fMinSize(minSize) {}
    ~hsGChunkAlloc() { Reset(); }
    hsGChunkAlloc(const hsGChunkAlloc&) = delete;
    hsGChunkAlloc& operator=(const hsGChunkAlloc&) = delete;

    void Reset();
    // A piece of size bytes (4-aligned when asked), holding a copy of source when given.
    void* Allocate(int32_t size, const void* source, bool align);
    // The same, null when memory runs out.
    void* AllocateOrNull(int32_t size, const void* source, bool align);
    int32_t TotalSize() const { return fTotal; }

    struct Block {
        Block* fNext;
        uint8_t* fFree;
        int32_t fFreeBytes;
    };
    const Block* Head() const { return fHead; }

  private:
    int32_t fMinSize;
    Block* fHead = nullptr;
    int32_t fTotal = 0;
};
