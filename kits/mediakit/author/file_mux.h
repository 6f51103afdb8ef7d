// A recording's container, written by libavformat through the media file layer: AMR ("#!AMR"
// storage format) for sound alone, or 3GP with an H.263 track and an AMR-NB track. The muxer
// seeks back in the file to finish its boxes, so the file must be seekable.
#pragma once

#include "kits/mediakit/kit_alloc.h"
#include "ruda/port/types.h"

struct VeltraFile;
struct AVFormatContext;
struct AVIOContext;

enum class MuxKind { Amr, ThreeGp };

// Clip strings of a 3GP file's user data.
enum MuxString : u32 {
    MUX_TITLE,
    MUX_AUTHOR,
    MUX_COPYRIGHT,
    MUX_DESCRIPTION,
    MUX_GENRE,
    MUX_DATE, // a year
    MUX_STRINGS
};

class FileMux {
  public:
    KIT_HEAP_OBJECT
    FileMux() = default;
    ~FileMux();
    FileMux(const FileMux&) = delete;
    FileMux& operator=(const FileMux&) = delete;

    // Sets up the container on an open file (which stays the caller's). 0, or -1.
    s32 open(VeltraFile* file, MuxKind kind, bool video, bool audio);
    // A UTF-8 string kept as the clip's metadata; before begin().
    s32 set_string(MuxString which, const char* utf8);
    // The H.263 stream's parameters (before begin): its extra data, none for H.263.
    s32 begin(); // writes the header; 0 or -1
    // One AMR-NB frame in storage form (its mode byte first), 160 samples long.
    s32 write_audio(const u8* frame, u32 length, s64 sample);
    // One coded picture, at the given time and lasting the given time, in milliseconds; key:
    // an intra picture.
    s32 write_video(const u8* data, u32 length, s64 ms, u32 duration_ms, bool key);
    s32 finish(); // the trailer; 0 or -1. The file is complete afterwards.
    // Bytes given to the file so far.
    u32 bytes() const { return bytes_; }
    bool failed() const { return failed_; }

  private:
    static int write_cb(void* opaque, u8* buf, int size);
    static s64 seek_cb(void* opaque, s64 offset, int whence);

    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    VeltraFile* file_ = nullptr;
    s32 video_index_ = -1, audio_index_ = -1;
    u32 bytes_ = 0;
    u32 position_ = 0, end_ = 0;
    bool begun_ = false, finished_ = false, failed_ = false;
};
