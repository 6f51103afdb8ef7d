// H.263 encoding of 176 x 144 planar 4:2:0 pictures by libavcodec, at a fixed picture rate and
// bit rate, with an intra picture every given number of pictures.
#pragma once

#include "kits/mediakit/kit_alloc.h"
#include "ruda/port/types.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

constexpr u32 H263_WIDTH = 176, H263_HEIGHT = 144;
constexpr u32 H263_PICTURE_BYTES = H263_WIDTH * H263_HEIGHT * 3 / 2;

class H263Encoder {
  public:
    KIT_HEAP_OBJECT
    H263Encoder() = default;
    ~H263Encoder();
    H263Encoder(const H263Encoder&) = delete;
    H263Encoder& operator=(const H263Encoder&) = delete;

    bool open(u32 bit_rate, u32 frame_rate, u32 intra_interval);
    // Sink gets each coded picture with its picture number and whether it is intra.
    using Sink = bool (*)(void* context, const u8* data, u32 length, s64 picture, bool key);
    // One Y, U, V picture (H263_PICTURE_BYTES) as picture number n.
    bool encode(const u8* yuv420, s64 n, Sink sink, void* context);
    bool flush(Sink sink, void* context);
    u64 pictures() const { return pictures_; }

  private:
    bool drain(Sink sink, void* context);
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    u64 pictures_ = 0;
};
