// The demuxers, decoders and parsers the player engine carries. libavformat and libavcodec list
// every component they were built with in three tables (and name the hardware back-ends and the
// network layer), which would pull each one, with the libraries behind them, into an image that
// links the archives; these definitions stand in for those tables' objects, so that only the
// components named here are linked: the MPEG-4 file, MP3 and WAV demuxers; MPEG-4 part 2, H.263,
// AAC, AMR-NB, MP3 and PCM decoders; for recording, the H.263 encoder and the 3GP and AMR muxers. No protocol is listed: clips are read through the caller's
// I/O context only. No hardware back-end exists, so their type records carry only type and name.
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
}

extern "C" {
extern const AVInputFormat ff_mov_demuxer, ff_mp3_demuxer, ff_wav_demuxer;
extern const AVCodec ff_mpeg4_decoder, ff_h263_decoder, ff_aac_decoder, ff_amrnb_decoder,
    ff_mp3float_decoder, ff_pcm_s16le_decoder, ff_pcm_u8_decoder;
extern const AVCodecParser ff_mpegaudio_parser, ff_mpeg4video_parser, ff_h263_parser, ff_aac_parser;
extern const AVCodec ff_h263_encoder;
extern const AVOutputFormat ff_tgp_muxer, ff_amr_muxer;
}

namespace {

const AVCodec* const kDecoders[] = {&ff_mpeg4_decoder, &ff_h263_decoder,     &ff_aac_decoder,
                                    &ff_amrnb_decoder, &ff_mp3float_decoder, &ff_pcm_s16le_decoder,
                                    &ff_pcm_u8_decoder};
const AVInputFormat* const kDemuxers[] = {&ff_mov_demuxer, &ff_mp3_demuxer, &ff_wav_demuxer};
// The author engine's: its encoder and the two containers it writes.
const AVCodec* const kEncoders[] = {&ff_h263_encoder};
const AVOutputFormat* const kMuxers[] = {&ff_tgp_muxer, &ff_amr_muxer};
const AVCodecParser* const kParsers[] = {&ff_mpegaudio_parser, &ff_mpeg4video_parser,
                                         &ff_h263_parser, &ff_aac_parser};

template <class T, unsigned N> const T* next_of(const T* const (&table)[N], void** opaque) {
    auto i = reinterpret_cast<uintptr_t>(*opaque);
    if (i >= N) return nullptr;
    *opaque = reinterpret_cast<void*>(i + 1);
    return table[i];
}

// A hardware back-end's type record as libavutil reads its head: type and name.
struct HardwareType {
    AVHWDeviceType type;
    const char* name;
    const void* unused[64];
};

} // namespace

extern "C" {

const AVCodec* av_codec_iterate(void** opaque) {
    // The decoders first, then the encoders: one position over both tables.
    auto i = reinterpret_cast<uintptr_t>(*opaque);
    constexpr uintptr_t kDecoderCount = sizeof kDecoders / sizeof kDecoders[0];
    constexpr uintptr_t kEncoderCount = sizeof kEncoders / sizeof kEncoders[0];
    if (i >= kDecoderCount + kEncoderCount) return nullptr;
    *opaque = reinterpret_cast<void*>(i + 1);
    return i < kDecoderCount ? kDecoders[i] : kEncoders[i - kDecoderCount];
}

const AVCodec* avcodec_find_decoder(AVCodecID id) {
    for (const AVCodec* c : kDecoders)
        if (c->id == id) return c;
    return nullptr;
}

const AVCodec* avcodec_find_decoder_by_name(const char* name) {
    for (const AVCodec* c : kDecoders)
        if (name && !strcmp(c->name, name)) return c;
    return nullptr;
}

const AVCodec* avcodec_find_encoder(AVCodecID id) {
    for (const AVCodec* c : kEncoders)
        if (c->id == id) return c;
    return nullptr;
}

const AVCodec* avcodec_find_encoder_by_name(const char* name) {
    for (const AVCodec* c : kEncoders)
        if (name && !strcmp(c->name, name)) return c;
    return nullptr;
}

const AVInputFormat* av_demuxer_iterate(void** opaque) {
    return next_of(kDemuxers, opaque);
}

const AVOutputFormat* av_muxer_iterate(void** opaque) {
    return next_of(kMuxers, opaque);
}

void avpriv_register_devices(const void* const*, const void* const*) {}

const AVCodecParser* av_parser_iterate(void** opaque) {
    return next_of(kParsers, opaque);
}

const AVBitStreamFilter* av_bsf_get_by_name(const char*) {
    return nullptr;
}

const AVBitStreamFilter* av_bsf_iterate(void**) {
    return nullptr;
}

const AVClass* ff_bsf_child_class_iterate(void**) {
    return nullptr;
}

// No protocols: every open goes through a custom I/O context.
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

// The network layer's object comes in with the muxers; its TLS start-up names these.
int ff_gnutls_init(void) {
    return 0;
}

void ff_gnutls_deinit(void) {}

int avpriv_h264_has_num_reorder_frames(AVCodecContext*) {
    return 0;
}

#define HANDSET_NO_HARDWARE(n, t) extern const HardwareType ff_hwcontext_type_##n = {t, #n, {}};
HANDSET_NO_HARDWARE(cuda, AV_HWDEVICE_TYPE_CUDA)
HANDSET_NO_HARDWARE(drm, AV_HWDEVICE_TYPE_DRM)
HANDSET_NO_HARDWARE(opencl, AV_HWDEVICE_TYPE_OPENCL)
HANDSET_NO_HARDWARE(qsv, AV_HWDEVICE_TYPE_QSV)
HANDSET_NO_HARDWARE(vaapi, AV_HWDEVICE_TYPE_VAAPI)
HANDSET_NO_HARDWARE(vdpau, AV_HWDEVICE_TYPE_VDPAU)
HANDSET_NO_HARDWARE(vulkan, AV_HWDEVICE_TYPE_VULKAN)

// The video decoders name hardware accelerators for formats the handset never picks.
extern const char ff_h263_vaapi_hwaccel[256] = {}, ff_mpeg4_nvdec_hwaccel[256] = {},
                  ff_mpeg4_vdpau_hwaccel[256] = {}, ff_mpeg4_vaapi_hwaccel[256] = {};

} // extern "C"
