// The camera's listers: int[] copies of a setting's value table (32-bit values as they stand,
// 16-bit values widened, formats as width and height pairs), the allowed zoom values, the effect
// names, and the capture lists the Java side keeps in its own fields.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/camera/camera_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kMostSizes = 50;

// The names of the effect setting's values (the driver keeps only the values).
const char* const kEffectNames[1] = {"normal"};

ObjHandle* int_array(u32 count, bool wide) {
    ObjHandle* a = gc_newArray(kTypeInt, count);
    if (!a) {
        if (wide)
            kprintf("Failed to allocate array of %d ints; %dK free\n", count, vm_freeMemoryKB());
        else
            kprintf("Failed to allocate array of %d shorts; %dK free\n", count, vm_freeMemoryKB());
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
    }
    return a;
}

s32* ints(ObjHandle* a) {
    return word_ptr<s32>(a->data);
}

u32* list_values(u32* p, u32 number) {
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    const CamControl* s = camera_setting(c, number);
    if (!s || (s->count && !s->values)) return native_returnObject(p, nullptr);
    // Settings 14 to 16 and the frame rates are 16-bit values; of them the driver keeps only
    // the frame rates in a 16-bit table.
    bool narrow = number >= 14;
    bool u16_table = number == 18;
    ObjHandle* a = int_array(s->count, !narrow);
    if (!a) return native_returnObject(p, nullptr);
    for (u32 i = 0; i < s->count; i++)
        ints(a)[i] =
            u16_table ? word_ptr<const u16>(s->values)[i] : word_ptr<const s32>(s->values)[i];
    return native_returnObject(p, a);
}

u32* list_sizes(u32* p, bool viewfinder) {
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    if (!c) return native_returnObject(p, nullptr);
    const CamControl& s = c->controls[viewfinder ? CAM_VIEWFINDER_SIZE : CAM_STILL_SIZE];
    ObjHandle* a = int_array(2u * s.count, true);
    if (!a) return native_returnObject(p, nullptr);
    for (u32 i = 0; i < s.count; i++) {
        const CamSize* f =
            viewfinder ? camera_viewfinder_format(c, i) : camera_capture_format(c, i);
        ints(a)[2 * i] = f ? s32(f->width) : 0;
        ints(a)[2 * i + 1] = f ? s32(f->height) : 0;
    }
    return native_returnObject(p, a);
}

} // namespace

NATIVE_METHOD("com/veltra/camera/Camera", "listSetting1", "()[I", camNative_listSetting1) {
    return list_values(p, 1);
}
// The metering setting lists its values (its names are the Java side's).
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting4", "()[I", camNative_listSetting4) {
    return list_values(p, 4);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting5", "()[I", camNative_listSetting5) {
    return list_values(p, 5);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting6", "()[I", camNative_listSetting6) {
    return list_values(p, 6);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting7", "()[I", camNative_listSetting7) {
    return list_values(p, 7);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting9", "()[I", camNative_listSetting9) {
    return list_values(p, 9);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting10", "()[I", camNative_listSetting10) {
    return list_values(p, 10);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting12", "()[I", camNative_listSetting12) {
    return list_values(p, 12);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting17", "()[I", camNative_listSetting17) {
    return list_values(p, 17);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting14", "()[I", camNative_listSetting14) {
    return list_values(p, 14);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting15", "()[I", camNative_listSetting15) {
    return list_values(p, 15);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listSetting16", "()[I", camNative_listSetting16) {
    return list_values(p, 16);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listFrameRates", "()[I", camNative_listFrameRates) {
    return list_values(p, 18);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listCaptureFormatSizes", "()[I",
              camNative_listCaptureFormatSizes) {
    return list_sizes(p, false);
}
NATIVE_METHOD("com/veltra/camera/Camera", "listViewfinderSizes", "()[I",
              camNative_listViewfinderSizes) {
    return list_sizes(p, true);
}

NATIVE_METHOD("com/veltra/camera/Camera", "listZoom", "()[I", camNative_listZoom) {
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    const CamControl* z = camera_setting(c, 11);
    if (!z || (z->count && !z->values)) return native_returnObject(p, nullptr);
    u32 n = camera_allowed_zooms(c, camera_extras.max_zoom);
    ObjHandle* a = int_array(n, true);
    if (!a) return native_returnObject(p, nullptr);
    for (u32 i = 0; i < n; i++)
        ints(a)[i] = word_ptr<const s32>(z->values)[i];
    return native_returnObject(p, a);
}

NATIVE_METHOD("com/veltra/camera/Camera", "listEffectNames", "()[Ljava/lang/String;",
              camNative_listEffectNames) {
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    const CamControl* e = camera_setting(c, 13);
    if (!e || !e->count) return native_returnObject(p, nullptr);
    u32 n = e->count < 1 ? e->count : 1;
    ObjHandle* string_class = vm_findClass("java/lang/String", true, true, nullptr, true, nullptr);
    ObjHandle* a = string_class ? gc_newObjectArray(string_class, s32(n)) : nullptr;
    if (!a) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    for (u32 i = 0; i < n; i++) {
        ObjHandle* s = vm_newStringFromUtf8(kEffectNames[i]);
        if (!s) return native_returnObject(p, nullptr);
        word_ptr<u32>(a->data)[i] = ptr_word(s);
    }
    return native_returnObject(p, a);
}

NATIVE_METHOD("com/veltra/camera/Camera", "listCaptureSizes", "(I)Z", camNative_listCaptureSizes) {
    auto* c = word_ptr<CamDevice>(p[1]);
    const CamControl* s = c && !is_error(p[1]) ? &c->controls[CAM_STILL_SIZE] : nullptr;
    if (!s || !s->count || !s->values) return native_return(p, 0);
    u32 pairs[kMostSizes][2];
    u32 n = 0;
    for (u32 i = 0; i < s->count; i++) {
        const CamSize* f = camera_capture_format(c, i);
        if (!f) continue;
        bool seen = false;
        for (u32 j = 0; j < n && !seen; j++)
            seen = pairs[j][0] == f->width && pairs[j][1] == f->height;
        if (!seen && n < kMostSizes) pairs[n][0] = f->width, pairs[n++][1] = f->height;
    }
    ObjHandle* a = int_array(2 * n, true);
    if (!a) return native_return(p, 0);
    for (u32 j = 0; j < n; j++)
        ints(a)[2 * j] = s32(pairs[j][0]), ints(a)[2 * j + 1] = s32(pairs[j][1]);
    native_fields(native_object(p[0]))[kCamSizes] = ptr_word(a);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/camera/Camera", "listCaptureFormats", "(I)Z",
              camNative_listCaptureFormats) {
    auto* c = word_ptr<CamDevice>(p[1]);
    const CamControl* s = c && !is_error(p[1]) ? &c->controls[CAM_STILL_SIZE] : nullptr;
    if (!s || !s->count || !s->values) return native_return(p, 0);
    ObjHandle* a = int_array(3u * s->count, true);
    if (!a) return native_return(p, 0);
    for (u32 i = 0; i < s->count; i++) {
        const CamSize* f = camera_capture_format(c, i);
        ints(a)[3 * i] = f ? s32(f->width) : 0;
        ints(a)[3 * i + 1] = f ? s32(f->height) : 0;
        ints(a)[3 * i + 2] = f ? s32(f->format) : 0;
    }
    u32* w = native_fields(native_object(p[0]));
    w[kCamFormats] = ptr_word(a);
    w[kCamDefaultFormat] = s->default_index;
    return native_return(p, 1);
}
