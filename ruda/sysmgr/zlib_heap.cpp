#include "ruda/sysmgr/zlib_heap.h"

#include "ruda/port/mem/heap.h"

namespace {

voidpf heap_alloc(voidpf, uInt items, uInt size) {
    u64 n = u64(items) * size;
    if (n > 0xFFFFFFFFu) return Z_NULL;
    void* p = emalloc_nogc(u32(n));
    return is_error_ptr(p) ? Z_NULL : p;
}

void heap_free(voidpf, voidpf p) {
    efree(p);
}

} // namespace

void zlib_heap_attach(z_stream* stream) {
    stream->zalloc = heap_alloc;
    stream->zfree = heap_free;
    stream->opaque = Z_NULL;
}
