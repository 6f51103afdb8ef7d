// The decoders of a stream's tracks, configured from their set-up (the configuration the
// presentation's description carries), and the picture size of an MPEG-4 track's video headers.
#pragma once

#include "kits/mediakit/player/rtsp/rtsp_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// A decoder of the codec configured from the track (its configuration as the codec's
// extradata); its timestamps are milliseconds. Null when it cannot be opened.
AVCodecContext* open_stream_decoder(AVCodecID id, const RtspTrackSetup& t);
// The picture size the MPEG-4 video headers of a stream's configuration give, as the player
// presents it; false when they give none.
bool stream_picture_size(const RtspTrackSetup& t, u32* width, u32* height);
