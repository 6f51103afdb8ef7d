// Local variables of a frame: one word per slot, longs and doubles two (low word first).
#include <cstring>

#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"

namespace {

// The slot's words (words of them) in the frame, or an error.
u32 slot_words(JavaFrame* frame, s32 slot, u32 words, const void* out, u32** at) {
    if (!jvmdi_initialised) return kJdwpAccessDenied;
    if (!frame || !jdwp_isFrame(frame) || !frame->method) return kJdwpInvalidFrameId;
    auto* method = word_ptr<VmMethod>(frame->method);
    if (method->access & kAccNative) return kJdwpOpaqueFrame;
    // A two-word value needs its second slot below the maximum too.
    if (slot < 0 || u32(slot) + words > method->max_locals) return kJdwpInvalidSlot;
    if (!out) return kJdwpNullPointer;
    *at = word_ptr<u32>(frame->locals) + slot;
    return 0;
}

const int kSet = 1; // a non-null output for the setters' checks

} // namespace

u32 GetLocalObject(JavaFrame* frame, s32 slot, JRef* value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 1, value, &at)) return error;
    u32 word = *at;
    if (!gc_isValidHandle(word)) return kJdwpTypeMismatch;
    *value = word ? vm_newLocalRef(nullptr, word_ptr<ObjHandle>(word)) : nullptr;
    return 0;
}

u32 GetLocalInt(JavaFrame* frame, s32 slot, s32* value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 1, value, &at)) return error;
    *value = s32(*at);
    return 0;
}

u32 GetLocalFloat(JavaFrame* frame, s32 slot, float* value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 1, value, &at)) return error;
    memcpy(value, at, 4);
    return 0;
}

u32 GetLocalLong(JavaFrame* frame, s32 slot, s64* value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 2, value, &at)) return error;
    memcpy(value, at, 8);
    return 0;
}

u32 GetLocalDouble(JavaFrame* frame, s32 slot, double* value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 2, value, &at)) return error;
    memcpy(value, at, 8);
    return 0;
}

u32 SetLocalObject(JavaFrame* frame, s32 slot, JRef value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 1, &kSet, &at)) return error;
    if (value && !jdwp_isObjectOf(value, nullptr)) return kJdwpInvalidObject;
    *at = ptr_word(ref_handle(value));
    return 0;
}

u32 SetLocalInt(JavaFrame* frame, s32 slot, s32 value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 1, &kSet, &at)) return error;
    *at = u32(value);
    return 0;
}

u32 SetLocalFloat(JavaFrame* frame, s32 slot, float value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 1, &kSet, &at)) return error;
    memcpy(at, &value, 4);
    return 0;
}

u32 SetLocalLong(JavaFrame* frame, s32 slot, s64 value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 2, &kSet, &at)) return error;
    memcpy(at, &value, 8);
    return 0;
}

u32 SetLocalDouble(JavaFrame* frame, s32 slot, double value) {
    u32* at;
    if (u32 error = slot_words(frame, slot, 2, &kSet, &at)) return error;
    memcpy(at, &value, 8);
    return 0;
}
