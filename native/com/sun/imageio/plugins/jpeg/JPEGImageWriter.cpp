// The image I/O JPEG writer's natives: one writer record per Java writer (its address travels
// through Java as an int) with libjpeg's compressor, its error manager and a destination that
// fills a Java byte[] and hands it to the output stream's write. Every call into Java may move
// what a Java array holds, so after each one the array's data is found again through its handle;
// the next output byte is kept as an offset across the call.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/sun/imageio/plugins/jpeg/exif_segment.h"
#include "native/com/veltra/awt/image/codec_escape.h"
#include "native/com/veltra/awt/image/jpeg_message.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kStreamBuffer = 4096;
constexpr const char kIIOException[] = "javax/imageio/IIOException";
constexpr const char kInvalid[] = "Invalid argument to native writeImage";

struct Writer {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    CodecEscape escape;
    jpeg_destination_mgr dest;
    JRef self;   // the Java writer
    JRef stream; // the ImageOutputStream, null until setDest
    JRef buffer; // byte[kStreamBuffer] for the stream
    bool aborted;
};

// The live writer records: a record word from Java counts only when it is one of them, so no
// int a program passes is taken for an address.
constexpr u32 kWriters = 32;
Writer* g_writers[kWriters];

bool enter(Writer* w) {
    for (Writer*& slot : g_writers)
        if (!slot) {
            slot = w;
            return true;
        }
    return false;
}

void leave(Writer* w) {
    for (Writer*& slot : g_writers)
        if (slot == w) slot = nullptr;
}

Writer* writer_of(u32 word) {
    if (!word) return nullptr;
    for (Writer* w : g_writers)
        if (w && ptr_word(w) == word) return w;
    return nullptr;
}

Writer* writer_of(j_common_ptr c) {
    return reinterpret_cast<Writer*>(reinterpret_cast<char*>(c) - offsetof(Writer, c));
}

u8* buffer_data(Writer* w) {
    return native_fields<u8>(ref_handle(w->buffer));
}

[[noreturn]] void error_exit(j_common_ptr c) {
    CODEC_LONGJMP(writer_of(c)->escape);
}

void format_message(j_common_ptr c, char* buffer) {
    jpeg_message_text(c, buffer);
}

// A warning: its text to the writer's warningWithMessage.
void output_message(j_common_ptr c) {
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
    Writer* w = writer_of(c);
    if (vm_exceptionPending()) return;
    ObjHandle* s = vm_newStringFromUtf8(text);
    if (s) vm_callMethod(nullptr, ref_handle(w->self), "warningWithMessage", "(Ljava/lang/String;)V", s);
    if (vm_exceptionPending()) vm_clearException();
}

void reset_error_mgr(j_common_ptr c) {
    c->err->num_warnings = 0;
    c->err->msg_code = 0;
}

void emit_message(j_common_ptr c, int level) {
    if (level < 0) {
        c->err->num_warnings++;
        c->err->output_message(c);
    }
}

// The next output byte found again from the buffer's handle: the destination always fills the
// buffer from its start, so the bytes used are its length less what is free.
void rebase(Writer* w) {
    if (w->dest.next_output_byte)
        w->dest.next_output_byte = buffer_data(w) + (kStreamBuffer - w->dest.free_in_buffer);
}

// The stream's write of the buffer's first n bytes; a Java exception ends the write.
void stream_write(Writer* w, u32 n) {
    if (!w->stream) ERREXITS(&w->c, JERR_FILE_WRITE, "no output stream");
    vm_callMethod(nullptr, ref_handle(w->stream), "write", "([BII)V", ref_handle(w->buffer), 0,
                  s32(n));
    if (vm_exceptionPending()) error_exit(reinterpret_cast<j_common_ptr>(&w->c));
}

void init_destination(j_compress_ptr c) {
    Writer* w = writer_of(reinterpret_cast<j_common_ptr>(c));
    w->dest.next_output_byte = buffer_data(w);
    w->dest.free_in_buffer = kStreamBuffer;
}

boolean empty_output_buffer(j_compress_ptr c) {
    Writer* w = writer_of(reinterpret_cast<j_common_ptr>(c));
    stream_write(w, kStreamBuffer);
    w->dest.next_output_byte = buffer_data(w);
    w->dest.free_in_buffer = kStreamBuffer;
    return TRUE;
}

void term_destination(j_compress_ptr c) {
    Writer* w = writer_of(reinterpret_cast<j_common_ptr>(c));
    u32 used = kStreamBuffer - u32(w->dest.free_in_buffer);
    if (used) stream_write(w, used);
    w->dest.next_output_byte = buffer_data(w);
    w->dest.free_in_buffer = kStreamBuffer;
}

// A call into the writer's Java side (which may write through natives of its own, such as the
// EXIF segment): the output position found again after it.
void call_back(Writer* w, const char* name, const char* signature, s32 arg, bool with_arg) {
    if (with_arg)
        vm_callMethod(nullptr, ref_handle(w->self), name, signature, arg);
    else
        vm_callMethod(nullptr, ref_handle(w->self), name, signature);
    rebase(w);
    if (vm_exceptionPending()) error_exit(reinterpret_cast<j_common_ptr>(&w->c));
}

bool disposed(Writer* w) {
    if (w) return false;
    vm_throwIllegalStateException("Attempting to use writer after dispose()");
    return true;
}

// After an escape from libjpeg: the compressor is stopped and, unless Java raised, libjpeg's
// text becomes the IIOException.
void escaped(Writer* w) {
    char text[JMSG_LENGTH_MAX];
    w->err.format_message(reinterpret_cast<j_common_ptr>(&w->c), text);
    jpeg_abort(reinterpret_cast<j_common_ptr>(&w->c));
    if (!vm_exceptionPending()) vm_throwByClassName(nullptr, kIIOException, "%s", text);
}

ObjHandle* element(ObjHandle* array, u32 i) {
    return native_object(native_fields<u32>(array)[i]);
}

// The tables of Java's JPEGQTable and JPEGHuffmanTable objects into the compressor; sent marks
// whether they count as written already. False (with an exception) for a bad table.
bool load_tables(Writer* w, ObjHandle* q, ObjHandle* dc, ObjHandle* ac, bool sent_q, bool sent_h) {
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&w->c);
    u32 nq = q ? handle_array_length(q) : 0;
    for (u32 i = 0; i < nq && i < NUM_QUANT_TBLS; i++) {
        ObjHandle* t = element(q, i);
        if (!t) continue;
        ObjHandle* values = native_object(vm_callMethod(nullptr, t, "getTable", "()[I"));
        if (vm_exceptionPending()) return false;
        if (!values || handle_array_length(values) != DCTSIZE2) {
            vm_throwByClassName(nullptr, kIIOException, "%s", kInvalid);
            return false;
        }
        unsigned int basic[DCTSIZE2];
        for (u32 k = 0; k < DCTSIZE2; k++) {
            s32 v = native_fields<s32>(values)[k];
            basic[k] = unsigned(v < 1 ? 1 : v > 32767 ? 32767 : v);
        }
        jpeg_add_quant_table(&w->c, int(i), basic, 100, FALSE);
        w->c.quant_tbl_ptrs[i]->sent_table = sent_q ? TRUE : FALSE;
    }
    for (int kind = 0; kind < 2; kind++) {
        ObjHandle* list = kind ? ac : dc;
        u32 n = list ? handle_array_length(list) : 0;
        for (u32 i = 0; i < n && i < NUM_HUFF_TBLS; i++) {
            ObjHandle* t = element(list, i);
            if (!t) continue;
            ObjHandle* lengths = native_object(vm_callMethod(nullptr, t, "getLengths", "()[S"));
            ObjHandle* values = lengths && !vm_exceptionPending()
                                    ? native_object(vm_callMethod(nullptr, t, "getValues", "()[S"))
                                    : nullptr;
            if (vm_exceptionPending()) return false;
            u32 nl = lengths ? handle_array_length(lengths) : 0;
            u32 nv = values ? handle_array_length(values) : 0;
            if (nl == 0 || nl > 16 || nv > 256) {
                vm_throwByClassName(nullptr, kIIOException, "%s", kInvalid);
                return false;
            }
            JHUFF_TBL** slot = kind ? &w->c.ac_huff_tbl_ptrs[i] : &w->c.dc_huff_tbl_ptrs[i];
            if (!*slot) *slot = jpeg_alloc_huff_table(common);
            JHUFF_TBL* h = *slot;
            memset(h->bits, 0, sizeof h->bits);
            memset(h->huffval, 0, sizeof h->huffval);
            for (u32 k = 0; k < nl; k++)
                h->bits[k + 1] = UINT8(native_fields<s16>(lengths)[k]);
            for (u32 k = 0; k < nv; k++)
                h->huffval[k] = UINT8(native_fields<s16>(values)[k]);
            h->sent_table = sent_h ? TRUE : FALSE;
        }
    }
    return true;
}

// The int[] argument's element i, or fallback when the array is null or short.
s32 int_at(ObjHandle* a, u32 i, s32 fallback) {
    return a && i < handle_array_length(a) ? native_fields<s32>(a)[i] : fallback;
}

} // namespace

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "initWriterIDs",
              "(Ljava/lang/Class;Ljava/lang/Class;Ljava/lang/Class;)V",
              jpegimagewriter_initWriterIDs) {
    // The stream's and the writer's methods are found by name and signature at each call.
    return p;
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "initJPEGImageWriter", "()I",
              jpegimagewriter_initJPEGImageWriter) {
    auto* w = static_cast<Writer*>(emallocz(sizeof(Writer)));
    ObjHandle* buffer = w && !is_error_ptr(w) ? gc_newArray(kTypeByte, kStreamBuffer) : nullptr;
    if (!buffer) {
        if (w && !is_error_ptr(w)) efree(w);
        vm_throwOutOfMemoryError();
        return native_return(p, 0);
    }
    w->self = vm_newGlobalRef(native_object(p[0]));
    w->buffer = vm_newGlobalRef(buffer);
    if (!w->self || !w->buffer || !enter(w)) {
        if (w->self) vm_deleteGlobalRef(w->self);
        if (w->buffer) vm_deleteGlobalRef(w->buffer);
        efree(w);
        vm_throwOutOfMemoryError();
        return native_return(p, 0);
    }
    // The writer's own error manager: libjpeg's standard one prints on the host's stderr.
    w->err.error_exit = error_exit;
    w->err.output_message = output_message;
    w->err.emit_message = emit_message;
    w->err.format_message = format_message;
    w->err.reset_error_mgr = reset_error_mgr;
    w->c.err = &w->err;
    if (CODEC_SETJMP(w->escape)) { // out of memory inside libjpeg
        leave(w);
        vm_deleteGlobalRef(w->self);
        vm_deleteGlobalRef(w->buffer);
        efree(w);
        vm_throwOutOfMemoryError();
        return native_return(p, 0);
    }
    jpeg_create_compress(&w->c);
    w->dest.init_destination = init_destination;
    w->dest.empty_output_buffer = empty_output_buffer;
    w->dest.term_destination = term_destination;
    w->c.dest = &w->dest;
    return native_return(p, ptr_word(w));
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "setDest",
              "(ILjavax/imageio/stream/ImageOutputStream;)V", jpegimagewriter_setDest) {
    Writer* w = writer_of(p[1]);
    if (disposed(w)) return p;
    if (w->stream) vm_deleteGlobalRef(w->stream);
    w->stream = p[2] ? vm_newGlobalRef(native_object(p[2])) : nullptr;
    w->dest.next_output_byte = nullptr;
    w->dest.free_in_buffer = 0;
    return p;
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "writeTables",
              "(I[Ljavax/imageio/plugins/jpeg/JPEGQTable;[Ljavax/imageio/plugins/jpeg/JPEGHuffmanTable;[Ljavax/imageio/plugins/jpeg/JPEGHuffmanTable;)V",
              jpegimagewriter_writeTables) {
    Writer* w = writer_of(p[1]);
    if (disposed(w)) return p;
    if (CODEC_SETJMP(w->escape)) {
        escaped(w);
        return p;
    }
    w->c.in_color_space = JCS_GRAYSCALE;
    w->c.input_components = 1;
    jpeg_set_defaults(&w->c);
    jpeg_suppress_tables(&w->c, TRUE);
    if (!load_tables(w, native_object(p[2]), native_object(p[3]), native_object(p[4]), false,
                     false))
        return p;
    jpeg_write_tables(&w->c);
    return p;
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "writeImage",
              "(I[BIII[IIIIII[Ljavax/imageio/plugins/jpeg/JPEGQTable;Z[Ljavax/imageio/plugins/jpeg/JPEGHuffmanTable;[Ljavax/imageio/plugins/jpeg/JPEGHuffmanTable;ZZZI[I[I[I[I[IZI)Z",
              jpegimagewriter_writeImage) {
    Writer* w = writer_of(p[1]);
    if (disposed(w)) return native_return(p, 0);
    ObjHandle* data = native_object(p[2]);
    s32 in_cs = s32(p[3]), out_cs = s32(p[4]), bands = s32(p[5]);
    ObjHandle* band_sizes = native_object(p[6]);
    s32 src_width = s32(p[7]), width = s32(p[8]), height = s32(p[9]);
    s32 step_x = s32(p[10]), step_y = s32(p[11]);
    ObjHandle* q = native_object(p[12]);
    bool write_dqt = p[13] != 0;
    ObjHandle* dc = native_object(p[14]);
    ObjHandle* ac = native_object(p[15]);
    bool write_dht = p[16] != 0, optimize = p[17] != 0, progressive = p[18] != 0;
    s32 scan_count = s32(p[19]);
    ObjHandle* scans = native_object(p[20]);
    ObjHandle* ids = native_object(p[21]);
    ObjHandle* hs = native_object(p[22]);
    ObjHandle* vs = native_object(p[23]);
    ObjHandle* sel = native_object(p[24]);
    bool metadata = p[25] != 0;
    s32 restart = s32(p[26]);
    if (!data || !q || !dc || !ac) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    bool bad = in_cs < 0 || in_cs > 11 || out_cs < 0 || out_cs > 11 || bands < 1 || bands > 4 ||
               width > src_width || width <= 0 || height <= 0 || step_x <= 0 || step_y <= 0 ||
               scan_count < 0 || restart < 0 ||
               u64(src_width) * u64(bands) > handle_array_length(data) ||
               (scan_count > 0 && (!scans || u64(scan_count) * 9 > handle_array_length(scans)));
    // Band sizes other than 8 bits are rescaled to 8: entry k = (k * 255 + m / 2) / m.
    u8 rescale[4][256];
    bool rescaled[4] = {};
    for (s32 b = 0; !bad && b < bands; b++) {
        s32 size = int_at(band_sizes, u32(b), 8);
        if (size < 1 || size > 8) {
            bad = true;
            break;
        }
        if (size == 8) continue;
        u32 m = (1u << size) - 1;
        for (u32 k = 0; k < 256; k++)
            rescale[b][k] = u8(k > m ? 255 : (k * 255 + m / 2) / m);
        rescaled[b] = true;
    }
    if (bad) {
        vm_throwByClassName(nullptr, kIIOException, "%s", kInvalid);
        return native_return(p, 0);
    }
    w->aborted = false;
    JSAMPLE* scanline = nullptr;
    if (CODEC_SETJMP(w->escape)) {
        if (scanline) efree(scanline);
        escaped(w);
        return native_return(p, 0);
    }
    jpeg_compress_struct& c = w->c;
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = bands;
    c.in_color_space = J_COLOR_SPACE(in_cs);
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, J_COLOR_SPACE(out_cs));
    if (!load_tables(w, q, dc, ac, !write_dqt, !write_dht)) {
        jpeg_abort(reinterpret_cast<j_common_ptr>(&c));
        return native_return(p, 0);
    }
    for (s32 b = 0; b < c.num_components && b < bands; b++) {
        jpeg_component_info& ci = c.comp_info[b];
        ci.component_id = int_at(ids, u32(b), b + 1);
        ci.h_samp_factor = int_at(hs, u32(b), 1);
        ci.v_samp_factor = int_at(vs, u32(b), 1);
        ci.quant_tbl_no = int_at(sel, u32(b), b ? 1 : 0);
        ci.dc_tbl_no = ci.ac_tbl_no = ci.quant_tbl_no > 1 ? 1 : ci.quant_tbl_no;
    }
    c.optimize_coding = optimize ? TRUE : FALSE;
    c.restart_interval = unsigned(restart);
    if (scan_count > 0) {
        auto* info = static_cast<jpeg_scan_info*>((*c.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
            sizeof(jpeg_scan_info) * size_t(scan_count)));
        const s32* s = native_fields<s32>(scans);
        for (s32 i = 0; i < scan_count; i++, s += 9) {
            info[i].comps_in_scan = s[0] < 1 ? 1 : s[0] > 4 ? 4 : s[0];
            for (int k = 0; k < 4; k++)
                info[i].component_index[k] = s[1 + k];
            info[i].Ss = s[5], info[i].Se = s[6], info[i].Ah = s[7], info[i].Al = s[8];
        }
        c.scan_info = info;
        c.num_scans = scan_count;
    } else if (progressive) {
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, FALSE);
    if (metadata) call_back(w, "writeMetadata", "()V", 0, false);
    scanline = static_cast<JSAMPLE*>(emalloc(u32(width) * u32(bands)));
    if (!scanline || is_error_ptr(scanline)) {
        scanline = nullptr;
        ERREXIT1(&c, JERR_OUT_OF_MEMORY, 0);
    }
    for (s32 y = 0; y < height && !w->aborted; y++) {
        call_back(w, "grabPixels", "(I)V", y * step_y, true);
        if (w->aborted) break;
        const u8* in = native_fields<u8>(data);
        for (s32 x = 0; x < width; x++) {
            const u8* from = in + size_t(x) * size_t(step_x) * size_t(bands);
            if (size_t(x) * size_t(step_x) >= size_t(src_width)) from = in;
            for (s32 b = 0; b < bands; b++)
                scanline[x * bands + b] = rescaled[b] ? rescale[b][from[b]] : from[b];
        }
        JSAMPROW row = scanline;
        jpeg_write_scanlines(&c, &row, 1);
    }
    efree(scanline);
    scanline = nullptr;
    if (w->aborted)
        jpeg_abort(reinterpret_cast<j_common_ptr>(&c));
    else
        jpeg_finish_compress(&c);
    return native_return(p, w->aborted ? 1 : 0);
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "writeExifSegment",
              "(I[B[B[B[B[B)V", jpegimagewriter_writeExifSegment) {
    Writer* w = writer_of(p[1]);
    if (disposed(w)) return p;
    ExifFields f{};
    const char** slots[5] = {&f.date_time, &f.date_time_original, &f.date_time_digitized, &f.make,
                             &f.model};
    u32* lengths[5] = {&f.date_time_length, &f.date_time_original_length,
                       &f.date_time_digitized_length, &f.make_length, &f.model_length};
    for (int i = 0; i < 5; i++) {
        ObjHandle* a = native_object(p[2 + i]);
        if (!a) continue;
        *slots[i] = native_fields<const char>(a);
        *lengths[i] = handle_array_length(a);
    }
    u8 segment[EXIF_SEGMENT_BYTES];
    u32 n = exif_segment_build(f, segment);
    // An escape from inside the marker write goes to this call, then back to the picture's.
    CodecEscape outer;
    memcpy(&outer, &w->escape, sizeof outer);
    if (CODEC_SETJMP(w->escape)) {
        memcpy(&w->escape, &outer, sizeof outer);
        char text[JMSG_LENGTH_MAX];
        w->err.format_message(reinterpret_cast<j_common_ptr>(&w->c), text);
        if (!vm_exceptionPending()) vm_throwByClassName(nullptr, kIIOException, "%s", text);
        return p;
    }
    rebase(w);
    jpeg_write_marker(&w->c, JPEG_APP0 + 1, segment, n);
    memcpy(&w->escape, &outer, sizeof outer);
    return p;
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "abortWrite", "(I)V",
              jpegimagewriter_abortWrite) {
    if (Writer* w = writer_of(p[1])) w->aborted = true;
    return p;
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "resetWriter", "(I)V",
              jpegimagewriter_resetWriter) {
    Writer* w = writer_of(p[1]);
    if (disposed(w)) return p;
    jpeg_abort(reinterpret_cast<j_common_ptr>(&w->c));
    for (int i = 0; i < NUM_QUANT_TBLS; i++)
        if (w->c.quant_tbl_ptrs[i]) w->c.quant_tbl_ptrs[i]->sent_table = FALSE;
    if (w->stream) vm_deleteGlobalRef(w->stream);
    w->stream = nullptr;
    w->aborted = false;
    return p;
}

NATIVE_METHOD("com/sun/imageio/plugins/jpeg/JPEGImageWriter", "disposeWriter", "(I)V",
              jpegimagewriter_disposeWriter) {
    Writer* w = writer_of(p[0]);
    if (!w) return p;
    leave(w);
    for (JRef r : {w->self, w->stream, w->buffer})
        if (r) vm_deleteGlobalRef(r);
    jpeg_destroy_compress(&w->c);
    efree(w);
    return p;
}
