#include "ruda/pvmedia/player/clip_info.h"

#include <cstring>

namespace {

// The key's length: its length field, or less when a NUL comes first.
u32 key_end(const ClipValue& v) {
    if (!v.key) return 0;
    u32 n = 0;
    while (n < v.key_length && v.key[n])
        n++;
    return n;
}

bool starts_with(const ClipValue& v, const char* prefix, u32 prefix_length) {
    return key_end(v) >= prefix_length && memcmp(v.key, prefix, prefix_length) == 0;
}

bool key_is(const ClipValue& v, const char* key) {
    u32 n = u32(strlen(key));
    return key_end(v) == n && memcmp(v.key, key, n) == 0;
}

struct KeyRule {
    const char* key;
    u32 string;
    u32 encoding;
};

const KeyRule kMpeg4Keys[] = {
    {"author;valtype=wchar*", CLIP_ARTIST, CLIP_TEXT_UTF16BE},
    {"copyright;valtype=wchar*", CLIP_COPYRIGHT, CLIP_TEXT_UTF16BE},
    {"date;valtype=wchar*", CLIP_DATE, CLIP_TEXT_UTF16BE},
    {"title;valtype=wchar*", CLIP_TITLE, CLIP_TEXT_UTF16BE},
};

const KeyRule kOtherKeys[] = {
    {"artist;valtype=char*", CLIP_ARTIST, CLIP_TEXT_8BIT},
    {"artist;valtype=char*;char-encoding=UTF8", CLIP_ARTIST, CLIP_TEXT_UTF8},
    {"artist;valtype=wchar*", CLIP_ARTIST, CLIP_TEXT_WIDE},
    {"artist;valtype=wchar*;char-encoding=UTF16BE", CLIP_ARTIST, CLIP_TEXT_UTF16BE},
    {"year;valtype=char*", CLIP_DATE, CLIP_TEXT_8BIT},
    {"copyright;valtype=char*", CLIP_COPYRIGHT, CLIP_TEXT_8BIT},
    {"copyright;valtype=char*;char-encoding=UTF8", CLIP_COPYRIGHT, CLIP_TEXT_UTF8},
    {"copyright;valtype=wchar*", CLIP_COPYRIGHT, CLIP_TEXT_WIDE},
    {"copyright;valtype=wchar*;char-encoding=UTF16BE", CLIP_COPYRIGHT, CLIP_TEXT_UTF16BE},
    {"title;valtype=char*", CLIP_TITLE, CLIP_TEXT_8BIT},
    {"title;valtype=char*;char-encoding=UTF8", CLIP_TITLE, CLIP_TEXT_UTF8},
    {"title;valtype=wchar*", CLIP_TITLE, CLIP_TEXT_WIDE},
    {"title;valtype=wchar*;char-encoding=UTF16BE", CLIP_TITLE, CLIP_TEXT_UTF16BE},
};

const char kFrameRateKey[] = "track-info/frame-rate;valtype=uint32"; // 36 characters
const char kTrackCountKey[] = "num-tracks;valtype=uint32";
const char kAudioTrackKey[] = "track-info/audio"; // its first 15 characters are compared
const char* const kPlayableAudio[] = {"X-AMR-IETF-SEPARATE", "MP4A-LATM", "X-MPEG4-AUDIO"};

// The second parameter of a key: after its second ';', up to the next ';' outside double
// quotes (a quote never closed runs to the key's end). False when the key has no second ';'.
bool second_parameter(const ClipValue& v, u32* start, u32* length) {
    u32 end = key_end(v), i = 0, semicolons = 0;
    while (i < end && semicolons < 2)
        if (v.key[i++] == ';') semicolons++;
    if (semicolons < 2) return false;
    *start = i;
    bool quoted = false;
    while (i < end && (quoted || v.key[i] != ';')) {
        if (v.key[i] == '"') quoted = !quoted;
        i++;
    }
    *length = i - *start;
    return true;
}

// Copies a string value as its encoding wants it; absent when empty or when no memory.
void copy_string(ClipString* s, const void* text, u32 encoding, const ClipAllocator& a) {
    s->buffer = nullptr;
    s->length = 0;
    s->encoding = encoding;
    if (!text) return;
    if (encoding == CLIP_TEXT_UTF16BE || encoding == CLIP_TEXT_WIDE) {
        const auto* units = static_cast<const u16*>(text);
        u32 n = 0;
        while (units[n])
            n++;
        if (n == 0) return;
        auto* b = static_cast<u8*>(a.alloc(2 * n));
        if (!b) return;
        memcpy(b, units, 2 * n);
        s->buffer = b;
        s->length = 2 * n;
        return;
    }
    const auto* bytes = static_cast<const char*>(text);
    u32 n = u32(strlen(bytes));
    if (n == 0) return;
    auto* b = static_cast<u8*>(a.alloc(n + 1));
    if (!b) return;
    memcpy(b, bytes, n);
    b[n] = 0;
    s->buffer = b;
    s->length = n;
}

} // namespace

s32 clip_c_integer(const char* text, u32 length) {
    u32 i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        i++;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    u32 base = 10;
    if (i + 1 < length && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < length && text[i] == '0') {
        base = 8;
    }
    u64 value = 0;
    for (; i < length; i++) {
        char c = text[i];
        u32 digit = c >= '0' && c <= '9'   ? u32(c - '0')
                    : c >= 'a' && c <= 'f' ? u32(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? u32(c - 'A' + 10)
                                           : 99;
        if (digit >= base) break;
        value = value * base + digit;
        if (value > 0x80000000ull) value = 0x80000000ull; // saturates as strtol does at 32 bits
    }
    if (negative) return value >= 0x80000000ull ? s32(0x80000000u) : -s32(value);
    return value >= 0x80000000ull ? 0x7FFFFFFF : s32(value);
}

void clip_read_duration(ClipInfo* info, const ClipValue* values, u32 count, u32 kind) {
    info->timescale = CLIP_DEFAULT_TIMESCALE;
    for (u32 k = 0; k < count; k++) {
        const ClipValue& v = values[k];
        if (!starts_with(v, "duration", 8)) continue;
        info->duration = v.number;
        u32 start, length;
        if (kind != CLIP_KIND_MPEG4 || !second_parameter(v, &start, &length) || length <= 10)
            return;
        s32 timescale = clip_c_integer(v.key + start + 10, length - 10);
        if (timescale == 0) return; // no scale to divide by: milliseconds as they are
        info->timescale = u32(timescale);
        if (info->timescale != CLIP_DEFAULT_TIMESCALE)
            info->duration = u32(u64(info->duration) * 1000 / info->timescale);
        return;
    }
}

void clip_free_strings(ClipInfo* info, const ClipAllocator& a) {
    for (ClipString& s : info->strings) {
        if (s.buffer) a.free(s.buffer);
        s = {};
    }
}

void clip_extract(ClipInfo* info, const ClipValue* values, u32 count, u32 kind,
                  const ClipAllocator& a) {
    clip_free_strings(info, a);
    bool mpeg4 = kind == CLIP_KIND_MPEG4;
    const KeyRule* rules = mpeg4 ? kMpeg4Keys : kOtherKeys;
    u32 nrules =
        mpeg4 ? sizeof kMpeg4Keys / sizeof *kMpeg4Keys : sizeof kOtherKeys / sizeof *kOtherKeys;
    // The last matching entry of each string wins; each is copied once.
    const ClipValue* found[CLIP_STRINGS] = {};
    u32 encoding[CLIP_STRINGS] = {};
    for (u32 k = 0; k < count; k++) {
        const ClipValue& v = values[k];
        for (u32 r = 0; r < nrules; r++) {
            if (key_is(v, rules[r].key)) {
                found[rules[r].string] = &v;
                encoding[rules[r].string] = rules[r].encoding;
            }
        }
        if (mpeg4 && !key_is(v, kTrackCountKey) && starts_with(v, kFrameRateKey, 36))
            info->frame_rate = v.number;
    }
    for (u32 s = 0; s < CLIP_STRINGS; s++)
        if (found[s]) copy_string(&info->strings[s], found[s]->text, encoding[s], a);
    if (!mpeg4) return;
    for (u32 k = 0; k < count; k++) {
        const ClipValue& v = values[k];
        if (!v.text || !starts_with(v, kAudioTrackKey, 15)) continue;
        info->has_audio_track = 0;
        for (const char* format : kPlayableAudio)
            if (strcmp(static_cast<const char*>(v.text), format) == 0) info->has_audio_track = 1;
        if (info->has_audio_track) return;
    }
}
