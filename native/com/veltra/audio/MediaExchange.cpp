// com.veltra.audio.MediaRequest and MediaFrame natives (stack convention): the two exchange
// objects through which the Java side answers a media thread's data request and takes a copy of
// a frame the media framework holds. The native records are laid out in media_object.h.
#include <cstring>

#include "native/com/veltra/audio/media_object.h"
#include "native/stub_preamble.h"

namespace {

// MediaRequest's words: state, the native request, the Java side's status, the byte array.
enum : u32 { kState, kRequest, kStatus, kData };
// MediaFrame's words: the native frame record, the byte array.
enum : u32 { kFrameRecord, kFrameData };

constexpr u32 kAnswered = 3;
constexpr s32 kNoData = -1, kCancelled = -2;

const ObjHandle* byte_array(u32 word) {
    const ObjHandle* h = word_ptr<const ObjHandle>(word);
    return h && handle_is_array(h) && array_type(h) == kTypeByte ? h : nullptr;
}

// A read's answer: the byte count must fit both the Java array and the request's buffer.
s32 complete_read(MediaRequestRecord* r, s32 status, const ObjHandle* data) {
    if (status == kCancelled) return s32(MEDIA_REQUEST_CANCELLED);
    if (status == kNoData) return status;
    if (status < 0 || !data || !r->buffer || u32(status) > handle_array_length(data) ||
        u32(status) > r->capacity)
        return s32(MEDIA_REQUEST_BAD_COUNT);
    memcpy(word_ptr<u8>(r->buffer), native_fields<const u8>(data), u32(status));
    return status;
}

} // namespace

NATIVE_METHOD("com/veltra/audio/MediaRequest", "completeRequest", "()V",
              mediaNative_completeRequest) {
    const ObjHandle* self = native_object(p[0]);
    if (!self) return p;
    const u32* w = native_fields(self);
    auto* r = word_ptr<MediaRequestRecord>(w[kRequest]);
    if (w[kState] != kAnswered || !r) return p;
    s32 status = s32(w[kStatus]);
    if (r->kind == MEDIA_REQUEST_READ)
        r->status = complete_read(r, status, byte_array(w[kData]));
    else if (r->kind >= MEDIA_REQUEST_STATUS_FIRST && r->kind <= MEDIA_REQUEST_STATUS_LAST)
        r->status = status == kCancelled ? s32(MEDIA_REQUEST_CANCELLED) : status;
    return p;
}

// The frame's bytes in the object's array (a new one when it is too short); the count, or 0
// without a frame or when the count cannot be an array's length.
NATIVE_METHOD("com/veltra/audio/MediaFrame", "fetchFrame", "()I", mediaNative_fetchFrame) {
    const ObjHandle* self = native_object(p[0]);
    if (!self) return native_return(p, 0);
    const auto* f = word_ptr<const MediaFrameRecord>(native_fields(self)[kFrameRecord]);
    if (!f || !f->data) return native_return(p, 0);
    u64 n = u64(f->width) * u64(f->height);
    if (n > 0x7FFFFFFFu) return native_return(p, 0);
    const ObjHandle* data = byte_array(native_fields(self)[kFrameData]);
    if (!data || handle_array_length(data) < n) {
        ObjHandle* grown = gc_newArray(kTypeByte, u32(n));
        if (!grown) {
            vm_throwOutOfMemoryError();
            return native_return(p, 0);
        }
        // The collection may have moved the object's data: read its words again.
        native_fields(native_object(p[0]))[kFrameData] = ptr_word(grown);
        data = grown;
    }
    memcpy(native_fields<u8>(data), word_ptr<const u8>(f->data), u32(n));
    return native_return(p, u32(n));
}
