#include "ruda/pvmedia/player/frame_time.h"

#include <cstring>

namespace {

const char* const kVideoTypes[] = {
    "MP4V-ES",      "H263-1998", "H263-2000",       "X-H264-BYTE-STREAM",
    "X-H264-VIDEO", "H264",      "x-pvmf/video/wmv"};

} // namespace

bool player_is_video_mime(const char* mime_type) {
    for (const char* type : kVideoTypes)
        if (strncmp(mime_type, type, KIT_TRACK_MIME_MAX) == 0) return true;
    return false;
}

void player_keep_frame_time(PlayerFrameTime* p, KitFrameTime* frame_time) {
    player_release_frame_time(p);
    if (!frame_time) return;
    frame_time->AddRef();
    p->frame_time = frame_time;
    p->track_list = {p->tracks, 0, PLAYER_MAX_TRACKS};
    frame_time->GetTrackList(&p->track_list);
    if (p->track_list.count > PLAYER_MAX_TRACKS) p->track_list.count = PLAYER_MAX_TRACKS;
    for (u32 i = 0; i < p->track_list.count; i++)
        p->tracks[i].mime_type[KIT_TRACK_MIME_MAX - 1] = 0;
}

void player_release_frame_time(PlayerFrameTime* p) {
    p->track_list.count = 0;
    if (!p->frame_time) return;
    p->frame_time->RemoveRef();
    p->frame_time = nullptr;
}

s32 player_time_to_frame(const PlayerFrameTime* p, s64 microseconds) {
    if (!p->frame_time || p->track_list.count == 0) return -1;
    u32 milliseconds = u32(microseconds / 1000);
    for (u32 i = 0; i < p->track_list.count; i++) {
        const KitTrackInfo& track = p->tracks[i];
        if (!player_is_video_mime(track.mime_type)) continue;
        u32 frame = 0;
        // What a failing track leaves in frame is not an answer.
        if (p->frame_time->TimeToFrame(track, milliseconds, &frame) == 1) return s32(frame);
    }
    return -1;
}

s64 player_frame_to_time(const PlayerFrameTime* p, s32 frame) {
    if (!p->frame_time) return -1;
    for (u32 i = 0; i < p->track_list.count; i++) {
        const KitTrackInfo& track = p->tracks[i];
        if (!player_is_video_mime(track.mime_type)) continue;
        u32 milliseconds = 0;
        if (p->frame_time->FrameToTime(track, u32(frame), &milliseconds) == 1)
            return s64(milliseconds) * 1000;
    }
    return -1;
}
