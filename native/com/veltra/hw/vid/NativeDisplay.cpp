// The display natives of com.veltra.hw.vid.NativeDisplay (stack convention): a Java display
// object bound to the primary display record, its modes as NativeMode objects, mode, power and
// brightness, Java arrays over the frame buffer, and the pushes of damaged areas to the panel.
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javacall.h"
#include "native/stub_preamble.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/grl/surface/display.h"
#include "ruda/grl/surface/screen_update.h"

namespace {

enum DisplayWord : u32 {
    kModeIndex = 7,
    kDisplay = 8,
    kModeCount = 9,
    kSecondFrame = 10,
    kTargetX = 16,
    kTargetY = 17,
    kTarget = 18,
};
enum ModeWord : u32 { kModeWidth = 2, kModeHeight = 3 };

u32* fields_of(u32 object) {
    return native_fields(native_object(object));
}

GrlDisplay* display_of(u32 self) {
    return word_ptr<GrlDisplay>(fields_of(self)[kDisplay]);
}

// The display the object is bound to, or null with IllegalStateException raised.
GrlDisplay* bound(u32 self) {
    GrlDisplay* d = display_of(self);
    if (!d) vm_throwByClassName(nullptr, "java/lang/IllegalStateException", "display not bound");
    return d;
}

// Elements of the given size that one frame of the mode in force holds.
u32 frame_elements(const GrlDisplay* d, u32 element_bytes) {
    u32 bits = d->mode.format < PIXFMT_COUNT ? grl_pixel_formats[d->mode.format].container_bits : 0;
    u32 bytes = u32(d->mode.width) * d->mode.height * (bits / 8);
    if (d->frame_size && d->frame_size < bytes) bytes = d->frame_size;
    return bytes / element_bytes;
}

u32 element_bytes(u32 type) {
    return type == kTypeInt ? 4 : 2;
}

// Arrays over display memory, one of each kind for the run: a replaced one would be collected
// and the collector would free memory that is no heap block. Kept in the image's data, which
// the collector's scan sees.
struct Alias {
    void* memory;
    u32 info;
    ObjHandle* array;
} aliases[4];

ObjHandle* alias(void* memory, u32 length, u32 type) {
    u32 info = length << 5 | type;
    Alias* free_slot = nullptr;
    for (Alias& a : aliases) {
        if (a.array && a.memory == memory && a.info == info) return a.array;
        if (!a.array && !free_slot) free_slot = &a;
    }
    ObjHandle* array = gc_allocHandleLocked(info, memory);
    if (!array) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    if (free_slot) *free_slot = {memory, info, array};
    return array;
}

ObjHandle* frame_array(u32 self, u32 type) {
    GrlDisplay* d = bound(self);
    if (!d) return nullptr;
    return alias(d->pixels, frame_elements(d, element_bytes(type)), type);
}

ObjHandle* second_array(u32 self, u32 type) {
    GrlDisplay* d = bound(self);
    if (!d) return nullptr;
    u32 n = frame_elements(d, element_bytes(type));
    if (!d->frame_end) {
        ObjHandle* array = gc_newArray(type, n);
        return array ? array : static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    }
    fields_of(self)[kSecondFrame] = 1;
    return alias(d->frame_end, n, type);
}

} // namespace

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "enable", "()V", display_enable) {
    if (GrlDisplay* d = bound(p[0])) grl_display_enable(d);
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "disable", "()V", display_disable) {
    if (GrlDisplay* d = bound(p[0])) grl_display_disable(d);
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "bindDisplay", "()V", display_bindDisplay) {
    GrlDisplay* d = grl_primary_display;
    u32* w = fields_of(p[0]);
    w[kDisplay] = ptr_word(d);
    w[kModeIndex] = d ? d->mode_index : 0;
    w[kModeCount] = d ? d->mode_count : 0;
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "getMode", "(I)Lcom/veltra/hw/vid/NativeMode;",
              display_getMode) {
    GrlDisplay* d = bound(p[0]);
    if (!d) return native_returnObject(p, nullptr);
    if (p[1] >= d->mode_count || !d->modes) {
        vm_throwIllegalArgumentException("no such mode");
        return native_returnObject(p, nullptr);
    }
    const GrlMode& m = d->modes[p[1]];
    ObjHandle* mode = vm_newInstanceByName(
        kSkipAccessChecks, nullptr, "com/veltra/hw/vid/NativeMode", "(IIIII)", u32(m.flags),
        u32(m.width), u32(m.height), u32(m.format), ptr_word(m.panel));
    return native_returnObject(p, mode);
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "setMode", "(Lcom/veltra/hw/vid/NativeMode;III)Z",
              display_setMode) {
    if (!p[1]) {
        vm_throwNullPointerException("mode");
        return native_return(p, 0);
    }
    GrlDisplay* d = bound(p[0]);
    if (!d) return native_return(p, 0);
    const u32* mode = fields_of(p[1]);
    GrlMode record = {nullptr,
                      u8(p[2]),
                      u8(p[3]),
                      u16(mode[kModeWidth]),
                      u16(mode[kModeHeight]),
                      word_ptr<const void>(p[4])};
    return native_return(p, grl_display_set_mode(d, &record) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "updateDisplay", "(ILcom/veltra/hw/vid/Damage;)V",
              display_updateDisplay) {
    GrlDisplay* d = bound(p[0]);
    if (d && d->update && p[2]) d->update(d, native_fields<GrlDamage>(native_object(p[2])));
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "frameBufferShorts", "()[S",
              display_frameBufferShorts) {
    return native_returnObject(p, frame_array(p[0], kTypeShort));
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "secondBufferShorts", "()[S",
              display_secondBufferShorts) {
    return native_returnObject(p, second_array(p[0], kTypeShort));
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "frameBufferInts", "()[I",
              display_frameBufferInts) {
    return native_returnObject(p, frame_array(p[0], kTypeInt));
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "secondBufferInts", "()[I",
              display_secondBufferInts) {
    return native_returnObject(p, second_array(p[0], kTypeInt));
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "setScreenTarget", "(I)V",
              display_setScreenTarget) {
    const u32* w = fields_of(p[0]);
    Fbr* target = w[kTarget] ? native_fields<Fbr>(native_object(w[kTarget])) : nullptr;
    grl_set_screen_target(target, s32(w[kTargetX]), s32(w[kTargetY]), p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "screenUpdate",
              "(Ljava/lang/Object;Lcom/veltra/hw/vid/Damage;)V", display_screenUpdate) {
    if (!p[1] || !p[2]) return p;
    grl_screen_update(native_fields<GrlImage>(native_object(p[1])),
                      native_fields<GrlDamage>(native_object(p[2])));
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "setBacklight", "(I)V", display_setBacklight) {
    GrlDisplay* d = bound(p[0]);
    s32 level = s32(p[1]);
    if (d && level >= 1 && level <= 100 && d->brightness) d->brightness(d, 1, u32(level));
    return p;
}

NATIVE_METHOD("com/veltra/hw/vid/NativeDisplay", "objectWord", "(Ljava/lang/Object;)I",
              display_objectWord) {
    return native_return(p, p[0] ? fields_of(p[0])[0] : 0);
}
