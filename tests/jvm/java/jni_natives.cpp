// The JNI natives of t/Jni and t/JniMisuse: plain functions of the JNI convention that use the
// interface through JNIEnv.
#include <cstdio>
#include <cstring>

#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/jni.h"
#include "ruda/arm/sync/mon.h"

namespace {

// A String of printf-style text.
jstring say(JNIEnv* env, const char* format, ...) __attribute__((format(printf, 2, 3)));
jstring say(JNIEnv* env, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return env->NewStringUTF(text);
}

// The simple name of the pending exception's class, and the exception cleared; "none" without.
const char* pending(JNIEnv* env, char* buffer, size_t size) {
    if (!env->ExceptionCheck()) return "none";
    jthrowable e = env->ExceptionOccurred();
    env->ExceptionClear();
    jclass c = env->GetObjectClass(e);
    jmethodID name = env->GetMethodID(env->GetObjectClass(c), "getName", "()Ljava/lang/String;");
    jstring s = static_cast<jstring>(env->CallObjectMethod(c, name));
    const char* utf = env->GetStringUTFChars(s, nullptr);
    const char* dot = strrchr(utf, '.');
    snprintf(buffer, size, "%s", dot ? dot + 1 : utf);
    env->ReleaseStringUTFChars(s, utf);
    return buffer;
}

} // namespace

extern "C" {

jint test_jni_add(JNIEnv*, jclass, jint a, jint b) {
    return jint(u32(a) + u32(b));
}

jlong test_jni_mix(JNIEnv*, jclass, jlong l, jint i, jdouble d, jfloat f, jboolean z, jbyte b,
                   jchar c, jshort s, jobject o) {
    return l + i + jlong(d * 10) + jlong(f * 100) + z + b + c + s + (o ? 1000 : 0);
}

jfloat test_jni_half(JNIEnv*, jclass, jfloat f) {
    return f / 2;
}

// Each argument weighted by its position: a value in the wrong place changes the sum.
jdouble test_jni_sum_many(JNIEnv*, jclass, jint i1, jdouble d1, jint i2, jdouble d2, jint i3,
                          jdouble d3, jint i4, jdouble d4, jint i5, jdouble d5, jint i6, jdouble d6,
                          jint i7, jdouble d7, jlong l8, jdouble d8, jfloat f9, jdouble d9,
                          jint i10) {
    double v[] = {double(i1), d1, double(i2), d2, double(i3), d3, double(i4), d4, double(i5), d5,
                  double(i6), d6, double(i7), d7, double(l8), d8, double(f9), d9, double(i10)};
    double sum = 0;
    for (int k = 0; k < 19; k++)
        sum += (k + 1) * v[k];
    return sum;
}

jboolean test_jni_negate(JNIEnv*, jclass, jboolean z) {
    return !z;
}
jchar test_jni_upper(JNIEnv*, jclass, jchar c) {
    return c >= 'a' && c <= 'z' ? jchar(c - 32) : c;
}
jshort test_jni_neg(JNIEnv*, jclass, jshort s) {
    return jshort(-s);
}
jbyte test_jni_twice(JNIEnv*, jclass, jbyte b) {
    return jbyte(b * 2);
}

jdouble test_jni_scale(JNIEnv*, jclass, jdouble d) {
    return d * 2;
}
jlong test_jni_ticks(JNIEnv*, jclass) {
    return 6500000000LL;
}

jstring test_jni_concat(JNIEnv* env, jobject self, jstring s) {
    jfieldID label = env->GetFieldID(env->GetObjectClass(self), "label", "Ljava/lang/String;");
    jstring mine = static_cast<jstring>(env->GetObjectField(self, label));
    const char* a = env->GetStringUTFChars(mine, nullptr);
    const char* b = s ? env->GetStringUTFChars(s, nullptr) : "null";
    jstring r = say(env, "%s:%s", a, b);
    env->ReleaseStringUTFChars(mine, a);
    if (s) env->ReleaseStringUTFChars(s, b);
    return r;
}

jintArray test_jni_reverse(JNIEnv* env, jclass, jintArray a) {
    jsize n = env->GetArrayLength(a);
    jintArray r = env->NewIntArray(n);
    jboolean copy = 1;
    jint* in = env->GetIntArrayElements(a, &copy);
    for (jsize i = 0; i < n; i++)
        env->SetIntArrayRegion(r, n - 1 - i, 1, &in[i]);
    env->ReleaseIntArrayElements(a, in, 0);
    return copy ? nullptr : r;
}

jint test_jni_fields(JNIEnv* env, jobject self, jint add) {
    jclass c = env->GetObjectClass(self);
    jfieldID count = env->GetFieldID(c, "count", "I");
    jfieldID big = env->GetFieldID(c, "big", "J");
    jfieldID label = env->GetFieldID(c, "label", "Ljava/lang/String;");
    jfieldID shared = env->GetStaticFieldID(c, "shared", "Ljava/lang/Object;");
    jfieldID ratio = env->GetStaticFieldID(c, "ratio", "D");
    env->SetIntField(self, count, env->GetIntField(self, count) + add);
    env->SetLongField(self, big, env->GetLongField(self, big) * 2);
    env->SetObjectField(self, label, env->NewStringUTF("changed"));
    env->SetStaticObjectField(c, shared, env->NewStringUTF("static"));
    env->SetStaticDoubleField(c, ratio, env->GetStaticDoubleField(c, ratio) * 3);
    return env->GetIntField(self, count);
}

jint test_jni_locked(JNIEnv*, jobject self) {
    return mon_is_owner(object_monitor(jni_handle(self))) ? 1 : 0;
}

jstring test_jni_strings(JNIEnv* env, jclass, jstring s) {
    jboolean copy = 1;
    jsize n = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, &copy);
    jchar first = chars[0];
    env->ReleaseStringChars(s, chars);
    jsize utf_length = env->GetStringUTFLength(s);
    jboolean utf_copy = 0;
    const char* utf = env->GetStringUTFChars(s, &utf_copy);
    jchar region[3];
    env->GetStringRegion(s, 1, 3, region);
    char utf_region[8];
    env->GetStringUTFRegion(s, 0, n, utf_region);
    char e[64];
    env->GetStringRegion(s, 3, 3, region); // one char past the end
    const char* bounds = pending(env, e, sizeof e);
    jchar made[2] = {'o', 'k'};
    jstring from_chars = env->NewString(made, 2);
    const char* ok = env->GetStringUTFChars(from_chars, nullptr);
    jstring r = say(env, "%d %c copy %d %d %s copy %d %c%c%c %s %s %s", n, char(first), copy,
                    utf_length, utf, utf_copy, char(region[0]), char(region[1]), char(region[2]),
                    utf_region, bounds, ok);
    env->ReleaseStringUTFChars(s, utf);
    env->ReleaseStringUTFChars(from_chars, ok);
    return r;
}

jstring test_jni_arrays(JNIEnv* env, jclass, jintArray a, jobjectArray o) {
    char e1[64], e2[64], e3[64], e4[64];
    jint all[3] = {0, 0, 0};
    env->GetIntArrayRegion(a, 0, 3, all);
    jint one[3];
    env->GetIntArrayRegion(a, 1, 3, one);
    const char* region = pending(env, e1, sizeof e1);
    jint* data = env->GetIntArrayElements(a, nullptr);
    data[0] += 100; // in place: Java sees it
    env->ReleaseIntArrayElements(a, data, JNI_ABORT);
    jclass string = env->FindClass("java/lang/String");
    jobjectArray made = env->NewObjectArray(2, string, env->NewStringUTF("init"));
    jstring second = static_cast<jstring>(env->GetObjectArrayElement(made, 1));
    const char* init = env->GetStringUTFChars(second, nullptr);
    env->GetObjectArrayElement(o, 2);
    const char* index = pending(env, e2, sizeof e2);
    env->SetObjectArrayElement(made, 0, o); // an Object[] into a String[]
    const char* store = pending(env, e3, sizeof e3);
    env->NewObjectArray(1, string, o);
    const char* initial = pending(env, e4, sizeof e4);
    jobject first = env->GetObjectArrayElement(o, 0);
    jboolean null_second = env->GetObjectArrayElement(o, 1) == nullptr;
    const char* a0 = env->GetStringUTFChars(static_cast<jstring>(first), nullptr);
    jstring r = say(env, "%d %d%d%d %s %s %s %s %s %s %d", env->GetArrayLength(a), all[0], all[1],
                    all[2], region, init, index, store, initial, a0, null_second);
    data = static_cast<jint*>(env->GetPrimitiveArrayCritical(a, nullptr));
    bool critical = data[0] == 105;
    env->ReleasePrimitiveArrayCritical(a, data, 0);
    env->ReleaseStringUTFChars(second, init);
    env->ReleaseStringUTFChars(static_cast<jstring>(first), a0);
    return critical ? r : nullptr;
}

jstring test_jni_objects(JNIEnv* env, jclass self) {
    char e1[64], e2[64], e3[64];
    jclass number = env->FindClass("java/lang/Number");
    jobject none = env->AllocObject(number);
    const char* abstract = pending(env, e1, sizeof e1);
    jmethodID init = env->GetMethodID(self, "<init>", "(I)V");
    jobject made = env->NewObject(self, init, 9);
    jint count = env->CallIntMethod(made, env->GetMethodID(self, "count", "()I"));
    jint twice =
        env->CallStaticIntMethod(self, env->GetStaticMethodID(self, "staticTwice", "(I)I"), 21);
    jvalue wide_args[2];
    wide_args[0].j = 1LL << 35;
    wide_args[1].d = 3.0;
    jlong wide = env->CallLongMethodA(made, env->GetMethodID(self, "wide", "(JD)J"), wide_args);
    jint nonvirtual =
        env->CallNonvirtualIntMethod(made, self, env->GetMethodID(self, "count", "()I"));
    env->GetMethodID(self, "missing", "()V");
    const char* no_method = pending(env, e2, sizeof e2);
    env->GetFieldID(self, "shared", "Ljava/lang/Object;"); // static, asked as instance
    const char* no_field = pending(env, e3, sizeof e3);
    jobject global = env->NewGlobalRef(made);
    bool same = env->IsSameObject(global, made);
    env->DeleteGlobalRef(global);
    jclass runnable = env->FindClass("java/lang/Runnable");
    jclass object = env->FindClass("java/lang/Object");
    jclass string = env->FindClass("java/lang/String");
    return say(env,
               "%s %d %d %d %lld %d %s %s same %d nulls %d %d instance %d %d super %d %d "
               "assignable %d %d capacity %d version %x",
               abstract, none == nullptr, count, twice, static_cast<long long>(wide), nonvirtual,
               no_method, no_field, same, env->IsSameObject(nullptr, nullptr),
               env->IsSameObject(made, nullptr), env->IsInstanceOf(nullptr, string),
               env->IsInstanceOf(made, object), env->IsSameObject(env->GetSuperclass(self), object),
               env->GetSuperclass(runnable) == nullptr, env->IsAssignableFrom(string, object),
               env->IsAssignableFrom(object, string), env->EnsureLocalCapacity(100000),
               env->GetVersion());
}

jstring test_jni_exceptions(JNIEnv* env, jclass) {
    char e1[64], e2[64];
    jclass object = env->FindClass("java/lang/Object");
    jint no_constructor = env->ThrowNew(object, "never");
    const char* lookup = pending(env, e1, sizeof e1);
    jclass state = env->FindClass("java/lang/IllegalStateException");
    jobject made = env->NewObject(state, env->GetMethodID(state, "<init>", "(Ljava/lang/String;)V"),
                                  env->NewStringUTF("made"));
    jint thrown = env->Throw(static_cast<jthrowable>(made));
    bool check = env->ExceptionCheck();
    env->ExceptionDescribe();
    bool same = env->IsSameObject(env->ExceptionOccurred(), made);
    env->ExceptionClear();
    bool cleared = !env->ExceptionCheck() && env->ExceptionOccurred() == nullptr;
    const char* after = pending(env, e2, sizeof e2);
    return say(env, "%d %s %d %d %d %d %s", no_constructor, lookup, thrown, check, same, cleared,
               after);
}

jint test_jni_call_back(JNIEnv* env, jclass self, jobject target, jint which) {
    if (which == 0) return env->CallIntMethod(target, env->GetMethodID(self, "count", "()I"));
    if (which == 1)
        return env->CallStaticIntMethod(self, env->GetStaticMethodID(self, "staticTwice", "(I)I"),
                                        5);
    jint r = env->CallIntMethod(target, env->GetMethodID(self, "thrower", "()I"));
    return env->ExceptionCheck() ? r : -1; // 0 with the exception pending
}

void test_jni_throw_new(JNIEnv* env, jclass, jstring message) {
    const char* text = env->GetStringUTFChars(message, nullptr);
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), text);
    env->ReleaseStringUTFChars(message, text);
}

jobject test_jni_frames(JNIEnv* env, jclass, jobject o) {
    if (env->PushLocalFrame(5) != 0) return nullptr;
    for (int i = 0; i < 20; i++)
        env->NewStringUTF("garbage");
    jobject inner = env->NewLocalRef(o);
    return env->PopLocalFrame(inner);
}

void test_jni_misuse(JNIEnv* env, jclass self, jint which, jobject object) {
    switch (which) {
    case 0:
        env->CallStaticVoidMethod(self, env->GetMethodID(self, "instanceMethod", "()I"));
        break;
    case 1:
        env->CallStaticIntMethod(env->FindClass("java/lang/String"),
                                 env->GetStaticMethodID(self, "staticMethod", "()I"));
        break;
    case 2: {
        jobject r = env->NewLocalRef(object);
        env->DeleteLocalRef(r);
        env->GetObjectClass(r);
        break;
    }
    case 3: {
        env->PushLocalFrame(4);
        jobject r = env->NewLocalRef(object);
        env->PopLocalFrame(nullptr);
        env->GetObjectClass(r);
        break;
    }
    case 4:
        env->RegisterNatives(self, nullptr, 0);
        break;
    case 5: {
        JavaVM* vm = nullptr;
        env->GetJavaVM(&vm);
        vm->DestroyJavaVM();
        break;
    }
    case 6: {
        env->CallIntMethod(object, env->GetStaticMethodID(self, "staticMethod", "()I"));
        break;
    }
    default:
        break;
    }
}

} // extern "C"
