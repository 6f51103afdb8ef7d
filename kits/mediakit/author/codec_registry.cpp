// The lists of codecs, muxers, parsers, bit-stream filters and protocols that the libraries
// search. Debian's archives list every one they were built with, and linking those lists would
// pull in every codec and the hundred-odd libraries behind them; these lists hold only what the
// images use. Hardware decoding is absent: the decoders that the encoders' objects bring along
// name hardware accelerators, which are empty records here and never chosen.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstring>

#include "kits/mediakit/author/codecs.h"

extern "C" {
extern const AVCodec ff_h263_encoder;
extern const AVOutputFormat ff_tgp_muxer, ff_amr_muxer;
}

namespace {

const AVCodec* const kCodecs[] = {&ff_h263_encoder, nullptr};
const AVOutputFormat* const kMuxers[] = {&ff_tgp_muxer, &ff_amr_muxer, nullptr};

template <typename T> const T* next_of(const T* const* list, void** opaque) {
    uintptr_t i = reinterpret_cast<uintptr_t>(*opaque);
    const T* item = list[i];
    if (item) *opaque = reinterpret_cast<void*>(i + 1);
    return item;
}

const AVCodec* find(enum AVCodecID id, const char* name, bool encoder) {
    void* at = nullptr;
    while (const AVCodec* c = next_of(kCodecs, &at)) {
        if ((encoder ? av_codec_is_encoder(c) : av_codec_is_decoder(c)) &&
            (name ? strcmp(c->name, name) == 0 : c->id == id))
            return c;
    }
    return nullptr;
}

} // namespace

void media_codecs_init() {
    av_log_set_level(AV_LOG_QUIET);
    // The libraries' allocations name the kernel heap functions: linking this file brings
    // them in before the archives are searched.
    (void)media_codec_blocks();
}

extern "C" {

const AVCodec* av_codec_iterate(void** opaque) {
    return next_of(kCodecs, opaque);
}
const AVCodec* avcodec_find_encoder(enum AVCodecID id) {
    return find(id, nullptr, true);
}
const AVCodec* avcodec_find_decoder(enum AVCodecID id) {
    return find(id, nullptr, false);
}
const AVCodec* avcodec_find_encoder_by_name(const char* name) {
    return name ? find(AV_CODEC_ID_NONE, name, true) : nullptr;
}
const AVCodec* avcodec_find_decoder_by_name(const char* name) {
    return name ? find(AV_CODEC_ID_NONE, name, false) : nullptr;
}

const AVOutputFormat* av_muxer_iterate(void** opaque) {
    return next_of(kMuxers, opaque);
}
const AVInputFormat* av_demuxer_iterate(void**) {
    return nullptr;
}
void avpriv_register_devices(const AVOutputFormat* const[], const AVInputFormat* const[]) {}

const AVCodecParser* av_parser_iterate(void**) {
    return nullptr;
}
const AVBitStreamFilter* av_bsf_iterate(void**) {
    return nullptr;
}
const AVBitStreamFilter* av_bsf_get_by_name(const char*) {
    return nullptr;
}
const AVClass* ff_bsf_child_class_iterate(void**) {
    return nullptr;
}

// No protocols: every file goes through an I/O context the caller makes.
const char* avio_enum_protocols(void**, int) {
    return nullptr;
}
const AVClass* avio_protocol_get_class(const char*) {
    return nullptr;
}
const AVClass* ff_urlcontext_child_class_iterate(void**) {
    return nullptr;
}
const void** ffurl_get_protocols(const char*, const char*) {
    return static_cast<const void**>(av_mallocz(sizeof(void*)));
}
int ff_gnutls_init(void) {
    return 0;
}
void ff_gnutls_deinit(void) {}

// Hardware device types and accelerators named by the libraries' tables.
#define MEDIA_EMPTY_RECORD(name)                                                                   \
    extern const char name[512];                                                                   \
    alignas(16) const char name[512] = {};
MEDIA_EMPTY_RECORD(ff_hwcontext_type_cuda)
MEDIA_EMPTY_RECORD(ff_hwcontext_type_drm)
MEDIA_EMPTY_RECORD(ff_hwcontext_type_opencl)
MEDIA_EMPTY_RECORD(ff_hwcontext_type_qsv)
MEDIA_EMPTY_RECORD(ff_hwcontext_type_vaapi)
MEDIA_EMPTY_RECORD(ff_hwcontext_type_vdpau)
MEDIA_EMPTY_RECORD(ff_hwcontext_type_vulkan)
MEDIA_EMPTY_RECORD(ff_h263_vaapi_hwaccel)
MEDIA_EMPTY_RECORD(ff_mpeg4_nvdec_hwaccel)
MEDIA_EMPTY_RECORD(ff_mpeg4_vaapi_hwaccel)
MEDIA_EMPTY_RECORD(ff_mpeg4_vdpau_hwaccel)

} // extern "C"
