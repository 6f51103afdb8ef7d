#include "native/javax/microedition/m3g/m3g_jni.h"

M3gJni m3g_jni;

u32 m3g_handleOf(JNIEnv* env, JniRef object, u32 slot) {
    if (!object || slot >= kSlots || !m3g_jni.handle_field[slot]) return 0;
    return u32(env->GetIntField(jni_ref<jobject>(object), m3g_jni.handle_field[slot]));
}

M3gObject* m3g_peer(JNIEnv* env, JniRef object, u32 slot, u32 class_code, bool* ok) {
    if (!object) return nullptr;
    u32 handle = m3g_handleOf(env, object, slot);
    M3gObject* o = m3g_object(handle);
    if (!o) {
        m3g_raiseKind(env, M3G_E_NULL);
        *ok = false;
        return nullptr;
    }
    if (!m3g_isA(o, class_code)) {
        m3g_raiseKind(env, M3G_E_ARGUMENT);
        *ok = false;
        return nullptr;
    }
    return o;
}

void m3g_lockEngine(JNIEnv* env) {
    env->MonitorEnter(m3g_jni.lock);
}

void m3g_unlockEngine(JNIEnv* env) {
    env->MonitorExit(m3g_jni.lock);
}

void m3g_raiseKind(JNIEnv* env, u32 kind) {
    const char* name = m3g_exceptionClass(kind);
    if (!name) return;
    jclass c = env->FindClass(name);
    if (!c || env->ThrowNew(c, "") != 0) env->FatalError("Failed to throw exception");
}

void m3g_raiseLastError(JNIEnv* env) {
    m3g_raiseKind(env, m3g_lastError());
}

bool m3g_pin(JNIEnv* env, JniRef array, u32, s32 maximum, M3gPin* pin) {
    *pin = M3gPin{};
    if (!array) return true;
    pin->array = jni_ref<jarray>(array);
    pin->length = u32(env->GetArrayLength(pin->array));
    pin->count = maximum >= 0 && pin->length > u32(maximum) ? u32(maximum) : pin->length;
    pin->data = env->GetPrimitiveArrayCritical(pin->array, nullptr);
    if (!pin->data) {
        pin->array = nullptr;
        return false;
    }
    return true;
}

void m3g_unpin(JNIEnv* env, M3gPin* pin) {
    if (pin->array && pin->data) env->ReleasePrimitiveArrayCritical(pin->array, pin->data, 0);
    pin->data = nullptr; // the array stays named, for a copy back
}

void m3g_copyBack(JNIEnv* env, M3gPin* pin, const void* result, u32 element_size) {
    if (!pin->array || result == pin->data) return;
    void* data = env->GetPrimitiveArrayCritical(pin->array, nullptr);
    if (!data) return;
    m3g_services()->copy(data, result, pin->count * element_size);
    env->ReleasePrimitiveArrayCritical(pin->array, data, 0);
}

bool m3g_rangeOk(JNIEnv* env, s32 offset, s32 count, u32 length) {
    if (offset >= 0 && count >= 0 && u64(offset) + u64(count) <= length) return true;
    m3g_raiseKind(env, M3G_E_INDEX);
    return false;
}

namespace {

bool float_array_holds(JNIEnv* env, JniRef array, u32 n) {
    if (!array) {
        m3g_raiseKind(env, M3G_E_NULL);
        return false;
    }
    return m3g_rangeOk(env, 0, s32(n), u32(env->GetArrayLength(jni_ref<jarray>(array))));
}

} // namespace

bool m3g_putFloats(JNIEnv* env, JniRef array, const float* values, u32 n) {
    if (!float_array_holds(env, array, n)) return false;
    M3gPin pin;
    if (!m3g_pin(env, array, 4, s32(n), &pin)) return false;
    m3g_unpin(env, &pin);
    m3g_copyBack(env, &pin, values, 4);
    return true;
}

bool m3g_takeFloats(JNIEnv* env, JniRef array, float* values, u32 n) {
    if (!float_array_holds(env, array, n)) return false;
    M3gPin pin;
    if (!m3g_pin(env, array, 4, s32(n), &pin)) return false;
    m3g_services()->copy(values, pin.data, n * 4);
    m3g_unpin(env, &pin);
    return true;
}
