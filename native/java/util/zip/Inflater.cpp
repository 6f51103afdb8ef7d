// java.util.zip.Inflater natives (stack convention): the Inflater's fields by position, word 0 the
// stream record's address (0 before init and after end), 1 the input array, 2 the offset of the
// next input byte, 3 the bytes left, 4 finished, 5 needs a dictionary.
#include "native/java/util/zip/zip_stream.h"
#include "native/stub_preamble.h"

namespace {

enum : u32 { kStream, kInput, kOffset, kLength, kFinished, kNeedsDictionary };

void throw_message(const char* class_name, const char* message) {
    if (message)
        vm_throwByClassName(nullptr, class_name, "%s", message);
    else
        vm_throwByClassName(nullptr, class_name, nullptr);
}

// The receiver's stream, or null with NullPointerException raised.
z_stream* live_stream(u32* p) {
    z_stream* s = word_ptr<z_stream>(native_fields(native_object(p[0]))[kStream]);
    if (!s) vm_throwNullPointerException(nullptr);
    return s;
}

void end_stream(u32* fields) {
    z_stream* s = word_ptr<z_stream>(fields[kStream]);
    if (!s) return;
    if (inflateEnd(s) == Z_STREAM_ERROR) {
        vm_throwInternalError(nullptr);
        return;
    }
    fields[kStream] = 0;
    zip_free_record(s);
}

} // namespace

NATIVE_METHOD("java/util/zip/Inflater", "init", "(Z)V", inflater_init) {
    u32* fields = native_fields(native_object(p[0]));
    z_stream* s = zip_new_record(true);
    if (!s) {
        vm_throwOutOfMemoryError();
        return p;
    }
    int rc = zip_inflate_init(s, p[1] != 0);
    if (rc == Z_OK) {
        // The allocation above may have moved nothing, but read the fields again all the same.
        fields = native_fields(native_object(p[0]));
        fields[kStream] = ptr_word(s);
        return p;
    }
    const char* message = s->msg;
    zip_free_record(s);
    if (rc == Z_MEM_ERROR)
        vm_throwOutOfMemoryError();
    else
        throw_message("java/lang/InternalError", message);
    return p;
}

NATIVE_METHOD("java/util/zip/Inflater", "inflateBytes", "([BII)I", inflater_inflateBytes) {
    u32* fields = native_fields(native_object(p[0]));
    z_stream* s = word_ptr<z_stream>(fields[kStream]);
    ObjHandle* b = native_object(p[1]);
    s32 off = s32(p[2]), len = s32(p[3]);
    if (!s || !b) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    ObjHandle* input = native_object(fields[kInput]);
    if (!input) return native_return(p, 0);
    s32 in_off = s32(fields[kOffset]), in_len = s32(fields[kLength]);
    if (!zip_range_ok(off, len, handle_array_length(b)) ||
        !zip_range_ok(in_off, in_len, handle_array_length(input))) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return native_return(p, 0);
    }
    ZipStep step = zip_inflate(s, native_fields<u8>(input) + in_off, u32(in_len),
                               native_fields<u8>(b) + off, u32(len));
    switch (step.result) {
    case Z_STREAM_END:
        fields[kFinished] = 1;
        [[fallthrough]];
    case Z_OK:
        fields[kOffset] = u32(in_off) + step.consumed;
        fields[kLength] = u32(in_len) - step.consumed;
        return native_return(p, step.produced);
    case Z_NEED_DICT:
        fields[kNeedsDictionary] = 1;
        fields[kOffset] = u32(in_off) + step.consumed;
        fields[kLength] = u32(in_len) - step.consumed;
        return native_return(p, 0);
    case Z_BUF_ERROR:
        return native_return(p, 0);
    case Z_MEM_ERROR:
        vm_throwOutOfMemoryError();
        return native_return(p, 0);
    case Z_DATA_ERROR:
        throw_message("java/util/zip/DataFormatException", s->msg);
        return native_return(p, 0);
    default:
        throw_message("java/lang/InternalError", s->msg);
        return native_return(p, 0);
    }
}

NATIVE_METHOD("java/util/zip/Inflater", "setDictionaryBytes", "([BII)V", inflater_setDictionary) {
    u32* fields = native_fields(native_object(p[0]));
    z_stream* s = word_ptr<z_stream>(fields[kStream]);
    ObjHandle* b = native_object(p[1]);
    s32 off = s32(p[2]), len = s32(p[3]);
    if (!s || !b) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    if (!zip_range_ok(off, len, handle_array_length(b))) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return p;
    }
    int rc = inflateSetDictionary(s, native_fields<u8>(b) + off, uInt(len));
    if (rc == Z_OK)
        fields[kNeedsDictionary] = 0;
    else if (rc == Z_STREAM_ERROR || rc == Z_DATA_ERROR)
        throw_message("java/lang/IllegalArgumentException", s->msg);
    else
        throw_message("java/lang/InternalError", s->msg);
    return p;
}

NATIVE_METHOD("java/util/zip/Inflater", "getAdler", "()I", inflater_getAdler) {
    z_stream* s = live_stream(p);
    return native_return(p, s ? u32(s->adler) : 0);
}

NATIVE_METHOD("java/util/zip/Inflater", "getTotalIn", "()I", inflater_getTotalIn) {
    z_stream* s = live_stream(p);
    return native_return(p, s ? u32(s->total_in) : 0);
}

NATIVE_METHOD("java/util/zip/Inflater", "getTotalOut", "()I", inflater_getTotalOut) {
    z_stream* s = live_stream(p);
    return native_return(p, s ? u32(s->total_out) : 0);
}

NATIVE_METHOD("java/util/zip/Inflater", "reset", "()V", inflater_reset) {
    z_stream* s = live_stream(p);
    if (!s) return p;
    int rc = inflateReset(s);
    u32* fields = native_fields(native_object(p[0]));
    for (u32 i = kInput; i <= kNeedsDictionary; i++)
        fields[i] = 0;
    if (rc != Z_OK) vm_throwInternalError(nullptr);
    return p;
}

NATIVE_METHOD("java/util/zip/Inflater", "end", "()V", inflater_end) {
    end_stream(native_fields(native_object(p[0])));
    return p;
}

NATIVE_METHOD("java/util/zip/Inflater", "finalize", "()V", inflater_finalize) {
    end_stream(native_fields(native_object(p[0])));
    return p;
}
