#include "kits/mediakit/player/rtsp/rtsp_text.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

void copy(char* to, u32 size, const char* from, u32 length) {
    u32 n = length < size - 1 ? length : size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// A header's value (leading blanks skipped) when the line names it.
const char* header(const char* line, u32 length, const char* name, u32* value_length) {
    u32 n = u32(strlen(name));
    if (length <= n || line[n] != ':' || strncasecmp(line, name, n) != 0) return nullptr;
    const char* v = line + n + 1;
    const char* end = line + length;
    while (v < end && (*v == ' ' || *v == '\t'))
        v++;
    *value_length = u32(end - v);
    return v;
}

bool decimal(const char* s, u32 length, u32* out) {
    u64 v = 0;
    if (!length) return false;
    for (u32 i = 0; i < length; i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + u32(s[i] - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    *out = u32(v);
    return true;
}

} // namespace

bool rtsp_parse_url(const char* url, RtspUrl* out) {
    memset(out, 0, sizeof *out);
    if (strncasecmp(url, "rtsp://", 7) != 0) return false;
    const char* h = url + 7;
    u32 n = 0;
    while (h[n] && h[n] != ':' && h[n] != '/')
        n++;
    if (n == 0 || n >= sizeof out->host) return false;
    for (u32 i = 0; i < n; i++)
        if (!(h[i] == '-' || h[i] == '.' || (h[i] >= '0' && h[i] <= '9') ||
              ((h[i] | 0x20) >= 'a' && (h[i] | 0x20) <= 'z')))
            return false;
    copy(out->host, sizeof out->host, h, n);
    out->port = RTSP_DEFAULT_PORT;
    if (h[n] == ':') {
        const char* p = h + n + 1;
        u32 digits = 0;
        while (p[digits] >= '0' && p[digits] <= '9')
            digits++;
        u32 port = 0;
        if (digits > 5 || !decimal(p, digits, &port) || port == 0 || port > 65535) return false;
        if (p[digits] && p[digits] != '/') return false;
        out->port = u16(port);
    }
    return true;
}

bool rtsp_track_url(const char* base, const char* control, char* out, u32 size) {
    int n;
    if (!*control || !strcmp(control, "*"))
        n = snprintf(out, size, "%s", base);
    else if (strncasecmp(control, "rtsp://", 7) == 0)
        n = snprintf(out, size, "%s", control);
    else {
        u32 b = u32(strlen(base));
        bool slash = b && base[b - 1] == '/';
        n = snprintf(out, size, "%s%s%s", base, slash ? "" : "/", control);
    }
    return n > 0 && u32(n) < size;
}

s32 rtsp_parse_response(const char* data, u32 length, RtspResponse* r) {
    memset(r, 0, sizeof *r);
    u32 end = 0;
    for (u32 i = 0; i + 3 < length && i + 4 <= RTSP_HEAD_MAX; i++) {
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n') {
            end = i + 4;
            break;
        }
    }
    if (!end) return length >= RTSP_HEAD_MAX ? RTSP_MALFORMED : RTSP_INCOMPLETE;
    if (end < 12 || strncmp(data, "RTSP/1.0 ", 9) != 0) return RTSP_MALFORMED;
    u32 status = 0;
    if (!decimal(data + 9, 3, &status) || (end > 12 && data[12] != ' ' && data[12] != '\r'))
        return RTSP_MALFORMED;
    r->status = status;
    r->interleaved = -1;
    bool cseq = false;
    for (u32 at = 0; at < end - 2;) {
        u32 eol = at;
        while (eol < end && data[eol] != '\r')
            eol++;
        const char* line = data + at;
        u32 n = eol - at, vl = 0;
        const char* v;
        if ((v = header(line, n, "CSeq", &vl))) {
            if (!decimal(v, vl, &r->cseq)) return RTSP_MALFORMED;
            cseq = true;
        } else if ((v = header(line, n, "Content-Length", &vl))) {
            if (!decimal(v, vl, &r->content_length) || r->content_length > RTSP_BODY_MAX)
                return RTSP_MALFORMED;
        } else if ((v = header(line, n, "Session", &vl))) {
            u32 k = 0;
            while (k < vl && v[k] != ';' && v[k] != ' ')
                k++;
            copy(r->session, sizeof r->session, v, k);
        } else if ((v = header(line, n, "Content-Base", &vl))) {
            copy(r->content_base, sizeof r->content_base, v, vl);
        } else if ((v = header(line, n, "Transport", &vl))) {
            for (u32 k = 0; k + 12 <= vl; k++) {
                if (strncmp(v + k, "interleaved=", 12) != 0) continue;
                u32 d = 0;
                while (k + 12 + d < vl && d < 3 && v[k + 12 + d] >= '0' && v[k + 12 + d] <= '9')
                    d++;
                u32 channel = 0;
                if (decimal(v + k + 12, d, &channel) && channel < 256)
                    r->interleaved = s32(channel);
                break;
            }
        } else if ((v = header(line, n, "RTP-Info", &vl))) {
            copy(r->rtp_info, sizeof r->rtp_info, v, vl);
        }
        at = eol + 2;
    }
    if (!cseq) return RTSP_MALFORMED;
    r->head_length = end;
    return RTSP_COMPLETE;
}

bool rtsp_rtp_time(const char* info, const char* control, u32* rtptime) {
    u32 c = u32(strlen(control));
    if (!c) return false;
    for (const char* entry = info; *entry;) {
        while (*entry == ' ' || *entry == ',')
            entry++;
        u32 n = 0;
        while (entry[n] && entry[n] != ',')
            n++;
        // url=...;seq=...;rtptime=...
        bool match = false;
        for (u32 at = 0; at < n;) {
            u32 f = at;
            while (f < n && entry[f] != ';')
                f++;
            const char* field = entry + at;
            u32 length = f - at;
            if (length >= 4 && !strncmp(field, "url=", 4))
                match = length - 4 >= c && !memcmp(field + length - c, control, c);
            else if (match && length > 8 && !strncmp(field, "rtptime=", 8))
                return decimal(field + 8, length - 8, rtptime);
            at = f + 1;
        }
        entry += n;
    }
    return false;
}

s32 rtsp_interleaved(const u8* data, u32 length, u8* channel, u32* payload_length) {
    if (length == 0) return RTSP_INCOMPLETE;
    if (data[0] != '$') return RTSP_MALFORMED;
    if (length < 4) return RTSP_INCOMPLETE;
    u32 n = u32(data[2]) << 8 | data[3];
    if (length < 4 + n) return RTSP_INCOMPLETE;
    *channel = data[1];
    *payload_length = n;
    return RTSP_COMPLETE;
}
