#include "kits/mediakit/player/rtsp/sdp.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr u32 kLineMax = 1024;

bool starts(const char* s, const char* prefix) {
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

void copy(char* to, u32 size, const char* from, u32 length) {
    u32 n = length < size - 1 ? length : size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// A decimal number at s (digits, an optional fraction), in thousandths; false without digits.
bool milli(const char* s, u32* out) {
    u64 whole = 0;
    u32 digits = 0, frac = 0, scale = 100;
    for (; *s >= '0' && *s <= '9'; s++, digits++)
        if (whole < 100000000) whole = whole * 10 + u32(*s - '0');
    if (*s == '.')
        for (s++; *s >= '0' && *s <= '9'; s++, digits++) {
            frac += u32(*s - '0') * scale;
            scale /= 10;
        }
    if (!digits) return false;
    u64 v = whole * 1000 + frac;
    *out = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(v);
    return true;
}

u32 number(const char* s) {
    u32 v = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        if (v < 100000000) v = v * 10 + u32(*s - '0');
    return v;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void range(const char* v, SdpSession* s) {
    if (!starts(v, "npt=")) return;
    v += 4;
    u32 begin = 0, end = 0;
    if (!milli(v, &begin)) begin = 0; // "now"
    const char* dash = strchr(v, '-');
    if (dash && milli(dash + 1, &end) && end > begin) s->duration_ms = end - begin;
}

// One "key=value" of an fmtp line.
void parameter(SdpTrack* t, const char* key, u32 key_length, const char* value, u32 length) {
    auto is = [&](const char* name) {
        return strlen(name) == key_length && strncasecmp(key, name, key_length) == 0;
    };
    if (is("config")) {
        t->config_length = 0;
        if (length & 1) return;
        for (u32 i = 0; i < length; i += 2) {
            int hi = hex_digit(value[i]), lo = hex_digit(value[i + 1]);
            if (hi < 0 || lo < 0 || t->config_length == SDP_CONFIG_MAX) {
                t->config_length = 0;
                return;
            }
            t->config[t->config_length++] = u8(hi << 4 | lo);
        }
    } else if (is("sizelength")) {
        t->size_length = number(value);
    } else if (is("indexlength")) {
        t->index_length = number(value);
    } else if (is("indexdeltalength")) {
        t->index_delta_length = number(value);
    } else if (is("octet-align")) {
        t->octet_align = number(value) == 1;
    } else if (is("mode")) {
        copy(t->mode, sizeof t->mode, value, length);
    }
}

void fmtp(SdpTrack* t, const char* v) {
    const char* p = strchr(v, ' ');
    if (!p) return;
    while (*p) {
        while (*p == ' ' || *p == ';')
            p++;
        const char* key = p;
        while (*p && *p != '=' && *p != ';')
            p++;
        u32 key_length = u32(p - key);
        if (*p != '=') continue;
        const char* value = ++p;
        while (*p && *p != ';')
            p++;
        u32 length = u32(p - value);
        while (length && value[length - 1] == ' ')
            length--;
        parameter(t, key, key_length, value, length);
    }
}

void rtpmap(SdpTrack* t, const char* v) {
    const char* p = strchr(v, ' ');
    if (!p) return;
    p++;
    const char* slash = strchr(p, '/');
    u32 n = slash ? u32(slash - p) : u32(strlen(p));
    copy(t->encoding, sizeof t->encoding, p, n);
    for (char* c = t->encoding; *c; c++)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 32);
    if (!slash) return;
    t->clock = number(slash + 1);
    const char* second = strchr(slash + 1, '/');
    t->channels = second ? number(second + 1) : 1;
}

// An attribute of the track, when its payload is the track's.
bool for_track(const SdpTrack* t, const char* v) {
    return number(v) == t->payload;
}

} // namespace

bool sdp_parse(const char* text, u32 length, SdpSession* out) {
    memset(out, 0, sizeof *out);
    bool version = false;
    SdpTrack* track = nullptr;
    bool in_media = false;
    char line[kLineMax + 1];
    for (u32 at = 0; at < length;) {
        u32 end = at;
        while (end < length && text[end] != '\n')
            end++;
        u32 n = end - at;
        if (n && text[at + n - 1] == '\r') n--;
        if (n > kLineMax) return false;
        memcpy(line, text + at, n);
        line[n] = 0;
        at = end + 1;
        if (memchr(line, 0, n)) return false;
        if (!strcmp(line, "v=0")) version = true;
        if (starts(line, "m=")) {
            in_media = true;
            track = nullptr;
            bool video = starts(line, "m=video "), audio = starts(line, "m=audio ");
            if ((video || audio) && out->track_count < SDP_MAX_TRACKS) {
                track = &out->tracks[out->track_count++];
                track->video = video;
                // m=<media> <port> <proto> <first payload>
                const char* p = line + 2;
                for (int field = 0; field < 3 && p; field++) {
                    p = strchr(p, ' ');
                    if (p) p++;
                }
                track->payload = p ? u8(number(p)) : 0;
            }
            continue;
        }
        if (!starts(line, "a=")) continue;
        const char* a = line + 2;
        if (!in_media) {
            if (starts(a, "range:")) range(a + 6, out);
            if (starts(a, "control:")) copy(out->control, SDP_TEXT_MAX, a + 8, u32(strlen(a + 8)));
            continue;
        }
        if (!track) continue;
        if (starts(a, "rtpmap:") && for_track(track, a + 7)) rtpmap(track, a + 7);
        if (starts(a, "fmtp:") && for_track(track, a + 5)) fmtp(track, a + 5);
        if (starts(a, "control:")) copy(track->control, SDP_TEXT_MAX, a + 8, u32(strlen(a + 8)));
        if (starts(a, "framerate:")) {
            u32 m = 0;
            if (milli(a + 10, &m)) track->frame_rate = (m + 500) / 1000;
        }
    }
    return version;
}
