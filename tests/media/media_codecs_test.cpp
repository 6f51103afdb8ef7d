// The codec libraries of the build: AMR-NB frames encoded by opencore-amrnb decode alike
// (within a tenth of the signal's energy) through opencore's decoder and through libavcodec's
// own AMR-NB decoder, and libavformat knows the AMR container.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace {

TEST(MediaCodecs, AmrNbFramesAgreeBetweenTwoDecoders) {
    void* enc = Encoder_Interface_init(0);
    void* dec = Decoder_Interface_init();
    ASSERT_NE(enc, nullptr);
    ASSERT_NE(dec, nullptr);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AMR_NB);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double diff = 0, energy = 0, theirs_energy = 0;
    int fmt = -1;
    for (int f = 0; f < 25; f++) {
        short pcm[160];
        for (int i = 0; i < 160; i++)
            pcm[i] = short(8000 * std::sin(2 * M_PI * 440 * (f * 160 + i) / 8000.0));
        unsigned char bits[64];
        int n = Encoder_Interface_Encode(enc, MR122, pcm, bits, 0);
        ASSERT_EQ(n, 32); // 12.2 kbit/s: the mode byte and 31 bytes
        short ours[160];
        Decoder_Interface_Decode(dec, bits, ours, 0);
        ASSERT_EQ(av_new_packet(pkt, n), 0);
        memcpy(pkt->data, bits, size_t(n));
        ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
        av_packet_unref(pkt);
        ASSERT_EQ(avcodec_receive_frame(ctx, frame), 0);
        ASSERT_EQ(frame->nb_samples, 160);
        fmt = frame->format;
        const float* theirs = reinterpret_cast<const float*>(frame->data[0]);
        for (int i = 0; i < 160; i++) {
            double a = ours[i] / 32768.0, b = theirs[i];
            diff += (a - b) * (a - b);
            theirs_energy += b * b;
            energy += a * a;
        }
    }
    // Both decoders gave back the tone, and agree within a tenth of its energy (the two are
    // independent implementations, not bit-exact with each other).
    EXPECT_EQ(fmt, AV_SAMPLE_FMT_FLTP);
    EXPECT_GT(energy, 50.0);
    EXPECT_GT(theirs_energy, 50.0);
    EXPECT_LT(diff, energy * 0.1);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    Decoder_Interface_exit(dec);
    Encoder_Interface_exit(enc);
    EXPECT_NE(av_find_input_format("amr"), nullptr);
}

} // namespace
