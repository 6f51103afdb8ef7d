// What a player keeps of a clip's metadata: the duration in milliseconds and the timescale, the
// four display strings with their encodings, the video frame rate and whether an MPEG-4 clip
// has an audio track the handset plays. The engine's metadata values come in as a list of
// entries, each a key (its parameters after ';') and a 32-bit number or a text.
#pragma once

#include "ruda/port/types.h"

// The clip kind of MPEG-4 files; every other kind reads the tables of the other formats.
constexpr u32 CLIP_KIND_MPEG4 = 1000;
constexpr u32 CLIP_DEFAULT_TIMESCALE = 1000;

// Encodings of the strings handed out.
enum : u32 {
    CLIP_TEXT_8BIT = 0,    // length + 1 bytes, zero-terminated; length counts the characters
    CLIP_TEXT_UTF8 = 1,    // as 0
    CLIP_TEXT_UTF16BE = 2, // 2 x n bytes, no terminator; length 2 x n
    CLIP_TEXT_WIDE = 3,    // the engine's 16-bit characters, as 2
};

// One metadata value as the engine answers it. key has key_length bytes at most (it ends
// earlier at a NUL); text is the value of a text key (8-bit or 16-bit, zero-terminated), or null.
struct ClipValue {
    const char* key;
    u32 key_length;
    u32 number;
    const void* text;
};

struct ClipString {
    u8* buffer; // null when absent
    u32 length; // bytes
    u32 encoding;
};

enum : u32 { CLIP_ARTIST, CLIP_TITLE, CLIP_COPYRIGHT, CLIP_DATE, CLIP_STRINGS };

struct ClipAllocator {
    void* (*alloc)(u32 bytes); // null when none can be had
    void (*free)(void* block);
};

struct ClipInfo {
    u32 timescale;
    u32 duration; // milliseconds; 0 while unknown
    u32 frame_rate;
    u8 has_audio_track; // 1 from construction
    ClipString strings[CLIP_STRINGS];
};

// The duration and timescale from the first "duration" key: for MPEG-4 clips its second
// parameter beyond its first 10 characters ("timescale=600") is the timescale, read as a C
// integer, and the duration is scaled to milliseconds in 64 bits. Without a duration key the
// duration stays as it is. A timescale that reads as 0 keeps 1000.
void clip_read_duration(ClipInfo* info, const ClipValue* values, u32 count, u32 kind);

// The four strings (freed first, then copied from the last matching key of the kind's table),
// the frame rate and, for MPEG-4 clips, the audio track flag. An empty value or a failed
// allocation leaves that string absent. The caller holds the metadata lock.
void clip_extract(ClipInfo* info, const ClipValue* values, u32 count, u32 kind,
                  const ClipAllocator& allocator);

// Frees the four strings and marks them absent.
void clip_free_strings(ClipInfo* info, const ClipAllocator& allocator);

// A C integer as strtol with base 0 reads it (leading blanks, a sign, 0x hexadecimal, a leading
// 0 octal, else decimal), from at most length bytes; 0 when there are no digits.
s32 clip_c_integer(const char* text, u32 length);
