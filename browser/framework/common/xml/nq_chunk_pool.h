// NqChunkPool: strings cut from pinned chunks, freed all at once. A request that does not fit
// the newest chunk gets a chunk of the minimum size, or of exactly its own size when larger
// (that chunk is full at once and becomes the newest).
#pragma once

#include <cstdint>

class NqChunkPool {
  public:
    explicit NqChunkPool(int32_t chunkMin = 256) : fChunkMin(chunkMin) {}
    ~NqChunkPool() { Clear(); }
    NqChunkPool(const NqChunkPool&) = delete;
    NqChunkPool& operator=(const NqChunkPool&) = delete;

    void SetChunkMin(int32_t chunkMin) { fChunkMin = chunkMin; }
    void* Alloc(int32_t size);
    char* CopyString(const char* src, int32_t length = -1); // stored with a NUL
    void Clear();
    int32_t ChunkCount() const;

  private:
    struct Chunk {
        Chunk* next;
        char* cursor;
        char* end;
    };
    Chunk* fChunks = nullptr;
    int32_t fChunkMin;
};
