// com.veltra.media.Recorder natives (stack convention) over the recorder handle kept in the Java
// recorder's handle field: every native first checks the handle and answers its family's
// failure value without one (3 for a status, -1 for a time), never calling through a null
// handle.
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/audio/capture_route.h"
#include "native/com/veltra/audio/media_object.h"
#include "native/com/veltra/media/media_natives.h"
#include "ruda/pvmedia/recorder/veltra_recorder.h"
#include "native/stub_preamble.h"

namespace {

// After the media object's four words.
enum RecorderWord : u32 {
    kAudio = 4,
    kVideo = 5,
    kLocator = 6,
    kHandle = 7,
    kLimit = 8,
    kTextIndex = 9,
    kText = 10,
    kText2 = 11,
    kVideoParameter = 12,
    kCaptureRoute = 13,
};
constexpr u32 kNoHandle = 3;

u32* fields(u32 self) {
    return native_fields(native_object(self));
}

VeltraRecorder* handle(u32 self) {
    return word_ptr<VeltraRecorder>(fields(self)[kHandle]);
}

u32* status(u32* p, VeltraRecorder* h, s32 (*op)(VeltraRecorder*)) {
    return native_return(p, h ? u32(op(h)) : kNoHandle);
}

// A String field's chars (null and 0 for a null String).
const u16* chars_of(u32 string, u32* count) {
    *count = 0;
    const u16* c = vm_stringChars(native_object(string), count);
    if (!c) *count = 0;
    return c;
}

// The capture route a recording of audio asked for at its start goes back once, at close or
// destroy.
void give_back_route(u32 self) {
    u32* w = fields(self);
    if (!w[kCaptureRoute]) return;
    w[kCaptureRoute] = 0;
    capture_route_give_back();
}

} // namespace

NATIVE_METHOD("com/veltra/media/Recorder", "open", "()I", recorderNative_open) {
    u32* w = fields(p[0]);
    MediaObject* media = media_object_of(native_object(p[0]));
    media_announce_engine_threads();
    media_object_create_lock(media);
    VeltraRecorder* h = veltra_recorder_create(media);
    if (!h) return native_return(p, 1);
    w[kHandle] = ptr_word(h);
    veltra_recorder_set_video_bitrate(h, s32(w[kVideoParameter]));
    return native_return(p, u32(veltra_recorder_open(h, w[kAudio] != 0, w[kVideo] != 0)));
}

NATIVE_METHOD("com/veltra/media/Recorder", "prepare", "()I", recorderNative_prepare) {
    return status(p, handle(p[0]), veltra_recorder_prepare);
}

NATIVE_METHOD("com/veltra/media/Recorder", "closeStatus", "()I", recorderNative_closeStatus) {
    return status(p, handle(p[0]), veltra_recorder_close_status);
}

NATIVE_METHOD("com/veltra/media/Recorder", "getTime", "()J", recorderNative_getTime) {
    VeltraRecorder* h = handle(p[0]);
    return native_returnLong(p, h ? media_us(veltra_recorder_get_duration(h)) : -1);
}

NATIVE_METHOD("com/veltra/media/Recorder", "applyLocator", "()I", recorderNative_setLocator) {
    VeltraRecorder* h = handle(p[0]);
    if (!h) return native_return(p, kNoHandle);
    u32 count;
    const u16* c = chars_of(fields(p[0])[kLocator], &count);
    return native_return(p, u32(veltra_recorder_set_output(h, c, count)));
}

NATIVE_METHOD("com/veltra/media/Recorder", "applyLimit", "()I", recorderNative_setLimit) {
    VeltraRecorder* h = handle(p[0]);
    if (!h) return native_return(p, kNoHandle);
    return native_return(p, u32(veltra_recorder_set_max_size(h, s32(fields(p[0])[kLimit]))));
}

NATIVE_METHOD("com/veltra/media/Recorder", "applyText", "()V", recorderNative_setText) {
    VeltraRecorder* h = handle(p[0]);
    if (!h) return p;
    u32 count;
    const u16* c = chars_of(fields(p[0])[kText], &count);
    veltra_recorder_set_metadata(h, s32(fields(p[0])[kTextIndex]), c, count);
    return p;
}

NATIVE_METHOD("com/veltra/media/Recorder", "applyText2", "()V", recorderNative_setText2) {
    VeltraRecorder* h = handle(p[0]);
    if (!h) return p;
    u32 count;
    const u16* c = chars_of(fields(p[0])[kText2], &count);
    veltra_recorder_set_extra_metadata(h, c, count);
    return p;
}

// A recording of audio asks for the capture route before its first start.
NATIVE_METHOD("com/veltra/media/Recorder", "start", "()I", recorderNative_start) {
    u32* w = fields(p[0]);
    if (handle(p[0]) && w[kAudio] && !w[kCaptureRoute])
        w[kCaptureRoute] = capture_route_take() ? 1 : 0;
    return status(p, handle(p[0]), veltra_recorder_start);
}
NATIVE_METHOD("com/veltra/media/Recorder", "pause", "()I", recorderNative_pause) {
    return status(p, handle(p[0]), veltra_recorder_pause);
}
NATIVE_METHOD("com/veltra/media/Recorder", "stop", "()I", recorderNative_stop) {
    return status(p, handle(p[0]), veltra_recorder_stop);
}
NATIVE_METHOD("com/veltra/media/Recorder", "reset", "()I", recorderNative_reset) {
    return status(p, handle(p[0]), veltra_recorder_reset);
}

NATIVE_METHOD("com/veltra/media/Recorder", "close", "(I)V", recorderNative_close) {
    if (VeltraRecorder* h = handle(p[0])) veltra_recorder_close(h);
    give_back_route(p[0]);
    return p;
}

NATIVE_METHOD("com/veltra/media/Recorder", "postCloseEvent", "()V", recorderNative_postCloseEvent) {
    if (VeltraRecorder* h = handle(p[0])) veltra_recorder_end_events(h);
    return p;
}

NATIVE_METHOD("com/veltra/media/Recorder", "destroy", "(I)V", recorderNative_destroy) {
    if (VeltraRecorder* h = handle(p[0])) {
        fields(p[0])[kHandle] = 0;
        // The handle's destructor waits for its engine thread, which only a close ends: a
        // recorder destroyed without one is closed first (a second close does nothing).
        veltra_recorder_close(h);
        veltra_recorder_destroy(h);
        give_back_route(p[0]);
        media_object_free_lock(media_object_of(native_object(p[0]))); // the engine has ended
    }
    return p;
}

// Without a handle the wait answers the end of events at once.
NATIVE_METHOD("com/veltra/media/Recorder", "waitEvent", "([J)I", recorderNative_waitEvent) {
    VeltraRecorder* h = handle(p[0]);
    RecorderEvent e = h ? veltra_recorder_next_event(h) : RecorderEvent{2, 0};
    media_store_time(p[1], media_us(e.value));
    return native_return(p, u32(e.code));
}
