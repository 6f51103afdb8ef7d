// java.util.zip.Deflater natives (JNI convention): the stream record is kept by the Java object as
// a long handle (the record's address in the low word); the object's fields are reached through
// the identifiers initIDs looked up by name.
#include "jvm/runtime/jni/jni.h"
#include "native/java/util/zip/zip_stream.h"
#include "native/stub_preamble.h"

namespace {

struct DeflaterIds {
    jfieldID strm, level, strategy, set_params, finish, finished, buf, off, len;
};
DeflaterIds ids;

z_stream* record_of(jlong handle) {
    return word_ptr<z_stream>(u32(u64(handle)));
}

void throw_message(const char* class_name, const char* message) {
    if (message)
        vm_throwByClassName(nullptr, class_name, "%s", message);
    else
        vm_throwByClassName(nullptr, class_name, nullptr);
}

} // namespace

extern "C" void deflater_initIDs(ExecEnv* e, JniRef clazz) {
    JNIEnv* env = jni_env(e);
    jclass c = jni_ref<jclass>(clazz);
    ids.strm = env->GetFieldID(c, "strm", "J");
    ids.level = env->GetFieldID(c, "level", "I");
    ids.strategy = env->GetFieldID(c, "strategy", "I");
    ids.set_params = env->GetFieldID(c, "setParams", "Z");
    ids.finish = env->GetFieldID(c, "finish", "Z");
    ids.finished = env->GetFieldID(c, "finished", "Z");
    ids.buf = env->GetFieldID(c, "buf", "[B");
    ids.off = env->GetFieldID(c, "off", "I");
    ids.len = env->GetFieldID(c, "len", "I");
}
NATIVE_JNI("java/util/zip/Deflater", "initIDs", "()V", deflater_initIDs);

extern "C" jlong deflater_init(ExecEnv*, JniRef, s32 level, s32 strategy, u8 nowrap) {
    z_stream* s = zip_new_record(false);
    if (!s) {
        vm_throwOutOfMemoryError();
        return 0;
    }
    int rc = zip_deflate_init(s, level, strategy, nowrap != 0);
    if (rc == Z_OK) return s64(s32(ptr_word(s)));
    if (rc == Z_MEM_ERROR) {
        zip_free_record(s);
        vm_throwOutOfMemoryError();
    } else if (rc == Z_STREAM_ERROR) {
        zip_free_record(s);
        vm_throwIllegalArgumentException(nullptr);
    } else {
        // The message is zlib's static text, so it outlives the record.
        const char* message = s->msg;
        zip_free_record(s);
        throw_message("java/lang/InternalError", message);
    }
    return 0;
}
NATIVE_JNI("java/util/zip/Deflater", "init", "(IIZ)J", deflater_init);

extern "C" void deflater_setDictionary(ExecEnv* e, JniRef, jlong handle, JniRef b, s32 off,
                                       s32 len) {
    JNIEnv* env = jni_env(e);
    if (!b) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    if (!zip_range_ok(off, len, handle_array_length(jni_handle(b)))) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return;
    }
    z_stream* s = record_of(handle);
    jbyteArray array = jni_ref<jbyteArray>(b);
    u8* bytes = static_cast<u8*>(env->GetPrimitiveArrayCritical(array, nullptr));
    if (!bytes) return;
    int rc = deflateSetDictionary(s, bytes + off, uInt(len));
    env->ReleasePrimitiveArrayCritical(array, bytes, JNI_ABORT);
    if (rc == Z_STREAM_ERROR)
        vm_throwIllegalArgumentException(nullptr);
    else if (rc != Z_OK)
        throw_message("java/lang/InternalError", s->msg);
}
NATIVE_JNI("java/util/zip/Deflater", "setDictionary", "(J[BII)V", deflater_setDictionary);

extern "C" s32 deflater_deflateBytes(ExecEnv* e, JniRef self, JniRef b, s32 off, s32 len) {
    JNIEnv* env = jni_env(e);
    jobject me = jni_ref<jobject>(self);
    z_stream* s = record_of(env->GetLongField(me, ids.strm));
    if (!s) {
        vm_throwNullPointerException(nullptr);
        return 0;
    }
    jbyteArray input = static_cast<jbyteArray>(env->GetObjectField(me, ids.buf));
    s32 in_off = env->GetIntField(me, ids.off);
    s32 in_len = env->GetIntField(me, ids.len);
    bool set_params = env->GetBooleanField(me, ids.set_params);
    if (!b) {
        vm_throwNullPointerException(nullptr);
        return 0;
    }
    if (!input) return 0;
    if (!zip_range_ok(off, len, handle_array_length(jni_handle(b))) ||
        !zip_range_ok(in_off, in_len, handle_array_length(jni_handle(input)))) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return 0;
    }
    jbyteArray output = jni_ref<jbyteArray>(b);
    u8* in = static_cast<u8*>(env->GetPrimitiveArrayCritical(input, nullptr));
    if (!in) return 0;
    u8* out = static_cast<u8*>(env->GetPrimitiveArrayCritical(output, nullptr));
    if (!out) {
        env->ReleasePrimitiveArrayCritical(input, in, JNI_ABORT);
        return 0;
    }
    ZipStep step;
    if (set_params) {
        s32 level = env->GetIntField(me, ids.level);
        s32 strategy = env->GetIntField(me, ids.strategy);
        step = zip_deflate_params(s, in + in_off, u32(in_len), out + off, u32(len), level,
                                  strategy);
    } else {
        bool finish = env->GetBooleanField(me, ids.finish);
        step = zip_deflate(s, in + in_off, u32(in_len), out + off, u32(len),
                           finish ? Z_FINISH : Z_NO_FLUSH);
    }
    env->ReleasePrimitiveArrayCritical(output, out, 0);
    env->ReleasePrimitiveArrayCritical(input, in, JNI_ABORT);
    switch (step.result) {
    case Z_STREAM_END:
        if (set_params) break;
        env->SetBooleanField(me, ids.finished, 1);
        [[fallthrough]];
    case Z_OK:
        if (set_params) env->SetBooleanField(me, ids.set_params, 0);
        env->SetIntField(me, ids.off, in_off + s32(step.consumed));
        env->SetIntField(me, ids.len, in_len - s32(step.consumed));
        return s32(step.produced);
    case Z_BUF_ERROR:
        if (set_params) env->SetBooleanField(me, ids.set_params, 0);
        return 0;
    default:
        break;
    }
    throw_message("java/lang/InternalError", s->msg);
    return 0;
}
NATIVE_JNI("java/util/zip/Deflater", "deflateBytes", "([BII)I", deflater_deflateBytes);

extern "C" s32 deflater_getAdler(ExecEnv*, JniRef, jlong handle) {
    return s32(record_of(handle)->adler);
}
NATIVE_JNI("java/util/zip/Deflater", "getAdler", "(J)I", deflater_getAdler);

extern "C" s32 deflater_getTotalIn(ExecEnv*, JniRef, jlong handle) {
    return s32(record_of(handle)->total_in);
}
NATIVE_JNI("java/util/zip/Deflater", "getTotalIn", "(J)I", deflater_getTotalIn);

extern "C" s32 deflater_getTotalOut(ExecEnv*, JniRef, jlong handle) {
    return s32(record_of(handle)->total_out);
}
NATIVE_JNI("java/util/zip/Deflater", "getTotalOut", "(J)I", deflater_getTotalOut);

extern "C" void deflater_reset(ExecEnv*, JniRef, jlong handle) {
    if (deflateReset(record_of(handle)) != Z_OK) vm_throwInternalError(nullptr);
}
NATIVE_JNI("java/util/zip/Deflater", "reset", "(J)V", deflater_reset);

extern "C" void deflater_end(ExecEnv*, JniRef, jlong handle) {
    z_stream* s = record_of(handle);
    if (deflateEnd(s) == Z_STREAM_ERROR) {
        vm_throwInternalError(nullptr);
        return;
    }
    zip_free_record(s);
}
NATIVE_JNI("java/util/zip/Deflater", "end", "(J)V", deflater_end);
