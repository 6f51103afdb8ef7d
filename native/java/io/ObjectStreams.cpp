// Object stream natives (JNI convention, all static): an object's primitive fields to and from
// big-endian bytes in one pass (every NaN written as the canonical one), reference fields by
// field identifier (the VmField's address in the low word of a long), float and double arrays to
// and from bytes, instances and arrays made without the usual constructor, field identifiers from
// ObjectStreamField objects, and whether a class has its own static initialiser.
#include <cstring>

#include "jvm/runtime/jni/jni.h"
#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"

namespace {

constexpr u32 kFloatNaN = 0x7fc00000u;
constexpr u64 kDoubleNaN = 0x7ff8000000000000ull;

jfieldID id_of(jlong id) {
    return word_ptr<VmField>(u32(u64(id)));
}

// Long array elements lie on word boundaries only.
jlong long_at(const jlong* elements, jsize i) {
    jlong v;
    memcpy(&v, reinterpret_cast<const u8*>(elements) + 8 * i, 8);
    return v;
}
void set_long_at(jlong* elements, jsize i, jlong v) {
    memcpy(reinterpret_cast<u8*>(elements) + 8 * i, &v, 8);
}

u32 float_bits(float f) {
    u32 b;
    memcpy(&b, &f, 4);
    return (b & 0x7f800000u) == 0x7f800000u && (b & 0x007fffffu) ? kFloatNaN : b;
}
u64 double_bits(double d) {
    u64 b;
    memcpy(&b, &d, 8);
    return (b & 0x7ff0000000000000ull) == 0x7ff0000000000000ull && (b & 0x000fffffffffffffull)
               ? kDoubleNaN
               : b;
}
u64 get_be(const u8* p, u32 n) {
    u64 v = 0;
    for (u32 i = 0; i < n; i++)
        v = v << 8 | p[i];
    return v;
}
void put_be(u8* p, u64 v, u32 n) {
    for (u32 i = n; i-- > 0; v >>= 8)
        p[i] = u8(v);
}
u32 type_size(jchar type) {
    switch (type) {
    case 'Z': case 'B': return 1;
    case 'C': case 'S': return 2;
    case 'I': case 'F': return 4;
    case 'J': case 'D': return 8;
    default: return 0;
    }
}

// Whether [pos, pos + n * size) lies within an array of length elements of size bytes each, and
// [at, at + n) within one of count elements.
bool range_ok(s32 pos, s32 n, u32 length, u32 scale) {
    if (pos < 0 || n < 0) return false;
    u64 end = u64(u32(pos)) + u64(u32(n)) * scale;
    return end <= length;
}

// The element storage of the four arrays of a field transfer, taken and released together.
struct FieldArrays {
    JNIEnv* env;
    jlongArray ids;
    jcharArray types;
    jbyteArray data;
    jlong* id_elements = nullptr;
    jchar* type_elements = nullptr;
    jbyte* data_elements = nullptr;
    jint data_mode = JNI_ABORT;

    ~FieldArrays() {
        if (data_elements) env->ReleaseByteArrayElements(data, data_elements, data_mode);
        if (type_elements) env->ReleaseCharArrayElements(types, type_elements, JNI_ABORT);
        if (id_elements) env->ReleaseLongArrayElements(ids, id_elements, JNI_ABORT);
    }
};

// Takes the arrays; false with the exception raised. n receives the identifier count.
bool take(FieldArrays* a, JniRef obj, jsize* n) {
    if (!obj || !a->ids) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    *n = a->env->GetArrayLength(a->ids);
    if (*n == 0) return false;
    a->id_elements = a->env->GetLongArrayElements(a->ids, nullptr);
    if (!a->id_elements) return false;
    if (!a->types) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (a->env->GetArrayLength(a->types) < *n) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return false;
    }
    a->type_elements = a->env->GetCharArrayElements(a->types, nullptr);
    if (!a->type_elements) return false;
    if (!a->data) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    a->data_elements = a->env->GetByteArrayElements(a->data, nullptr);
    return a->data_elements != nullptr;
}

} // namespace

extern "C" void ois_setPrimitiveFieldValues(ExecEnv* e, JniRef, JniRef obj, JniRef ids,
                                            JniRef types, JniRef data) {
    FieldArrays a{jni_env(e), jni_ref<jlongArray>(ids), jni_ref<jcharArray>(types),
                  jni_ref<jbyteArray>(data)};
    jsize n;
    if (!take(&a, obj, &n)) return;
    JNIEnv* env = a.env;
    jobject o = jni_ref<jobject>(obj);
    u32 size = u32(env->GetArrayLength(a.data));
    const u8* bytes = reinterpret_cast<const u8*>(a.data_elements);
    u32 at = 0;
    for (jsize i = 0; i < n; i++) {
        jchar type = a.type_elements[i];
        u32 width = type_size(type);
        if (!width) {
            vm_throwIllegalArgumentException("illegal typecode");
            return;
        }
        // The data array holds the bytes of every field: a short one is refused, not overread.
        if (width > size - at || at > size) {
            vm_throwArrayIndexOutOfBounds(nullptr);
            return;
        }
        u64 v = get_be(bytes + at, width);
        at += width;
        jfieldID f = id_of(long_at(a.id_elements, i));
        if (!f) continue;
        switch (type) {
        case 'Z': env->SetBooleanField(o, f, v != 0); break;
        case 'B': env->SetByteField(o, f, jbyte(v)); break;
        case 'C': env->SetCharField(o, f, jchar(v)); break;
        case 'S': env->SetShortField(o, f, jshort(v)); break;
        case 'I': env->SetIntField(o, f, jint(v)); break;
        case 'J': env->SetLongField(o, f, jlong(v)); break;
        case 'F': {
            u32 bits = u32(v);
            float x;
            memcpy(&x, &bits, 4);
            env->SetFloatField(o, f, x);
            break;
        }
        default: {
            double x;
            memcpy(&x, &v, 8);
            env->SetDoubleField(o, f, x);
            break;
        }
        }
    }
}
NATIVE_JNI("java/io/ObjectInputStream", "setPrimitiveFieldValues", "(Ljava/lang/Object;[J[C[B)V", ois_setPrimitiveFieldValues);

extern "C" void oos_getPrimitiveFieldValues(ExecEnv* e, JniRef, JniRef obj, JniRef ids,
                                            JniRef types, JniRef data) {
    FieldArrays a{jni_env(e), jni_ref<jlongArray>(ids), jni_ref<jcharArray>(types),
                  jni_ref<jbyteArray>(data)};
    jsize n;
    if (!take(&a, obj, &n)) return;
    a.data_mode = 0; // copied back
    JNIEnv* env = a.env;
    jobject o = jni_ref<jobject>(obj);
    u32 size = u32(env->GetArrayLength(a.data));
    u8* bytes = reinterpret_cast<u8*>(a.data_elements);
    u32 at = 0;
    for (jsize i = 0; i < n; i++) {
        jchar type = a.type_elements[i];
        u32 width = type_size(type);
        jfieldID f = id_of(long_at(a.id_elements, i));
        if (!width) {
            vm_throwIllegalArgumentException("illegal typecode");
            return;
        }
        if (!f) {
            vm_throwNullPointerException(nullptr);
            return;
        }
        if (width > size - at || at > size) {
            vm_throwArrayIndexOutOfBounds(nullptr);
            return;
        }
        u64 v;
        switch (type) {
        case 'Z': v = env->GetBooleanField(o, f) ? 1 : 0; break;
        case 'B': v = u8(env->GetByteField(o, f)); break;
        case 'C': v = env->GetCharField(o, f); break;
        case 'S': v = u16(env->GetShortField(o, f)); break;
        case 'I': v = u32(env->GetIntField(o, f)); break;
        case 'J': v = u64(env->GetLongField(o, f)); break;
        case 'F': v = float_bits(env->GetFloatField(o, f)); break;
        default: v = double_bits(env->GetDoubleField(o, f)); break;
        }
        put_be(bytes + at, v, width);
        at += width;
    }
}
NATIVE_JNI("java/io/ObjectOutputStream", "getPrimitiveFieldValues", "(Ljava/lang/Object;[J[C[B)V", oos_getPrimitiveFieldValues);

extern "C" void ois_setObjectFieldValue(ExecEnv* e, JniRef, JniRef obj, jlong id, JniRef type,
                                        JniRef value) {
    JNIEnv* env = jni_env(e);
    if (!obj || !id_of(id) || !type) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    if (value && !env->IsInstanceOf(jni_ref<jobject>(value), jni_ref<jclass>(type))) {
        vm_throwClassCastException(nullptr);
        return;
    }
    env->SetObjectField(jni_ref<jobject>(obj), id_of(id), jni_ref<jobject>(value));
}
NATIVE_JNI("java/io/ObjectInputStream", "setObjectFieldValue", "(Ljava/lang/Object;JLjava/lang/Class;Ljava/lang/Object;)V", ois_setObjectFieldValue);

extern "C" jobject oos_getObjectFieldValue(ExecEnv* e, JniRef, JniRef obj, jlong id) {
    if (!obj || !id_of(id)) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    return jni_env(e)->GetObjectField(jni_ref<jobject>(obj), id_of(id));
}
NATIVE_JNI("java/io/ObjectOutputStream", "getObjectFieldValue", "(Ljava/lang/Object;J)Ljava/lang/Object;", oos_getObjectFieldValue);

namespace {

// The byte array and the float or double array of a conversion, after the range checks.
template <typename Wide>
bool convert_ranges(JniRef bytes, s32 byte_pos, JniRef values, s32 value_pos, s32 n) {
    if (!bytes || !values) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (!range_ok(byte_pos, n, handle_array_length(jni_handle(bytes)), sizeof(Wide)) ||
        !range_ok(value_pos, n, handle_array_length(jni_handle(values)), 1)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return false;
    }
    return true;
}

template <typename Wide, typename Bits>
void from_bytes(ExecEnv* e, JniRef src, s32 srcpos, JniRef dst, s32 dstpos, s32 n) {
    if (n == 0 || !convert_ranges<Wide>(src, srcpos, dst, dstpos, n)) return;
    JNIEnv* env = jni_env(e);
    jarray s = jni_ref<jarray>(src), d = jni_ref<jarray>(dst);
    u8* in = static_cast<u8*>(env->GetPrimitiveArrayCritical(s, nullptr));
    if (!in) return;
    Wide* out = static_cast<Wide*>(env->GetPrimitiveArrayCritical(d, nullptr));
    if (!out) {
        env->ReleasePrimitiveArrayCritical(s, in, JNI_ABORT);
        return;
    }
    for (s32 i = 0; i < n; i++) {
        Bits bits = Bits(get_be(in + u32(srcpos) + u32(i) * sizeof(Wide), sizeof(Wide)));
        memcpy(reinterpret_cast<u8*>(out) + sizeof(Wide) * u32(dstpos + i), &bits, sizeof(Wide));
    }
    env->ReleasePrimitiveArrayCritical(d, out, 0);
    env->ReleasePrimitiveArrayCritical(s, in, JNI_ABORT);
}

template <typename Wide>
void to_bytes(ExecEnv* e, JniRef src, s32 srcpos, JniRef dst, s32 dstpos, s32 n) {
    if (n == 0 || !convert_ranges<Wide>(dst, dstpos, src, srcpos, n)) return;
    JNIEnv* env = jni_env(e);
    jarray s = jni_ref<jarray>(src), d = jni_ref<jarray>(dst);
    Wide* in = static_cast<Wide*>(env->GetPrimitiveArrayCritical(s, nullptr));
    if (!in) return;
    u8* out = static_cast<u8*>(env->GetPrimitiveArrayCritical(d, nullptr));
    if (!out) {
        env->ReleasePrimitiveArrayCritical(s, in, JNI_ABORT);
        return;
    }
    for (s32 i = 0; i < n; i++) {
        Wide value; // double elements lie on word boundaries only
        memcpy(&value, reinterpret_cast<const u8*>(in) + sizeof(Wide) * u32(srcpos + i), sizeof value);
        u64 bits = sizeof(Wide) == 4 ? u64(float_bits(float(value))) : double_bits(double(value));
        put_be(out + u32(dstpos) + u32(i) * sizeof(Wide), bits, sizeof(Wide));
    }
    env->ReleasePrimitiveArrayCritical(d, out, 0);
    env->ReleasePrimitiveArrayCritical(s, in, JNI_ABORT);
}

} // namespace

extern "C" void ois_bytesToFloats(ExecEnv* e, JniRef, JniRef src, s32 srcpos, JniRef dst,
                                  s32 dstpos, s32 n) {
    from_bytes<float, u32>(e, src, srcpos, dst, dstpos, n);
}
NATIVE_JNI("java/io/ObjectInputStream", "bytesToFloats", "([BI[FII)V", ois_bytesToFloats);

extern "C" void ois_bytesToDoubles(ExecEnv* e, JniRef, JniRef src, s32 srcpos, JniRef dst,
                                   s32 dstpos, s32 n) {
    from_bytes<double, u64>(e, src, srcpos, dst, dstpos, n);
}
NATIVE_JNI("java/io/ObjectInputStream", "bytesToDoubles", "([BI[DII)V", ois_bytesToDoubles);

extern "C" void oos_floatsToBytes(ExecEnv* e, JniRef, JniRef src, s32 srcpos, JniRef dst,
                                  s32 dstpos, s32 n) {
    to_bytes<float>(e, src, srcpos, dst, dstpos, n);
}
NATIVE_JNI("java/io/ObjectOutputStream", "floatsToBytes", "([FI[BII)V", oos_floatsToBytes);

extern "C" void oos_doublesToBytes(ExecEnv* e, JniRef, JniRef src, s32 srcpos, JniRef dst,
                                   s32 dstpos, s32 n) {
    to_bytes<double>(e, src, srcpos, dst, dstpos, n);
}
NATIVE_JNI("java/io/ObjectOutputStream", "doublesToBytes", "([DI[BII)V", oos_doublesToBytes);

extern "C" JRef ois_allocateNewObject(ExecEnv* e, JniRef, JniRef clazz, JniRef init_class) {
    return vm_allocNewObject(e, clazz, init_class);
}
NATIVE_JNI("java/io/ObjectInputStream", "allocateNewObject", "(Ljava/lang/Class;Ljava/lang/Class;)Ljava/lang/Object;", ois_allocateNewObject);

extern "C" JRef ois_allocateNewArray(ExecEnv* e, JniRef, JniRef clazz, s32 length) {
    return vm_allocNewArray(e, clazz, length);
}
NATIVE_JNI("java/io/ObjectInputStream", "allocateNewArray", "(Ljava/lang/Class;I)Ljava/lang/Object;", ois_allocateNewArray);

extern "C" JRef ois_latestUserDefinedLoader(ExecEnv* e, JniRef) {
    return vm_latestUserDefinedLoader(e);
}
NATIVE_JNI("java/io/ObjectInputStream", "latestUserDefinedLoader", "()Ljava/lang/ClassLoader;", ois_latestUserDefinedLoader);

namespace {

jfieldID osf_field, osf_type;

} // namespace

extern "C" void osc_initNative(ExecEnv* e, JniRef) {
    JNIEnv* env = jni_env(e);
    jclass c = env->FindClass("java/io/ObjectStreamField");
    if (!c) return;
    osf_field = env->GetFieldID(c, "field", "Ljava/lang/reflect/Field;");
    if (!osf_field) return;
    osf_type = env->GetFieldID(c, "type", "C");
}
NATIVE_JNI("java/io/ObjectStreamClass", "initNative", "()V", osc_initNative);

extern "C" void osc_getFieldIDs(ExecEnv* e, JniRef, JniRef fields, JniRef prim_ids,
                                JniRef obj_ids) {
    JNIEnv* env = jni_env(e);
    if (!fields || !prim_ids || !obj_ids) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    if (!osf_field || !osf_type) {
        vm_throwInternalError("ObjectStreamField not initialised");
        return;
    }
    jobjectArray list = jni_ref<jobjectArray>(fields);
    jlongArray prims = jni_ref<jlongArray>(prim_ids), objs = jni_ref<jlongArray>(obj_ids);
    jsize n = env->GetArrayLength(list);
    jsize n_prim = env->GetArrayLength(prims), n_obj = env->GetArrayLength(objs);
    jlong* p = env->GetLongArrayElements(prims, nullptr);
    jlong* o = env->GetLongArrayElements(objs, nullptr);
    jsize ip = 0, io = 0;
    for (jsize i = 0; p && o && i < n; i++) {
        jobject f = env->GetObjectArrayElement(list, i);
        if (!f) {
            vm_throwNullPointerException(nullptr);
            break;
        }
        jobject reflected = env->GetObjectField(f, osf_field);
        jchar type = env->GetCharField(f, osf_type);
        jlong id = reflected ? jlong(ptr_word(env->FromReflectedField(reflected))) : 0;
        if (reflected) env->DeleteLocalRef(reflected);
        env->DeleteLocalRef(f);
        if (type_size(type)) {
            if (ip == n_prim) {
                vm_throwArrayIndexOutOfBounds(nullptr);
                break;
            }
            set_long_at(p, ip++, id);
        } else if (type == 'L' || type == '[') {
            if (io == n_obj) {
                vm_throwArrayIndexOutOfBounds(nullptr);
                break;
            }
            set_long_at(o, io++, id);
        } else {
            vm_throwIllegalArgumentException("illegal typecode");
            break;
        }
    }
    if (o) env->ReleaseLongArrayElements(objs, o, 0);
    if (p) env->ReleaseLongArrayElements(prims, p, 0);
}
NATIVE_JNI("java/io/ObjectStreamClass", "getFieldIDs", "([Ljava/io/ObjectStreamField;[J[J)V", osc_getFieldIDs);

extern "C" u8 osc_hasStaticInitializer(ExecEnv* e, JniRef, JniRef clazz) {
    JNIEnv* env = jni_env(e);
    jclass c = jni_ref<jclass>(clazz);
    jmethodID own = env->GetStaticMethodID(c, "<clinit>", "()V");
    if (!own) {
        env->ExceptionClear();
        return 0;
    }
    jclass super = env->GetSuperclass(c);
    if (!super) return 1;
    jmethodID inherited = env->GetStaticMethodID(super, "<clinit>", "()V");
    if (!inherited) {
        env->ExceptionClear();
        return 1;
    }
    return own != inherited;
}
NATIVE_JNI("java/io/ObjectStreamClass", "hasStaticInitializer", "(Ljava/lang/Class;)Z", osc_hasStaticInitializer);
