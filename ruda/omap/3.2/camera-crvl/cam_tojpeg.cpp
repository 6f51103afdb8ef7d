// The EXIF JPEG writer: YUYV pictures compressed by libjpeg into the caller's buffer, with an
// APP1 block naming the handset and the picture's dates.
#include <cstdio>
#include <cstring>

#include "ruda/arm/exceptions/jmpbuf.h"
#include "ruda/omap/3.2/camera-crvl/camera_exif.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/print/print.h"

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr u32 kOutOfMemory = 0x80114000u, kJpegFailed = 0x80F00080u;

struct ErrorManager {
    jpeg_error_mgr mgr;
    JmpBuf jump;
};

void error_exit(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    longjmp(&e->jump, c->err->msg_code == JERR_OUT_OF_MEMORY ? kOutOfMemory : kJpegFailed);
}
void no_message(j_common_ptr, int) {}
void no_output(j_common_ptr) {}
void no_format(j_common_ptr, char* buffer) {
    buffer[0] = 0;
}
void reset(j_common_ptr c) {
    c->err->num_warnings = 0;
    c->err->msg_code = 0;
}

// The library's own error manager prints on the C library's stderr, which the image does not
// link; errors end the compression through error_exit and are never printed.
jpeg_error_mgr* error_manager(ErrorManager* e) {
    memset(&e->mgr, 0, sizeof e->mgr);
    e->mgr.error_exit = error_exit;
    e->mgr.emit_message = no_message;
    e->mgr.output_message = no_output;
    e->mgr.format_message = no_format;
    e->mgr.reset_error_mgr = reset;
    return &e->mgr;
}

struct Destination {
    jpeg_destination_mgr mgr;
    u8* buffer;
    u32 size;
};

void dest_init(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = d->size;
}
// The buffer is sized by the estimate; running out of it fails the compression, so that
// libjpeg never writes past its end.
boolean dest_full(j_compress_ptr c) {
    ERREXIT(c, JERR_BUFFER_SIZE);
    return FALSE;
}
void dest_term(j_compress_ptr) {}

} // namespace

void cam_exif_init(ExifBuilder* b) {
    memset(b, 0, sizeof *b);
    memcpy(b->area, "Exif\0\0II\x2a\0\x08\0\0\0", 14);
    b->pos[0] = EXIF_IFD0_AT + 2;
    b->pos[1] = EXIF_EXIF_IFD_AT + 2;
    b->pos[2] = EXIF_INTEROP_AT + 2;
    b->data = EXIF_DATA_AT;
}

u32 exif_type_size(u32 type) {
    switch (type) {
    case EXIF_BYTE:
    case EXIF_ASCII:
    case EXIF_UNDEFINED:
        return 1;
    case EXIF_SHORT:
        return 2;
    case EXIF_LONG:
    case EXIF_SLONG:
        return 4;
    case EXIF_RATIONAL:
    case EXIF_SRATIONAL:
        return 8;
    default:
        return 0;
    }
}

static void put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
static void put32(u8* p, u32 v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void cam_exif_add_entry(ExifBuilder* b, u32 ifd, u32 tag, u32 type, u32 count, u32 value,
                        const void* data) {
    u8* e = b->area + EXIF_TIFF_AT + b->pos[ifd];
    put16(e, tag);
    put16(e + 2, type);
    put32(e + 4, count);
    u32 bytes = exif_type_size(type) * count;
    bool scalar =
        type == EXIF_BYTE || type == EXIF_SHORT || type == EXIF_LONG || type == EXIF_SLONG;
    if (scalar && count == 1) {
        put32(e + 8, value);
    } else if (bytes <= 4) {
        memset(e + 8, 0, 4);
        if (data) memcpy(e + 8, data, bytes);
    } else if (b->data + bytes + (bytes & 1) <= EXIF_AREA - EXIF_TIFF_AT) {
        memcpy(b->area + EXIF_TIFF_AT + b->data, data, bytes);
        put32(e + 8, b->data);
        b->data += bytes + (bytes & 1); // padded to an even length with a zero byte
    }
    b->pos[ifd] += 12;
    u8* count_at = b->area + EXIF_TIFF_AT +
                   (ifd == 0   ? EXIF_IFD0_AT
                    : ifd == 1 ? EXIF_EXIF_IFD_AT
                               : EXIF_INTEROP_AT);
    put16(count_at, (b->pos[ifd] - (count_at - b->area - EXIF_TIFF_AT) - 2) / 12);
}

u32 cam_exif_build(ExifBuilder* b, u32 width, u32 height, const char* dates[3]) {
    cam_exif_init(b);
    static const u32 kResolution[2] = {72, 1};
    const u8 version[4] = {'0', '2', '1', '0'}, components[4] = {1, 2, 3, 0};
    const u8 flashpix[4] = {'0', '1', '0', '0'};
    cam_exif_add_entry(b, 0, 0x010F, EXIF_ASCII, 8, 0, "Ostrane");
    cam_exif_add_entry(b, 0, 0x0110, EXIF_ASCII, 7, 0, "Corvel");
    cam_exif_add_entry(b, 0, 0x0112, EXIF_SHORT, 1, 1, nullptr);
    cam_exif_add_entry(b, 0, 0x011A, EXIF_RATIONAL, 1, 0, kResolution);
    cam_exif_add_entry(b, 0, 0x011B, EXIF_RATIONAL, 1, 0, kResolution);
    cam_exif_add_entry(b, 0, 0x0128, EXIF_SHORT, 1, 2, nullptr);
    cam_exif_add_entry(b, 0, 0x0132, EXIF_ASCII, 20, 0, dates[0]);
    cam_exif_add_entry(b, 0, 0x0213, EXIF_SHORT, 1, 1, nullptr);
    cam_exif_add_entry(b, 0, 0x8769, EXIF_LONG, 1, EXIF_EXIF_IFD_AT, nullptr);
    cam_exif_add_entry(b, 1, 0x9000, EXIF_UNDEFINED, 4, 0, version);
    cam_exif_add_entry(b, 1, 0x9003, EXIF_ASCII, 20, 0, dates[1]);
    cam_exif_add_entry(b, 1, 0x9004, EXIF_ASCII, 20, 0, dates[2]);
    cam_exif_add_entry(b, 1, 0x9101, EXIF_UNDEFINED, 4, 0, components);
    cam_exif_add_entry(b, 1, 0xA000, EXIF_UNDEFINED, 4, 0, flashpix);
    cam_exif_add_entry(b, 1, 0xA001, EXIF_SHORT, 1, 1, nullptr);
    cam_exif_add_entry(b, 1, 0xA002, EXIF_SHORT, 1, width, nullptr);
    cam_exif_add_entry(b, 1, 0xA003, EXIF_SHORT, 1, height, nullptr);
    cam_exif_add_entry(b, 1, 0xA005, EXIF_LONG, 1, EXIF_INTEROP_AT, nullptr);
    cam_exif_add_entry(b, 2, 0x0001, EXIF_ASCII, 4, 0, "R98");
    cam_exif_add_entry(b, 2, 0x0002, EXIF_UNDEFINED, 4, 0, flashpix);
    return EXIF_TIFF_AT + b->data; // the payload counted from "Exif"
}

s32 cam_tojpeg(const u32* pixels, u32 width, u32 height, u8* out, u32 out_size,
               const char* dates[3]) {
    if (!out) return s32((width + 256) * (height + 64) / 4 + 500);
    if (width == 0 || width > EXIF_MAX_WIDTH || width % 2 || height == 0) return s32(kJpegFailed);
    u64 start = ticks_now();
    ExifBuilder exif;
    u32 exif_bytes = cam_exif_build(&exif, width, height, dates);
    jpeg_compress_struct c;
    ErrorManager err;
    Destination dest;
    c.err = error_manager(&err);
    if (u32 code = u32(setjmp(&err.jump))) {
        jpeg_destroy_compress(&c);
        return s32(code);
    }
    jpeg_CreateCompress(&c, 62, sizeof c);
    dest.mgr.init_destination = dest_init;
    dest.mgr.empty_output_buffer = dest_full;
    dest.mgr.term_destination = dest_term;
    dest.buffer = out;
    dest.size = out_size;
    c.dest = &dest.mgr;
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif.area, exif_bytes);
    const u8* in = reinterpret_cast<const u8*>(pixels);
    while (c.next_scanline < height) {
        u8 line[EXIF_MAX_WIDTH * 3];
        const u8* w = in + size_t(c.next_scanline) * width * 2;
        for (u32 x = 0; x < width; x += 2) {
            const u8* word = w + x * 2; // Y0 Cb Y1 Cr: two pixels share Cb and Cr
            u8* p = line + x * 3;
            p[0] = word[0], p[1] = word[1], p[2] = word[3];
            p[3] = word[2], p[4] = word[1], p[5] = word[3];
        }
        JSAMPROW row = line;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    u32 bytes = out_size - u32(dest.mgr.free_in_buffer);
    jpeg_destroy_compress(&c);
    kprintf("%s: %udx%ud took %lludms (%ud bytes)\n", "cam_tojpeg", width, height,
            (unsigned long long)((ticks_now() - start) / 6500), bytes);
    return s32(bytes);
}
