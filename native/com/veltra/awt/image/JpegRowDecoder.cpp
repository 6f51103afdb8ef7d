// The incremental JPEG decoder: libjpeg over a suspending source that reads the Java object's
// current chunk, the header with the EXIF text fields, and RGB565 rows into a Java short[],
// optionally stepped down to a requested size. Results and state live in the object's fields;
// the native record holds libjpeg's structures.
#include <cstddef>
#include <cstdio>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "native/com/veltra/awt/image/exif.h"
#include "native/com/veltra/awt/image/rgb565_rows.h"
#include "native/java/lang/strings.h"
#include "native/com/veltra/awt/image/codec_escape.h"
#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

enum Word : u32 {
    kHeaderDone = 12,
    kComplete = 13,
    kMake = 14,
    kModel = 15,
    kDateTime = 16,
    kDateOriginal = 17,
    kDateDigitized = 18,
    kDescription = 21,
    kWidth = 22,
    kHeight = 23,
    kOutWidth = 24,
    kOutHeight = 25,
    kWantWidth = 26,
    kWantHeight = 27,
    kRowAccumulator = 28,
    kKeepAspect = 29,
    kNoClamp = 30,
    kAspectWidth = 31,
    kRowLength = 32,
    kChunk = 34,
    kChunkCount = 35,
    kNeedMore = 36,
    kSkip = 37,
    kPixels = 40,
    kError = 41,
    kRecord = 42,
};
enum : u32 { kErrExif = 1, kErrHeader = 3, kErrLibrary = 7 };
enum : u32 { kStateHeader = 0, kStateStart = 1, kStateRows = 2 };
constexpr u64 kMaxPixels = 4096 * 4096;

struct Record {
    jpeg_decompress_struct d;
    jpeg_error_mgr errors;
    CodecEscape escape;
    u32 object;      // the decoder object's handle, for the source and error calls
    const u8* chunk; // the chunk's data when the source was last set up
    JSAMPARRAY row;  // one row of libjpeg's output (R, G, B, X bytes a pixel)
    u32 write;       // the next target row
    u32 state;
    u32 target_w, target_h;
    jpeg_source_mgr source;
};

// A one-row sample array from libjpeg's image pool whose row starts 4 bytes past a 32-byte
// boundary: the library's vector colour conversion stores aligned rows with non-temporal stores,
// which take the row out of the cache just before it is packed (measured: the packing's loads
// were a third of a decode's time); an unaligned row is stored through the cache. Like the
// library's own rows, the row has room for whole vectors past its end (64 bytes and more).
JSAMPARRAY cached_row(j_decompress_ptr d, u32 bytes) {
    auto c = reinterpret_cast<j_common_ptr>(d);
    auto rows = static_cast<JSAMPARRAY>((*d->mem->alloc_small)(c, JPOOL_IMAGE, sizeof(JSAMPROW)));
    size_t room = ((size_t(bytes) + 63) & ~size_t(63)) + 64;
    auto buf = static_cast<JSAMPROW>((*d->mem->alloc_large)(c, JPOOL_IMAGE, room + 32));
    rows[0] = buf + ((36 - (uptr(buf) & 31)) & 31);
    return rows;
}

u32* fields(u32 object) {
    return native_fields(native_object(object));
}

Record* record_of(j_decompress_ptr d) {
    return reinterpret_cast<Record*>(reinterpret_cast<u8*>(d) - offsetof(Record, d));
}

u8* chunk_data(u32 object, u32* length) {
    u32 chunk = fields(object)[kChunk];
    *length = chunk ? handle_array_length(native_object(chunk)) : 0;
    return chunk ? native_fields<u8>(native_object(chunk)) : nullptr;
}

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

// The chunk is used up: the bytes not read yet move to its start, the count says how many, and
// the decoder suspends until the Java side appends data and sets the input again.
boolean fill_input_buffer(j_decompress_ptr d) {
    Record* r = record_of(d);
    u32* w = fields(r->object);
    u32 length;
    u8* data = chunk_data(r->object, &length);
    size_t left = d->src->bytes_in_buffer;
    if (data && left && d->src->next_input_byte != data)
        memmove(data, d->src->next_input_byte, left);
    w[kChunkCount] = u32(left);
    w[kNeedMore] = 1;
    d->src->next_input_byte = data;
    r->chunk = data;
    return FALSE;
}

void skip_input_data(j_decompress_ptr d, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* s = d->src;
    if (size_t(count) <= s->bytes_in_buffer) {
        s->next_input_byte += count;
        s->bytes_in_buffer -= size_t(count);
        return;
    }
    Record* r = record_of(d);
    u32* w = fields(r->object);
    w[kSkip] = u32(size_t(count) - s->bytes_in_buffer);
    s->next_input_byte += s->bytes_in_buffer;
    s->bytes_in_buffer = 0;
    w[kChunkCount] = 0;
    w[kNeedMore] = 1;
}

[[noreturn]] void error_exit(j_common_ptr c) {
    Record* r = reinterpret_cast<Record*>(reinterpret_cast<u8*>(c->err) - offsetof(Record, errors));
    if (c->err->msg_code == JERR_OUT_OF_MEMORY) vm_throwOutOfMemoryError();
    c->err->output_message(c);
    CODEC_LONGJMP(r->escape);
}

void format_message(j_common_ptr c, char* buffer) {
    ksnprintf(buffer, JMSG_LENGTH_MAX, "libjpeg message %d", c->err->msg_code);
}

void output_message(j_common_ptr c) {
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
    kprintf("jpeg: %s\n", text);
}

void emit_message(j_common_ptr c, int level) {
    if (level < 0 && c->err->num_warnings++ == 0) c->err->output_message(c);
}

void reset_error_mgr(j_common_ptr c) {
    c->err->num_warnings = 0;
    c->err->msg_code = 0;
}

// The text into the StringBuffer of the field (a null buffer is skipped). False when no
// memory was left for it.
bool store_text(u32* w, u32 word, const ExifText& t) {
    u32 buffer = w[word];
    if (!buffer || !t.bytes) return true;
    ObjHandle* chars = gc_newArray(kTypeChar, t.count);
    if (!chars) return false;
    u16* c = native_fields<u16>(chars);
    for (u32 i = 0; i < t.count; i++)
        c[i] = t.bytes[i];
    u32* b = fields(buffer);
    b[kBufferValue] = ptr_word(chars);
    b[kBufferCount] = t.count;
    b[kBufferShared] = 0;
    return true;
}

void read_exif(Record* r, u32* w) {
    for (jpeg_saved_marker_ptr m = r->d.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        ExifFields f;
        u32 result = exif_read_fields(m->data, m->data_length, &f);
        if (result == EXIF_NOT_EXIF) continue;
        if (result == EXIF_BAD_ENTRY) w[kError] = kErrExif;
        const struct {
            u32 word;
            const ExifText& text;
        } wanted[] = {{kMake, f.make},
                      {kModel, f.model},
                      {kDateTime, f.date_time},
                      {kDateOriginal, f.date_original},
                      {kDateDigitized, f.date_digitized},
                      {kDescription, f.description}};
        for (const auto& x : wanted)
            if (!store_text(w, x.word, x.text)) {
                kprintf("out of memory\n");
                vm_throwOutOfMemoryError();
                w[kError] = kErrHeader;
                return;
            }
        return;
    }
}

// The size the rows are stepped down to: the request clamped to the output (unless the object
// says not to), the other side following the aspect ratio when asked; each at least 1.
void target_size(const u32* w, u32 out_w, u32 out_h, u32* tw, u32* th) {
    s32 rw = s32(w[kWantWidth]), rh = s32(w[kWantHeight]);
    if (!w[kNoClamp]) {
        if (rw > s32(out_w)) rw = s32(out_w);
        if (rh > s32(out_h)) rh = s32(out_h);
    }
    if (w[kKeepAspect]) {
        s64 aspect = s64(out_w) * 1000 / (out_h ? out_h : 1); // width per mille of height
        if (w[kAspectWidth])
            rh = s32(s64(rw) * 1000 / (aspect ? aspect : 1));
        else
            rw = s32(s64(rh) * aspect / 1000);
    }
    *tw = u32(rw < 1 ? 1 : rw);
    *th = u32(rh < 1 ? 1 : rh);
}

// One step; answers 1 when the stage asked for is done.
u32 step(u32 object, bool rows) {
    u32* w = fields(object);
    Record* r = word_ptr<Record>(w[kRecord]);
    if (!r) {
        kprintf("bad state in jpg_header\n");
        return 0;
    }
    if (w[kError]) return 0;
    r->object = object;
    // The chunk may have moved since the source last pointed into it.
    u32 length;
    const u8* data = chunk_data(object, &length);
    if (data != r->chunk && r->source.next_input_byte) {
        r->source.next_input_byte = data + (r->source.next_input_byte - r->chunk);
        r->chunk = data;
    }
    if (CODEC_SETJMP(r->escape)) {
        w[kError] = kErrLibrary;
        return 0;
    }
    jpeg_decompress_struct* d = &r->d;
    if (r->state == kStateHeader) {
        int got = jpeg_read_header(d, TRUE);
        if (got == JPEG_SUSPENDED) return 0;
        // A picture without width or height (its height left to a DNL marker) is unusable, and
        // so is one larger than the handset's memory could decode (libjpeg keeps a progressive
        // picture's coefficients whole).
        if (got != JPEG_HEADER_OK || d->image_width == 0 || d->image_height == 0 ||
            u64(d->image_width) * d->image_height > kMaxPixels) {
            w[kError] = kErrHeader;
            return 0;
        }
        // Rows come as four bytes a pixel, which libjpeg converts in vector code (its own RGB565
        // output is a plain loop), and are packed into RGB565 here, each component's top bits.
        d->out_color_space = JCS_EXT_RGBX;
        w[kWidth] = d->image_width;
        w[kHeight] = d->image_height;
        w[kHeaderDone] = 1;
        r->state = kStateStart;
        read_exif(r, w);
        if (w[kError]) return 0;
    }
    if (!rows) return 1;
    if (r->state == kStateStart) {
        s32 rw = s32(w[kWantWidth]), rh = s32(w[kWantHeight]);
        // No requested size is 0 by 0; one with a side of 0 or below is refused.
        if ((rw != 0 || rh != 0) && (rw <= 0 || rh <= 0)) {
            w[kError] = kErrHeader;
            return 0;
        }
        bool scaled = rw > 0 && rh > 0;
        // A damaged stream can give the picture a new, empty size while the start suspends.
        if (d->image_width == 0 || d->image_height == 0 ||
            u64(d->image_width) * d->image_height > kMaxPixels) {
            w[kError] = kErrHeader;
            return 0;
        }
        if (scaled) {
            u64 a = u64(rw) * 1000 / d->image_width, b = u64(rh) * 1000 / d->image_height;
            u64 ratio = a < b ? a : b;
            d->scale_num = 1;
            d->scale_denom = ratio < 125 ? 8 : ratio < 250 ? 4 : ratio < 500 ? 2 : 1;
        }
        if (!jpeg_start_decompress(d)) return 0;
        if (d->output_components != 4) {
            w[kError] = kErrHeader;
            return 0;
        }
        w[kOutWidth] = d->output_width;
        w[kOutHeight] = d->output_height;
        r->row = cached_row(d, d->output_width * 4);
        u32 tw = d->output_width, th = d->output_height;
        if (scaled) target_size(w, d->output_width, d->output_height, &tw, &th);
        u64 n = u64(tw) * (scaled ? th + 1 : th);
        ObjHandle* pixels = n <= 0x3FFFFFFF ? gc_newArray(kTypeShort, u32(n)) : nullptr;
        if (!pixels) {
            vm_throwOutOfMemoryError();
            w[kError] = kErrHeader;
            return 0;
        }
        w[kPixels] = ptr_word(pixels);
        w[kRowLength] = scaled ? tw : d->output_width;
        w[kRowAccumulator] = 0;
        r->target_w = tw;
        r->target_h = th;
        r->write = 0;
        r->state = kStateRows;
    }
    if (r->state != kStateRows) {
        kprintf("error reading jpg\n");
        w[kError] = kErrExif;
        return 0;
    }
    bool scaled = s32(w[kWantWidth]) > 0 && s32(w[kWantHeight]) > 0;
    u32 step_x = (d->output_width << 16) / r->target_w;
    u32 step_y = (d->output_height << 16) / r->target_h;
    while (d->output_scanline < d->output_height) {
        u32 line = d->output_scanline;
        // libjpeg calls nothing in Java while it decodes, so the array stays where it is.
        ObjHandle* array = native_object(w[kPixels]);
        u32 room = handle_array_length(array);
        u16* out = native_fields<u16>(array);
        if (jpeg_read_scanlines(d, r->row, 1) != 1) return 0;
        const u8* p = r->row[0];
        if (!scaled) {
            u32 at = line * d->output_width;
            if (at + d->output_width <= room) rgbx_row_to_565(out + at, p, d->output_width);
            continue;
        }
        // A source row is taken once the scanline reaches the accumulator's upper half.
        while (line >= (w[kRowAccumulator] >> 16) && r->write < r->target_h) {
            u32 at = r->write * r->target_w;
            if (at + r->target_w > room) break;
            for (u32 x = 0; x < r->target_w; x++)
                out[at + x] = rgbx_to_565(p + 4 * ((u64(x) * step_x) >> 16));
            r->write++;
            w[kRowAccumulator] += step_y;
        }
    }
    w[kComplete] = 1;
    return 1;
}

void dispose(u32* w) {
    Record* r = word_ptr<Record>(w[kRecord]);
    if (!r) return;
    jpeg_destroy_decompress(&r->d);
    efree(r);
    w[kRecord] = 0;
}

} // namespace

NATIVE_METHOD("com/veltra/awt/image/JpegRowDecoder", "jpegInit", "()Z", jpeg_init) {
    u32* w = fields(p[0]);
    if (w[kRecord]) dispose(w);
    auto* r = static_cast<Record*>(emallocz(sizeof(Record)));
    if (is_error_ptr(r)) return native_return(p, 0);
    w[kRecord] = ptr_word(r);
    r->object = p[0];
    // The error manager is the decoder's own (libjpeg's standard one prints on the host's
    // stderr); the record is zero-filled, so no message table and no trace level.
    r->errors.error_exit = error_exit;
    r->errors.emit_message = emit_message;
    r->errors.output_message = output_message;
    r->errors.format_message = format_message;
    r->errors.reset_error_mgr = reset_error_mgr;
    r->d.err = &r->errors;
    if (CODEC_SETJMP(r->escape)) {
        efree(r);
        w[kRecord] = 0;
        return native_return(p, 0);
    }
    jpeg_create_decompress(&r->d);
    r->source.init_source = init_source;
    r->source.fill_input_buffer = fill_input_buffer;
    r->source.skip_input_data = skip_input_data;
    r->source.resync_to_restart = jpeg_resync_to_restart;
    r->source.term_source = term_source;
    r->d.src = &r->source;
    jpeg_save_markers(&r->d, JPEG_APP0 + 1, 30000);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/awt/image/JpegRowDecoder", "jpegSetInput", "()V", jpeg_setInput) {
    u32* w = fields(p[0]);
    Record* r = word_ptr<Record>(w[kRecord]);
    if (!r) return p;
    u32 length;
    const u8* data = chunk_data(p[0], &length);
    u32 count = w[kChunkCount] < length ? w[kChunkCount] : length;
    r->source.next_input_byte = data;
    r->source.bytes_in_buffer = count;
    r->chunk = data;
    w[kNeedMore] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/awt/image/JpegRowDecoder", "jpegReadHeader", "(I)I", jpeg_readHeader) {
    return native_return(p, step(p[0], false));
}

NATIVE_METHOD("com/veltra/awt/image/JpegRowDecoder", "jpegDecode", "(I)I", jpeg_decode) {
    return native_return(p, step(p[0], true));
}

NATIVE_METHOD("com/veltra/awt/image/JpegRowDecoder", "jpegDispose", "()V", jpeg_dispose) {
    dispose(fields(p[0]));
    return p;
}
