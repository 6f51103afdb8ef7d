// Clip information from engine metadata: the duration and its timescale, the four strings with
// their encodings by clip kind, the frame rate and the audio track flag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/pvmedia/player/clip_info.h"

namespace {

int g_live;
int g_refuse_after = -1; // allocations that succeed before every further one fails; -1: all do
void* test_alloc(u32 n) {
    if (g_refuse_after == 0) return nullptr;
    if (g_refuse_after > 0) g_refuse_after--;
    g_live++;
    return malloc(n);
}
void test_free(void* p) {
    g_live--;
    free(p);
}
const ClipAllocator kAlloc{test_alloc, test_free};

ClipValue number(const char* key, u32 value) {
    return {key, u32(strlen(key)), value, nullptr};
}
ClipValue text(const char* key, const void* value) {
    return {key, u32(strlen(key)), 0, value};
}

std::string bytes_of(const ClipString& s) {
    return s.buffer ? std::string(reinterpret_cast<const char*>(s.buffer), s.length) : "<none>";
}
std::string units(const char16_t* t) {
    return std::string(reinterpret_cast<const char*>(t), 2 * std::char_traits<char16_t>::length(t));
}

ClipInfo fresh() {
    ClipInfo info{};
    info.has_audio_track = 1;
    return info;
}

TEST(ClipInfo, DurationAndTimescale) {
    struct Case {
        const char* key;
        u32 kind, value, duration, timescale;
    } cases[] = {
        {"duration;valtype=uint32;timescale=600", CLIP_KIND_MPEG4, 6000, 10000, 600},
        {"duration;valtype=uint32;timescale=0x258", CLIP_KIND_MPEG4, 6000, 10000, 600},
        {"duration;valtype=uint32;timescale=01130", CLIP_KIND_MPEG4, 6000, 10000, 600}, // octal
        {"duration;valtype=uint32;timescale=1000", CLIP_KIND_MPEG4, 6000, 6000, 1000},
        {"duration;valtype=uint32;timescale=90000", CLIP_KIND_MPEG4, 4294967295u, 47721858, 90000},
        // Only MPEG-4 clips read a timescale; a parameter of 10 characters or fewer is none.
        {"duration;valtype=uint32;timescale=600", 2, 6000, 6000, 1000},
        {"duration;valtype=uint32;timescale", CLIP_KIND_MPEG4, 6000, 6000, 1000},
        {"duration;valtype=uint32", CLIP_KIND_MPEG4, 6000, 6000, 1000},
        // A timescale that reads as 0 keeps 1000 and the value as it is.
        {"duration;valtype=uint32;timescale=0", CLIP_KIND_MPEG4, 6000, 6000, 1000},
        {"duration;valtype=uint32;timescale=abc", CLIP_KIND_MPEG4, 6000, 6000, 1000},
        // The parameter ends at the next ';' outside quotes; an unclosed quote at the key's end.
        {"duration;valtype=uint32;timescale=600;x=1", CLIP_KIND_MPEG4, 1200, 2000, 600},
        {"duration;valtype=uint32;\"123456;8\"600", CLIP_KIND_MPEG4, 6000, 10000, 600},
        {"duration;valtype=uint32;\"12345;7890600", CLIP_KIND_MPEG4, 6000, 15625, 384}, // octal
    };
    for (const Case& c : cases) {
        ClipInfo info = fresh();
        ClipValue values[] = {number("num-tracks;valtype=uint32", 2), number(c.key, c.value),
                              number("duration;valtype=uint32;timescale=1", 1)};
        clip_read_duration(&info, values, 3, c.kind);
        EXPECT_EQ(info.duration, c.duration) << c.key;
        EXPECT_EQ(info.timescale, c.timescale) << c.key;
    }
    // No duration key: the duration stays, the timescale is 1000.
    ClipInfo info = fresh();
    info.duration = 77;
    info.timescale = 5;
    ClipValue other = number("durations", 1); // "duration" is only a prefix here...
    clip_read_duration(&info, &other, 1, CLIP_KIND_MPEG4);
    EXPECT_EQ(info.duration, 1u); // ...and a prefix is what counts
    ClipValue none = number("title;valtype=char*", 9);
    info.duration = 77;
    clip_read_duration(&info, &none, 1, CLIP_KIND_MPEG4);
    EXPECT_EQ(info.duration, 77u);
    EXPECT_EQ(info.timescale, 1000u);
    // A key's length field bounds it, whatever follows in memory.
    char bounded[] = "duration;valtype=uint32;timescale=600";
    ClipValue cut{bounded, 34, 6000, nullptr}; // "...;timescale=" without its digits
    clip_read_duration(&info, &cut, 1, CLIP_KIND_MPEG4);
    EXPECT_EQ(info.duration, 6000u);
    EXPECT_EQ(info.timescale, 1000u);
}

TEST(ClipInfo, StringsByClipKind) {
    static const char16_t author[] = u"Ann Author", title[] = u"Wide Title";
    static const char16_t empty[] = u"";
    {
        ClipInfo info = fresh();
        ClipValue values[] = {
            text("author;valtype=wchar*", author),
            text("title;valtype=wchar*", title),
            text("artist;valtype=char*", "not for MPEG-4"),
            text("date;valtype=wchar*", empty), // empty: absent
            number("track-info/frame-rate;valtype=uint32;index=0", 10),
            number("num-tracks;valtype=uint32", 3),
        };
        clip_extract(&info, values, 6, CLIP_KIND_MPEG4, kAlloc);
        EXPECT_EQ(bytes_of(info.strings[CLIP_ARTIST]), units(author));
        EXPECT_EQ(info.strings[CLIP_ARTIST].encoding, CLIP_TEXT_UTF16BE);
        EXPECT_EQ(info.strings[CLIP_ARTIST].length, 20u);
        EXPECT_EQ(bytes_of(info.strings[CLIP_TITLE]), units(title));
        EXPECT_EQ(bytes_of(info.strings[CLIP_DATE]), "<none>");
        EXPECT_EQ(bytes_of(info.strings[CLIP_COPYRIGHT]), "<none>");
        EXPECT_EQ(info.frame_rate, 10u);
        clip_free_strings(&info, kAlloc);
    }
    {
        ClipInfo info = fresh();
        static const char16_t wide_title[] = u"T\u00e9";
        ClipValue values[] = {
            text("artist;valtype=char*", "first"),
            text("artist;valtype=char*;char-encoding=UTF8", "Caf\xc3\xa9"), // a later match wins
            text("year;valtype=char*", "2006"),
            text("title;valtype=wchar*", wide_title),
            text("copyright;valtype=wchar*;char-encoding=UTF16BE", author),
            text("author;valtype=wchar*", author), // an MPEG-4 key
            number("track-info/frame-rate;valtype=uint32", 30),
        };
        clip_extract(&info, values, 7, 2, kAlloc);
        EXPECT_EQ(bytes_of(info.strings[CLIP_ARTIST]), "Caf\xc3\xa9");
        EXPECT_EQ(info.strings[CLIP_ARTIST].encoding, CLIP_TEXT_UTF8);
        EXPECT_EQ(info.strings[CLIP_ARTIST].buffer[5], 0); // zero-terminated
        EXPECT_EQ(bytes_of(info.strings[CLIP_DATE]), "2006");
        EXPECT_EQ(info.strings[CLIP_DATE].encoding, CLIP_TEXT_8BIT);
        EXPECT_EQ(bytes_of(info.strings[CLIP_TITLE]), units(wide_title));
        EXPECT_EQ(info.strings[CLIP_TITLE].encoding, CLIP_TEXT_WIDE);
        EXPECT_EQ(info.strings[CLIP_COPYRIGHT].encoding, CLIP_TEXT_UTF16BE);
        EXPECT_EQ(info.frame_rate, 0u); // read for MPEG-4 clips only
        // The next extraction frees the strings first; a string whose copy cannot be had is
        // absent while the others are copied.
        g_refuse_after = 1;
        clip_extract(&info, values, 7, 2, kAlloc);
        g_refuse_after = -1;
        int present = 0;
        for (const ClipString& s : info.strings)
            present += s.buffer != nullptr;
        EXPECT_EQ(present, 1);
        EXPECT_EQ(bytes_of(info.strings[CLIP_ARTIST]), "Caf\xc3\xa9");
        EXPECT_EQ(g_live, 1);
        clip_free_strings(&info, kAlloc);
    }
    EXPECT_EQ(g_live, 0);
}

TEST(ClipInfo, AudioTrackFlagOfMpeg4Clips) {
    struct Case {
        std::vector<ClipValue> values;
        u8 want;
    } cases[] = {
        {{text("track-info/audio/format;valtype=char*;index=0", "X-AMR-IETF-SEPARATE")}, 1},
        {{text("track-info/audio/format;valtype=char*;index=0", "MP4A-LATM")}, 1},
        {{text("track-info/audio/format;valtype=char*;index=0", "X-MPEG4-AUDIO")}, 1},
        {{text("track-info/audio/format;valtype=char*;index=0", "X-QCELP")}, 0},
        {{text("track-info/audio/format;valtype=char*;index=0", "MP4A-LATM-2")}, 0}, // exact only
        // The first playable track ends the search; a later unplayable one does not undo it.
        {{text("track-info/audio/format;valtype=char*;index=0", "MP4A-LATM"),
          text("track-info/audio/format;valtype=char*;index=1", "X-QCELP")},
         1},
        {{text("track-info/audio/format;valtype=char*;index=0", "X-QCELP"),
          text("track-info/audio/format;valtype=char*;index=1", "X-MPEG4-AUDIO")},
         1},
        // No audio key, or one without a value: the flag keeps its 1.
        {{text("track-info/video/format;valtype=char*;index=0", "MP4V-ES")}, 1},
        {{number("track-info/audio/format;valtype=char*;index=0", 5)}, 1},
    };
    for (Case& c : cases) {
        ClipInfo info = fresh();
        clip_extract(&info, c.values.data(), u32(c.values.size()), CLIP_KIND_MPEG4, kAlloc);
        EXPECT_EQ(info.has_audio_track, c.want)
            << static_cast<const char*>(c.values.back().text ? c.values.back().text : "");
        clip_free_strings(&info, kAlloc);
    }
    // Other clip kinds leave the flag alone.
    ClipInfo info = fresh();
    ClipValue v = text("track-info/audio/format;valtype=char*;index=0", "X-QCELP");
    clip_extract(&info, &v, 1, 2, kAlloc);
    EXPECT_EQ(info.has_audio_track, 1);
}

TEST(ClipInfo, CIntegers) {
    struct Case {
        const char* text;
        s32 want;
    } cases[] = {{"600", 600},
                 {"  +600", 600},
                 {"-12", -12},
                 {"0x1F", 31},
                 {"0X1f", 31},
                 {"017", 15},
                 {"09", 0},
                 {"0", 0},
                 {"", 0},
                 {"12ab", 12},
                 {"99999999999", 0x7FFFFFFF},
                 {"-99999999999", s32(0x80000000u)}};
    for (const Case& c : cases)
        EXPECT_EQ(clip_c_integer(c.text, u32(strlen(c.text))), c.want) << c.text;
    EXPECT_EQ(clip_c_integer("6001", 3), 600); // bounded by its length
}

} // namespace
