#include "browser/framework/common/xml/nq_chunk_pool.h"

#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"

void* NqChunkPool::Alloc(int32_t size) {
    NQ_ASSERT(size >= 0);
    if (size < 0) size = 0;
    Chunk* c = fChunks;
    if (!c || c->end - c->cursor < size) {
        int32_t data = size > fChunkMin ? size : fChunkMin;
        c = static_cast<Chunk*>(NqMidAllocPinned(int32_t(sizeof(Chunk)) + data, 4));
        c->cursor = reinterpret_cast<char*>(c + 1);
        c->end = c->cursor + data;
        c->next = fChunks;
        fChunks = c;
    }
    void* p = c->cursor;
    c->cursor += size;
    return p;
}

char* NqChunkPool::CopyString(const char* src, int32_t length) {
    NQ_ASSERT(src);
    if (!src) src = "";
    if (length < 0) length = int32_t(strlen(src));
    char* p = static_cast<char*>(Alloc(length + 1));
    memcpy(p, src, size_t(length));
    p[length] = 0;
    return p;
}

void NqChunkPool::Clear() {
    while (fChunks) {
        Chunk* next = fChunks->next;
        NqMidFreePinned(fChunks);
        fChunks = next;
    }
}

int32_t NqChunkPool::ChunkCount() const {
    int32_t n = 0;
    for (Chunk* c = fChunks; c; c = c->next)
        n++;
    return n;
}
