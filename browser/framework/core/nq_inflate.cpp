// The inflate wrapper of compressed resources: zlib with an 8 KB window, its memory from the
// suite's temporary buffers.
#include <zlib.h>

#include "browser/framework/core/nq_bytes.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr int kWindowBits = 13;

voidpf temp_alloc(voidpf, uInt items, uInt size) {
    uint64_t n = uint64_t(items) * size;
    if (n > 0x7FFFFFF0u) return Z_NULL;
    return NqTempAlloc(int32_t(n), 3);
}

void temp_free(voidpf, voidpf p) {
    NqTempFree(p);
}

} // namespace

int32_t NqInflate(void* destination, uint32_t* dstSize, const void* source, uint32_t srcSize) {
    z_stream s{};
    s.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    s.avail_in = srcSize;
    s.next_out = static_cast<Bytef*>(destination);
    s.avail_out = *dstSize;
    s.zalloc = temp_alloc;
    s.zfree = temp_free;
    s.opaque = Z_NULL;
    int rc = inflateInit2_(&s, kWindowBits, "1.2.1", int(sizeof(z_stream)));
    if (rc != Z_OK) return rc;
    rc = inflate(&s, Z_FINISH);
    if (rc == Z_STREAM_END) {
        *dstSize = uint32_t(s.total_out);
        return inflateEnd(&s);
    }
    inflateEnd(&s);
    return rc == Z_OK ? Z_BUF_ERROR : rc;
}
