#include "native/java/util/zip/zip_stream.h"

#include <cstring>

#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/zlib_heap.h"

namespace {

// The version text and record size every init call passes, as the stream record was laid out.
constexpr const char* kZlibVersion = "1.2.2";

ZipStep run(z_stream* s, const u8* in, u32 in_length, u8* out, u32 out_length,
            int (*call)(z_stream*, int, int), int a, int b) {
    s->next_in = const_cast<u8*>(in);
    s->avail_in = in_length;
    s->next_out = out;
    s->avail_out = out_length;
    int rc = call(s, a, b);
    ZipStep step{rc, in_length - s->avail_in, out_length - s->avail_out};
    // The stream keeps no pointer into the Java arrays between calls.
    s->next_in = nullptr;
    s->next_out = nullptr;
    s->avail_in = 0;
    s->avail_out = 0;
    return step;
}

int call_deflate(z_stream* s, int flush, int) {
    return deflate(s, flush);
}
int call_params(z_stream* s, int level, int strategy) {
    return deflateParams(s, level, strategy);
}
int call_inflate(z_stream* s, int, int) {
    return inflate(s, Z_PARTIAL_FLUSH);
}

} // namespace

void zip_attach_heap(z_stream* stream) {
    zlib_heap_attach(stream);
}

z_stream* zip_new_record(bool may_collect) {
    void* p = may_collect ? emallocz(sizeof(z_stream)) : emallocz_nogc(sizeof(z_stream));
    if (!p || is_error_ptr(p)) return nullptr;
    z_stream* s = static_cast<z_stream*>(p);
    zip_attach_heap(s);
    return s;
}

void zip_free_record(z_stream* stream) {
    efree(stream);
}

int zip_deflate_init(z_stream* stream, int level, int strategy, bool nowrap) {
    return deflateInit2_(stream, level, Z_DEFLATED, nowrap ? -MAX_WBITS : MAX_WBITS, 8, strategy,
                         kZlibVersion, int(sizeof(z_stream)));
}

int zip_inflate_init(z_stream* stream, bool nowrap) {
    return inflateInit2_(stream, nowrap ? -MAX_WBITS : MAX_WBITS, kZlibVersion,
                         int(sizeof(z_stream)));
}

ZipStep zip_deflate(z_stream* stream, const u8* in, u32 in_length, u8* out, u32 out_length,
                    int flush) {
    return run(stream, in, in_length, out, out_length, call_deflate, flush, 0);
}

ZipStep zip_deflate_params(z_stream* stream, const u8* in, u32 in_length, u8* out,
                           u32 out_length, int level, int strategy) {
    return run(stream, in, in_length, out, out_length, call_params, level, strategy);
}

ZipStep zip_inflate(z_stream* stream, const u8* in, u32 in_length, u8* out, u32 out_length) {
    return run(stream, in, in_length, out, out_length, call_inflate, 0, 0);
}
