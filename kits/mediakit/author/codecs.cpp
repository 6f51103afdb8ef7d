// The author engine's side of the shared codec archives.
#include "kits/mediakit/author/codecs.h"

#include "kits/mediakit/player/player_engine.h"

void media_codecs_init() {
    handset_av_setup();
}

u32 media_codec_blocks() {
    return handset_av_blocks();
}
