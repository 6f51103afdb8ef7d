// The input natives of com.veltra.os.input (stack convention): a Java InputQueue wraps a kernel
// input queue (its instance word 3), InputEvent is the nine-word image of a kernel event; the
// Keypad natives set the keypad's mode and auto-lock delay and switch key repeat off.
#include <cstring>

#include "jvm/runtime/gc.h"
#include "native/stub_preamble.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/input/input.h"

namespace {

constexpr u32 kQueueWord = 3;

enum EventWord : u32 {
    kTimeLow, kTimeHigh, kType, kClicks, kState, kKeyCode, kChar, kX, kY, kEventWords
};

// The two character tables after the first share one constant store.
constexpr u16 kKeyChars[2] = {0x0020, 0x0030};

InputQueue* queue_of(u32 receiver) {
    return word_ptr<InputQueue>(native_fields(native_object(receiver))[kQueueWord]);
}

// The receiver's queue, or null with IllegalStateException when it was never attached.
InputQueue* attached_queue(u32 receiver) {
    InputQueue* q = queue_of(receiver);
    if (!q) vm_throwIllegalStateException("input queue not attached");
    return q;
}

ObjHandle* new_array(u32 type, u32 length, const void* from) {
    ObjHandle* array = gc_newArray(type, length);
    if (!array) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    u32 bytes = length << (type & 3);
    if (bytes) memcpy(native_fields(array), from, bytes);
    return array;
}

bool is_key_type(u32 type) {
    return type == 401 || type == 402 || type == 403;
}

bool is_pointer_type(u32 type) {
    return (type >= 500 && type <= 503) || type == 506;
}

// A 16-bit field given as an int: unsigned, or negative within 16 bits.
bool fits16(u32 value) {
    s32 v = s32(value);
    return v >= -32768 && v <= 0xFFFF;
}

// What Java hands the kernel queue is checked first: IllegalArgumentException, nothing posted.
bool refuse(const char* what) {
    vm_throwIllegalArgumentException(what);
    return false;
}

bool valid_key(u32 type, u32 key_code, u32 character) {
    if (!is_key_type(type)) return refuse("input event type");
    if (key_code > 0xFFFF || character > 0xFFFF) return refuse("key code");
    return true;
}

bool valid_pointer(u32 type, u32 x, u32 y) {
    if (!is_pointer_type(type)) return refuse("input event type");
    if (!fits16(x) || !fits16(y)) return refuse("pointer position");
    return true;
}

} // namespace

NATIVE_METHOD("com/veltra/os/input/InputQueue", "attachSystem", "()V", input_attachSystem) {
    input_system_queue_init();
    native_fields(native_object(p[0]))[kQueueWord] = ptr_word(input_system_queue);
    return p;
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "createQueue", "(I)I", input_createQueue) {
    u32 capacity = p[1] ? p[1] : 256;
    InputQueue* q = input_queue_create(capacity);
    if (is_error_ptr(q) || !q) return native_return(p, 0);
    native_fields(native_object(p[0]))[kQueueWord] = ptr_word(q);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "next", "(Lcom/veltra/os/input/InputEvent;)V",
              input_next) {
    InputQueue* q = attached_queue(p[0]);
    ObjHandle* target = native_object(p[1]);
    if (!q) return p;
    if (!target) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    InputEvent* e = input_queue_get(q);
    u32* w = native_fields(target);
    if (!e) {
        memset(w, 0, kEventWords * 4);
        return p;
    }
    w[kTimeLow] = u32(e->time);
    w[kTimeHigh] = u32(e->time >> 32);
    w[kType] = e->type;
    w[kClicks] = e->click_count;
    w[kState] = e->state;
    w[kKeyCode] = e->key_code;
    w[kChar] = e->character;
    w[kX] = u32(s32(s16(e->x)));
    w[kY] = u32(s32(s16(e->y)));
    input_event_free(q, e);
    return p;
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "remap", "(Lcom/veltra/os/input/InputEvent;[C)V",
              input_remap) {
    InputQueue* q = attached_queue(p[0]);
    ObjHandle* target = native_object(p[1]);
    ObjHandle* pairs_array = native_object(p[2]);
    if (!q) return p;
    if (!target) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    const u16* pairs = q->remap;
    u32 length = q->remap_length;
    if (pairs_array) {
        pairs = native_fields<u16>(pairs_array);
        length = handle_array_length(pairs_array);
        if (length % 2) {
            refuse("remap pairs");
            return p;
        }
    }
    u32* w = native_fields(target);
    u16 value = u16(w[kChar]);
    for (u32 i = 0; pairs && i + 1 < length; i += 2)
        if (value == pairs[i]) {
            value = pairs[i + 1];
            w[kKeyCode] = value;
        }
    return p;
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "post", "(Lcom/veltra/os/input/InputEvent;)V",
              input_post) {
    InputQueue* q = attached_queue(p[0]);
    ObjHandle* source = native_object(p[1]);
    if (!q) return p;
    if (!source) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    const u32* w = native_fields(source);
    bool key = is_key_type(w[kType]);
    if (key ? !valid_key(w[kType], w[kKeyCode], w[kChar]) : !valid_pointer(w[kType], w[kX], w[kY]))
        return p;
    InputEvent* e = input_event_alloc(q);
    if (is_error_ptr(e) || !e) return p; // no record: nothing posted
    e->time = u64(w[kTimeLow]) | u64(w[kTimeHigh]) << 32;
    e->type = u16(w[kType]);
    e->click_count = u8(w[kClicks]);
    e->state = w[kState];
    e->key_code = u16(w[kKeyCode]);
    e->character = u16(w[kChar]);
    e->x = u16(w[kX]);
    e->y = u16(w[kY]);
    input_queue_put(q, e);
    return p;
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "postKey", "(III)V", input_postKey) {
    if (InputQueue* q = attached_queue(p[0]))
        if (valid_key(p[1], p[2], p[3])) input_post_key(q, p[1], p[2], p[3]);
    return p;
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "postPointer", "(IIIJ)V", input_postPointer) {
    InputQueue* q = attached_queue(p[0]);
    if (!q) return p;
    if (!fits16(p[2]) || !fits16(p[3]))
        refuse("pointer position");
    else
        input_post_pointer(q, p[1], (p[2] & 0xFFFF) | p[3] << 16, u64(native_long(p + 4)));
    return p;
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "remapTable", "()[C", input_remapTable) {
    InputQueue* q = attached_queue(p[0]);
    if (!q) return native_returnObject(p, nullptr);
    return native_returnObject(p, new_array(kTypeChar, q->remap ? q->remap_length : 0, q->remap));
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "specialKeys", "()[I", input_specialKeys) {
    u32 codes[18];
    for (u32 i = 0; i < 18; i++)
        codes[i] = keycode_by_index(i);
    return native_returnObject(p, new_array(kTypeInt, 18, codes));
}

NATIVE_METHOD("com/veltra/os/input/InputQueue", "keyChars1", "()[C", input_keyChars1) {
    return native_returnObject(p, new_array(kTypeChar, 2, kKeyChars));
}
NATIVE_METHOD("com/veltra/os/input/InputQueue", "keyChars2", "()[C", input_keyChars2) {
    return native_returnObject(p, new_array(kTypeChar, 0, kKeyChars + 2));
}
NATIVE_METHOD("com/veltra/os/input/InputQueue", "keyChars3", "()[C", input_keyChars3) {
    return native_returnObject(p, new_array(kTypeChar, 0, kKeyChars + 2));
}

NATIVE_METHOD("com/veltra/os/input/Keypad", "setMode", "(I)V", keypad_setMode) {
    keypad_set_mode(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/os/input/Keypad", "setAutoLockDelay", "(I)V", keypad_setAutoLockDelay) {
    keypad_set_autolock(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/os/input/Keypad", "setKeyRepeatOff", "(Z)V", keypad_setKeyRepeatOff) {
    key_repeat_off = p[0] ? 1 : 0;
    return p;
}
