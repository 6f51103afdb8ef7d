// The AWT JPEG decoder: libjpeg over a source that pulls bytes from a Java InputStream into a
// Java byte[], the header and every row handed to the decoder object's call-backs, progressive
// pictures pass by pass. The stream's own read and available are the only input; a stream that
// ends early is ended with an end-of-image marker, so the picture decodes as far as it goes.
#include <cstddef>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "jvm/runtime/javacall.h"
#include "native/com/veltra/awt/image/codec_escape.h"
#include "native/com/veltra/awt/image/jpeg_message.h"
#include "native/stub_preamble.h"
#include "ruda/port/print/print.h"

namespace {

struct Source {
    jpeg_source_mgr pub;
    ObjHandle* stream;
    ObjHandle* buffer;
    s64 skip;         // bytes still to skip
    bool suspendable; // set only around jpeg_consume_input
};

struct Errors {
    jpeg_error_mgr pub;
    CodecEscape escape;
};

Source* source_of(j_decompress_ptr d) {
    return reinterpret_cast<Source*>(d->src);
}

u8* buffer_data(const Source* s) {
    return native_fields<u8>(s->buffer);
}

u32 buffer_length(const Source* s) {
    return handle_array_length(s->buffer);
}

[[noreturn]] void fail(j_common_ptr c) {
    CODEC_LONGJMP(reinterpret_cast<Errors*>(c->err)->escape);
}

// The stream's read into [at, at + count) of the buffer, or -1; a Java exception ends decoding.
// The next input byte is kept as an offset across the call.
s32 stream_read(j_decompress_ptr d, u32 at, u32 count) {
    Source* s = source_of(d);
    s64 offset = s->pub.next_input_byte ? s->pub.next_input_byte - buffer_data(s) : -1;
    s32 n =
        s32(vm_callMethod(nullptr, s->stream, "read", "([BII)I", s->buffer, s32(at), s32(count)));
    if (vm_exceptionPending()) fail(reinterpret_cast<j_common_ptr>(d));
    if (offset >= 0) s->pub.next_input_byte = buffer_data(s) + offset;
    return n;
}

// The input ends here: an end-of-image marker as the buffer's content, with libjpeg's warning.
void end_of_input(j_decompress_ptr d, u32 at) {
    Source* s = source_of(d);
    WARNMS(d, JWRN_JPEG_EOF);
    u8* data = buffer_data(s);
    if (at + 2 > buffer_length(s)) at = 0;
    data[at] = 0xFF;
    data[at + 1] = JPEG_EOI;
    s->pub.next_input_byte = data + (at ? s->pub.next_input_byte - data : 0);
    s->pub.bytes_in_buffer = at ? s->pub.bytes_in_buffer + 2 : 2;
}

void init_source(j_decompress_ptr d) {
    source_of(d)->pub.bytes_in_buffer = 0;
}

void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr d) {
    Source* s = source_of(d);
    if (s->suspendable) return FALSE;
    while (s->skip > 0) {
        u32 len = buffer_length(s);
        s32 n = stream_read(d, 0, s64(len) < s->skip ? len : u32(s->skip));
        if (n <= 0) break;
        s->skip -= n;
    }
    s32 n = stream_read(d, 0, buffer_length(s));
    s->pub.next_input_byte = buffer_data(s);
    if (n <= 0) {
        s->pub.bytes_in_buffer = 0;
        end_of_input(d, 0);
    } else {
        s->pub.bytes_in_buffer = size_t(n);
    }
    return TRUE;
}

void skip_input_data(j_decompress_ptr d, long count) {
    if (count < 0) return;
    Source* s = source_of(d);
    s64 n = count + s->skip;
    s->skip = 0;
    if (size_t(n) <= s->pub.bytes_in_buffer) {
        s->pub.next_input_byte += n;
        s->pub.bytes_in_buffer -= size_t(n);
        return;
    }
    n -= s64(s->pub.bytes_in_buffer);
    s->pub.next_input_byte += s->pub.bytes_in_buffer;
    s->pub.bytes_in_buffer = 0;
    if (s->suspendable) {
        s->skip = n;
        return;
    }
    while (n > 0) {
        s32 got = stream_read(d, 0, buffer_length(s));
        s->pub.next_input_byte = buffer_data(s);
        if (got < 0) {
            end_of_input(d, 0);
            return;
        }
        if (got > n) {
            s->pub.next_input_byte = buffer_data(s) + n;
            s->pub.bytes_in_buffer = size_t(got - n);
            return;
        }
        n -= got;
    }
}

// Before a suspendable consume: what the stream has ready joins the unread bytes.
void refill_suspended(j_decompress_ptr d) {
    Source* s = source_of(d);
    s32 ready = s32(vm_callMethod(nullptr, s->stream, "available", "()I"));
    if (vm_exceptionPending()) fail(reinterpret_cast<j_common_ptr>(d));
    if (ready <= s->skip) return;
    while (s->skip > 0) {
        u32 len = buffer_length(s);
        s32 n = stream_read(d, 0, s64(len) < s->skip ? len : u32(s->skip));
        if (n <= 0) break;
        s->skip -= n;
    }
    u8* data = buffer_data(s);
    size_t left = s->pub.bytes_in_buffer;
    if (left && s->pub.next_input_byte != data) memmove(data, s->pub.next_input_byte, left);
    s->pub.next_input_byte = data;
    u32 room = buffer_length(s) - u32(left);
    if (room == 0) return;
    s32 n = stream_read(d, u32(left), room);
    if (n <= 0)
        end_of_input(d, u32(left));
    else
        s->pub.bytes_in_buffer = left + size_t(n);
}

void output_message(j_common_ptr c) {
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
}

// Warnings are counted; trace messages dropped.
void emit_message(j_common_ptr c, int level) {
    if (level < 0) c->err->num_warnings++;
}

void reset_error_mgr(j_common_ptr c) {
    c->err->num_warnings = 0;
    c->err->msg_code = 0;
}

void format_message(j_common_ptr c, char* buffer) {
    jpeg_message_text(c, buffer);
}

// Consumes input until it suspends or reaches the end of the picture.
int consume(j_decompress_ptr d) {
    refill_suspended(d);
    Source* s = source_of(d);
    s->suspendable = true;
    int r;
    do
        r = jpeg_consume_input(d);
    while (r != JPEG_SUSPENDED && r != JPEG_REACHED_EOI);
    s->suspendable = false;
    return r;
}

// false when the call-back threw or answered false.
bool answered_true(u32 result) {
    return !vm_exceptionPending() && result != 0;
}

} // namespace

NATIVE_METHOD("com/veltra/awt/image/JPEGImageDecoder", "initIDs", "(Ljava/lang/Class;)V",
              jpegimagedecoder_initIDs) {
    // The call-backs and the stream's methods are found by name and signature at each call.
    return p;
}

NATIVE_METHOD("com/veltra/awt/image/JPEGImageDecoder", "readImage", "(Ljava/io/InputStream;[B)V",
              jpegimagedecoder_readImage) {
    ObjHandle* self = native_object(p[0]);
    if (!p[1] || !p[2]) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    Errors local{}; // each call decodes with its own records, on this frame
    Errors* e = &local;
    jpeg_decompress_struct d{};
    Source src{};
    src.stream = native_object(p[1]);
    src.buffer = native_object(p[2]);
    if (buffer_length(&src) < 2) {
        vm_throwIllegalArgumentException("buffer");
        return p;
    }
    // The decoder's own error manager: libjpeg's standard one prints on the host's stderr.
    e->pub.error_exit = fail;
    e->pub.emit_message = emit_message;
    e->pub.reset_error_mgr = reset_error_mgr;
    e->pub.output_message = output_message;
    e->pub.format_message = format_message;
    d.err = &e->pub;
    if (CODEC_SETJMP(e->escape)) {
        char text[JMSG_LENGTH_MAX];
        e->pub.format_message(reinterpret_cast<j_common_ptr>(&d), text);
        jpeg_destroy_decompress(&d);
        if (!vm_exceptionPending())
            vm_throwByClassName(nullptr, "sun/awt/image/ImageFormatException", "%s", text);
        return p;
    }
    jpeg_create_decompress(&d);
    src.pub.init_source = init_source;
    src.pub.fill_input_buffer = fill_input_buffer;
    src.pub.skip_input_data = skip_input_data;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = term_source;
    d.src = &src.pub;
    jpeg_read_header(&d, TRUE);
    bool progressive = jpeg_has_multiple_scans(&d);
    u32 go = vm_callMethod(nullptr, self, "sendHeaderInfo", "(IIZZ)Z", s32(d.image_width),
                           s32(d.image_height), 0, progressive ? 1 : 0);
    if (!answered_true(go)) {
        jpeg_destroy_decompress(&d);
        return p;
    }
    ObjHandle* row = gc_newArray(kTypeInt, d.image_width);
    if (!row) {
        jpeg_destroy_decompress(&d);
        vm_throwOutOfMemoryError();
        return p;
    }
    d.out_color_space = JCS_RGB;
    d.buffered_image = progressive ? TRUE : FALSE;
    jpeg_start_decompress(&d);
    JSAMPARRAY samples = (*d.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE,
                                                d.output_width * 3, 1);
    bool final_pass = !progressive;
    bool stopped = false;
    do {
        if (progressive) {
            if (consume(&d) == JPEG_REACHED_EOI) final_pass = true;
            jpeg_start_output(&d, d.input_scan_number);
        }
        while (d.output_scanline < d.output_height) {
            if (!final_pass && consume(&d) == JPEG_REACHED_EOI) break;
            if (jpeg_read_scanlines(&d, samples, 1) != 1) continue;
            u32* out = native_fields<u32>(row);
            const JSAMPLE* in = samples[0];
            u32 w = d.output_width < handle_array_length(row) ? d.output_width
                                                              : handle_array_length(row);
            for (u32 x = 0; x < w; x++)
                out[x] = u32(in[3 * x]) << 16 | u32(in[3 * x + 1]) << 8 | in[3 * x + 2];
            u32 more = vm_callMethod(nullptr, self, "sendPixels", "([II)Z", row,
                                     s32(d.output_scanline - 1));
            if (!answered_true(more)) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        if (progressive) jpeg_finish_output(&d);
    } while (!final_pass);
    if (!stopped) jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return p;
}
