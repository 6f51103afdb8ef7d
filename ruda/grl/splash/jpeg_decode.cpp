// JPEG decoding with libjpeg from a buffer in memory: the library's memory manager on the
// kernel heap, a memory source that never refills (a picture that asks for more data than it
// has, or skips past its end, fails), an error manager that returns to the caller instead of
// ending the program, and one decompressor behind a lock.
#include <cstddef>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#include "ruda/arm/sync/lock.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

// libjpeg's system-dependent memory calls (its jmemnobs member), on the kernel heap.
extern "C" {
void* jpeg_get_small(j_common_ptr, size_t n) {
    void* p = n <= 0x7FFFFFFF ? emalloc(u32(n)) : nullptr;
    return is_error_ptr(p) ? nullptr : p;
}
void jpeg_free_small(j_common_ptr, void* p, size_t) {
    if (p) efree(p);
}
void* jpeg_get_large(j_common_ptr c, size_t n) {
    return jpeg_get_small(c, n);
}
void jpeg_free_large(j_common_ptr c, void* p, size_t n) {
    jpeg_free_small(c, p, n);
}
size_t jpeg_mem_available(j_common_ptr, size_t, size_t max_bytes_needed, size_t) {
    return max_bytes_needed;
}
void jpeg_open_backing_store(j_common_ptr c, void*, long) {
    // Never asked for: every need is met in memory (jpeg_mem_available), else the picture fails.
    c->err->msg_code = JERR_NO_BACKING_STORE;
    c->err->error_exit(c);
}
long jpeg_mem_init(j_common_ptr) {
    return 0;
}
void jpeg_mem_term(j_common_ptr) {}
}

// The escape from an error inside the library: the kernel's jump buffers in the system, the C
// library's in host builds (the fuzz target).
#ifdef GRL_JPEG_HOST
#include <csetjmp>
using JpegEscape = std::jmp_buf;
#define JPEG_SETJMP(b) setjmp(b)
#define JPEG_LONGJMP(b) std::longjmp(b, 1)
#else
#include "ruda/arm/exceptions/jmpbuf.h"
using JpegEscape = JmpBuf;
#define JPEG_SETJMP(b) setjmp(&(b))
#define JPEG_LONGJMP(b) longjmp(&(b), 1)
#endif

namespace {

struct MemorySource {
    jpeg_source_mgr pub; // next byte, bytes left
    const JOCTET* data;
    bool start_of_file;
};

struct ErrorManager {
    jpeg_error_mgr pub;
    JpegEscape escape;
};

jpeg_decompress_struct g_decoder;
ErrorManager g_errors;
MemorySource g_source;
LockWord g_lock;
u16* g_pixels; // the picture being decoded, freed when the decoder gives up

void init_source(j_decompress_ptr d) {
    reinterpret_cast<MemorySource*>(d->src)->start_of_file = true;
}

// The buffer holds the whole picture: asking for more means it is cut short.
boolean fill_input_buffer(j_decompress_ptr d) {
    d->err->msg_code = JERR_INPUT_EOF;
    d->err->error_exit(reinterpret_cast<j_common_ptr>(d));
    return FALSE;
}

void skip_input_data(j_decompress_ptr d, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* s = d->src;
    if (size_t(count) > s->bytes_in_buffer) fill_input_buffer(d);
    s->next_input_byte += count;
    s->bytes_in_buffer -= size_t(count);
}

void term_source(j_decompress_ptr) {}

[[noreturn]] void error_exit(j_common_ptr c) {
    JPEG_LONGJMP(reinterpret_cast<ErrorManager*>(c->err)->escape);
}

// The library's own error manager (its jerror member) prints on the C library's stderr; this one
// names the message code on the debug channel instead.
void format_message(j_common_ptr c, char* buffer) {
    ksnprintf(buffer, JMSG_LENGTH_MAX, "libjpeg message %d", c->err->msg_code);
}

void output_message(j_common_ptr c) {
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
    kprintf("jpeg: %s\n", text);
}

void reset_error_mgr(j_common_ptr c) {
    c->err->num_warnings = 0;
    c->err->msg_code = 0;
}

void emit_message(j_common_ptr c, int level) {
    // Corrupt-data warnings (level -1) are printed once; trace messages not at all.
    if (level < 0 && c->err->num_warnings++ == 0) c->err->output_message(c);
}

u32 decode(const u8* data, u32 size, u32 rb, u32 gb, u32 bb, u32* width, u32* height, u16** out) {
    jpeg_decompress_struct* d = &g_decoder;
    g_pixels = nullptr;
    g_errors.pub = jpeg_error_mgr{};
    g_errors.pub.error_exit = error_exit;
    g_errors.pub.emit_message = emit_message;
    g_errors.pub.output_message = output_message;
    g_errors.pub.format_message = format_message;
    g_errors.pub.reset_error_mgr = reset_error_mgr;
    d->err = &g_errors.pub;
    if (JPEG_SETJMP(g_errors.escape)) {
        jpeg_destroy_decompress(d);
        if (g_pixels) efree(g_pixels);
        g_pixels = nullptr;
        return 0;
    }
    jpeg_create_decompress(d);
    g_source.pub.init_source = init_source;
    g_source.pub.fill_input_buffer = fill_input_buffer;
    g_source.pub.skip_input_data = skip_input_data;
    g_source.pub.resync_to_restart = jpeg_resync_to_restart;
    g_source.pub.term_source = term_source;
    g_source.pub.next_input_byte = data;
    g_source.pub.bytes_in_buffer = size;
    g_source.data = data;
    d->src = &g_source.pub;
    jpeg_read_header(d, TRUE);
    d->out_color_space = JCS_RGB;
    jpeg_start_decompress(d);
    u32 w = d->output_width, h = d->output_height;
    u64 bytes = u64(w) * h * 2;
    if (d->output_components != 3 || bytes == 0 || bytes > 0x7FFFFFFF) {
        jpeg_destroy_decompress(d);
        return 0;
    }
    u16* pixels = static_cast<u16*>(emalloc(u32(bytes)));
    if (is_error_ptr(pixels)) pixels = nullptr;
    g_pixels = pixels;
    JSAMPARRAY row =
        pixels ? (*d->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(d), JPOOL_IMAGE, w * 3, 1)
               : nullptr;
    if (!row) {
        kprintf("failed to allocate splashscreen memory\n");
        jpeg_destroy_decompress(d);
        if (pixels) efree(pixels);
        g_pixels = nullptr;
        return 0;
    }
    u32 gshift = 8 - gb, rshift = 8 - rb, bshift = 8 - bb;
    for (u32 y = 0; y < h; y++) {
        if (jpeg_read_scanlines(d, row, 1) != 1) {
            kprintf("jpeg_read_scanlines failed\n");
            jpeg_destroy_decompress(d);
            efree(pixels);
            g_pixels = nullptr;
            return 0;
        }
        const JSAMPLE* p = row[0];
        u16* o = pixels + size_t(y) * w;
        for (u32 x = 0; x < w; x++, p += 3)
            o[x] = u16((p[0] >> rshift) << (gb + bb) | (p[1] >> gshift) << bb | (p[2] >> bshift));
    }
    jpeg_finish_decompress(d);
    jpeg_destroy_decompress(d);
    g_pixels = nullptr;
    *width = w;
    *height = h;
    *out = pixels;
    return 1;
}

} // namespace

u32 grl_read_jpeg(const u8* data, u32 size, u32 red_bits, u32 green_bits, u32 blue_bits, u32* width,
                  u32* height, u16** pixels) {
    if (!data || !size || !red_bits || !green_bits || !blue_bits || red_bits > 8 ||
        green_bits > 8 || blue_bits > 8 || red_bits + green_bits + blue_bits > 16)
        return 0;
    lock_acquire(&g_lock);
    u32 ok = decode(data, size, red_bits, green_bits, blue_bits, width, height, pixels);
    lock_release(&g_lock);
    return ok;
}
