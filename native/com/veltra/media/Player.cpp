// com.veltra.media.Player natives (stack convention) over the player handle kept in the Java
// player's handle field: every native first checks the handle and answers its failure value
// without one; times cross as microseconds on the Java side and milliseconds in the handle.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/audio/media_object.h"
#include "native/com/veltra/media/media_natives.h"
#include "ruda/pvmedia/player/veltra_player.h"
#include "native/stub_preamble.h"

namespace {

// After the media object's four words.
enum PlayerWord : u32 {
    kRepeat = 4,
    kDisplay = 5,
    kLocator = 6,
    kHandle = 7,
    kKind = 8,
    kData = 9,  // four byte[]
    kInfo = 13, // four ints
};
constexpr s64 kLargestLong = 0x7fffffffffffffffll;

u32* fields(u32 self) {
    return native_fields(native_object(self));
}

veltra_player* handle(u32 self) {
    return word_ptr<veltra_player>(fields(self)[kHandle]);
}

} // namespace

NATIVE_METHOD("com/veltra/media/Player", "open", "()I", playerNative_open) {
    u32* w = fields(p[0]);
    MediaObject* media = media_object_of(native_object(p[0]));
    media_announce_engine_threads();
    media_object_create_lock(media);
    veltra_player* h = veltra_player_create(media);
    if (!h) return native_return(p, 1);
    w[kHandle] = ptr_word(h);
    u32 count = 0;
    const u16* chars = vm_stringChars(native_object(w[kLocator]), &count);
    s32 status = veltra_player_set_data_source(h, chars, chars ? count : 0, w[kKind]);
    if (status == 0) {
        const u8* block[4] = {};
        u32 length[4] = {}, info[4] = {};
        veltra_player_get_metadata(h, &block[0], &length[0], &info[0], &block[1], &length[1],
                                   &info[1], &block[2], &length[2], &info[2], &block[3], &length[3],
                                   &info[3]);
        for (u32 i = 0; i < 4; i++) {
            if (!block[i] || !length[i]) continue;
            ObjHandle* a = gc_newArray(kTypeByte, length[i]);
            if (!a) {
                vm_clearException(); // a block that cannot be had is dropped
                continue;
            }
            memcpy(word_ptr(a->data), block[i], length[i]);
            w = fields(p[0]);
            w[kData + i] = ptr_word(a);
            w[kInfo + i] = info[i];
        }
    }
    return native_return(p, u32(status));
}

NATIVE_METHOD("com/veltra/media/Player", "setVideoTarget", "(I)V", playerNative_setVideoTarget) {
    u32* w = fields(p[0]);
    if (veltra_player* h = handle(p[0])) {
        ObjHandle* display = native_object(w[kDisplay]);
        veltra_player_set_display_target(
            h, display ? word_ptr<ScreenComponent>(display->data) : nullptr, s32(p[1]));
    }
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "prefetch", "()I", playerNative_prefetch) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_prepare(h)) : 0);
}

NATIVE_METHOD("com/veltra/media/Player", "start", "()I", playerNative_start) {
    veltra_player* h = handle(p[0]);
    if (!h) return native_return(p, 3);
    veltra_player_set_loop_count(h, s32(fields(p[0])[kRepeat]));
    return native_return(p, u32(veltra_player_start(h)));
}

NATIVE_METHOD("com/veltra/media/Player", "pause", "()I", playerNative_pause) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_pause(h)) : 3);
}

NATIVE_METHOD("com/veltra/media/Player", "stop", "()V", playerNative_stop) {
    if (veltra_player* h = handle(p[0])) veltra_player_deallocate(h);
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "close", "()V", playerNative_close) {
    if (veltra_player* h = handle(p[0])) veltra_player_close(h);
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "postCloseEvent", "()V", playerNative_postCloseEvent) {
    if (veltra_player* h = handle(p[0])) veltra_player_end_events(h);
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "destroy", "(I)V", playerNative_destroy) {
    if (veltra_player* h = handle(p[0])) {
        fields(p[0])[kHandle] = 0;
        veltra_player_destroy(h, word_ptr<void>(p[1]));
        media_object_free_lock(media_object_of(native_object(p[0]))); // the engine has ended
    }
    return p;
}

// Without a handle the wait answers the end of events at once.
NATIVE_METHOD("com/veltra/media/Player", "waitEvent", "([J)I", playerNative_waitEvent) {
    veltra_player* h = handle(p[0]);
    PlayerEvent e = h ? veltra_player_next_event(h) : PlayerEvent{2, 0};
    media_store_time(p[1], media_us(s64(e.value)));
    return native_return(p, e.code);
}

NATIVE_METHOD("com/veltra/media/Player", "setMediaTime", "(J)J", playerNative_setMediaTime) {
    veltra_player* h = handle(p[0]);
    if (!h) return native_returnLong(p, -1);
    s64 got = veltra_player_set_media_time(h, media_ms(native_long(p + 1)));
    return native_returnLong(p, media_us(got));
}

NATIVE_METHOD("com/veltra/media/Player", "getMediaTime", "()J", playerNative_getMediaTime) {
    veltra_player* h = handle(p[0]);
    return native_returnLong(p, h ? media_us(veltra_player_get_media_time(h)) : -1);
}

NATIVE_METHOD("com/veltra/media/Player", "getDuration", "()J", playerNative_getDuration) {
    veltra_player* h = handle(p[0]);
    return native_returnLong(p, h ? media_us(veltra_player_get_duration(h)) : -1);
}

NATIVE_METHOD("com/veltra/media/Player", "setStopTime", "(J)V", playerNative_setStopTime) {
    veltra_player* h = handle(p[0]);
    if (!h) return p;
    s64 us = native_long(p + 1);
    if (us == kLargestLong)
        veltra_player_reset_stop_time(h);
    else
        veltra_player_set_stop_time(h, media_ms(us), us);
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "getStopTime", "()J", playerNative_getStopTime) {
    veltra_player* h = handle(p[0]);
    return native_returnLong(p, h ? veltra_player_get_stop_time(h) : -1);
}

NATIVE_METHOD("com/veltra/media/Player", "getSourceWidth", "()I", playerNative_getSourceWidth) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_get_source_width(h)) : 0);
}
NATIVE_METHOD("com/veltra/media/Player", "getSourceHeight", "()I", playerNative_getSourceHeight) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_get_source_height(h)) : 0);
}
NATIVE_METHOD("com/veltra/media/Player", "getDisplayWidth", "()I", playerNative_getDisplayWidth) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_get_display_width(h)) : 0);
}
NATIVE_METHOD("com/veltra/media/Player", "getDisplayHeight", "()I", playerNative_getDisplayHeight) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_get_display_height(h)) : 0);
}
NATIVE_METHOD("com/veltra/media/Player", "getDisplayX", "()I", playerNative_getDisplayX) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_get_display_x(h)) : 0);
}
NATIVE_METHOD("com/veltra/media/Player", "getDisplayY", "()I", playerNative_getDisplayY) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_get_display_y(h)) : 0);
}

NATIVE_METHOD("com/veltra/media/Player", "setDisplayLocation", "(II)V",
              playerNative_setDisplayLocation) {
    if (veltra_player* h = handle(p[0]))
        veltra_player_set_display_location(h, s32(p[1]), s32(p[2]));
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "setDisplaySize", "(II)V", playerNative_setDisplaySize) {
    if (veltra_player* h = handle(p[0])) veltra_player_set_display_size(h, s32(p[1]), s32(p[2]));
    return p;
}

// The mode chooses between a centred picture and one at the display location: the video
// output's explicit-position switch, handed over with the display target.
NATIVE_METHOD("com/veltra/media/Player", "setDisplayMode", "(I)V", playerNative_setDisplayMode) {
    u32* w = fields(p[0]);
    if (veltra_player* h = handle(p[0])) {
        ObjHandle* display = native_object(w[kDisplay]);
        veltra_player_set_display_target(
            h, display ? word_ptr<ScreenComponent>(display->data) : nullptr, s32(p[1]));
    }
    return p;
}

NATIVE_METHOD("com/veltra/media/Player", "skipFrames", "(I)I", playerNative_skipFrames) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_skip_frames(h, s32(p[1]))) : u32(-1));
}

NATIVE_METHOD("com/veltra/media/Player", "seekFrame", "(I)I", playerNative_seekFrame) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_seek_frame(h, s32(p[1]))) : u32(-1));
}

NATIVE_METHOD("com/veltra/media/Player", "frameToTime", "(I)J", playerNative_frameToTime) {
    veltra_player* h = handle(p[0]);
    return native_returnLong(p, h ? veltra_player_frame_to_time(h, s32(p[1])) : -1);
}

NATIVE_METHOD("com/veltra/media/Player", "timeToFrame", "(II)I", playerNative_timeToFrame) {
    veltra_player* h = handle(p[0]);
    return native_return(p, h ? u32(veltra_player_time_to_frame(h, s64(s32(p[1])))) : u32(-1));
}

NATIVE_METHOD("com/veltra/media/Player", "setVolume", "(I)V", playerNative_setVolume) {
    if (veltra_player* h = handle(p[0])) veltra_player_set_volume(h, s32(p[1]));
    return p;
}
