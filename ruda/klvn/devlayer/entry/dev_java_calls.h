// What the device layer's calls into Java share (inside the entry only): an exception that came
// out of a call is cleared and turns into the device function's failure, and the objects a call
// passes are held by local references of a frame of their own while it runs.
#pragma once

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace devjava {

// True when no exception came out of the call (and clears one that did).
inline bool clean() {
    if (!vm_exceptionPending()) return true;
    vm_clearException();
    return false;
}

struct LocalFrame {
    NativeFrame* frame;
    explicit LocalFrame(u32 capacity) : frame(vm_pushLocalFrame(vm_currentEnv(), capacity)) {
        if (!frame) clean();
    }
    ~LocalFrame() {
        if (frame) vm_popLocalFrame(vm_currentEnv(), nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    // The object, held until the frame ends; null (with nothing pending) when it is null or
    // cannot be held.
    ObjHandle* hold(ObjHandle* object) {
        if (!frame || !object || !vm_newLocalRef(nullptr, object)) {
            clean();
            return nullptr;
        }
        return object;
    }
    ObjHandle* string(const char* utf8) {
        return hold(utf8 ? vm_newStringFromUtf8(utf8) : nullptr);
    }
    ObjHandle* bytes(const void* data, u32 length) {
        ObjHandle* a = hold(gc_newArray(kTypeByte, length));
        if (a && length) __builtin_memcpy(object_data<u8>(a), data, length);
        return a;
    }
    ObjHandle* ints(u32 length) { return hold(gc_newArray(kTypeInt, length)); }
};

// A String[] of the C strings held by the frame (null entries stay null); null without memory.
inline ObjHandle* string_array(LocalFrame& f, char* const* texts, s32 count) {
    ObjHandle* string_class = vm_findClass("java/lang/String", true, true, nullptr, true, nullptr);
    if (!string_class) return nullptr;
    ObjHandle* array = f.hold(gc_newObjectArray(string_class, count));
    for (s32 i = 0; array && i < count; i++) {
        if (!texts[i]) continue;
        ObjHandle* s = vm_newStringFromUtf8(texts[i]);
        if (!s) return nullptr;
        object_data<u32>(array)[i] = ptr_word(s);
    }
    return array;
}

// The string as UTF-8 in a new block of 3 × length + 1 bytes (DevFree), or null.
inline char* utf8_copy(ObjHandle* string) {
    u32 count = 0;
    vm_stringChars(string, &count);
    u32 size = 3 * count + 1;
    auto* text = static_cast<char*>(DevMalloc(size));
    if (text) vm_stringToUtf8(string, text, size);
    return text;
}

} // namespace devjava
