// The alarm file's text: "KEY=value" lines read into the record and written back from it.
#include <cstring>

#include "ruda/omap/alarm/alarm_record.h"

namespace {

constexpr u32 kPrefixLen = sizeof kAlarmDir - 1;
constexpr u32 kMaxMinutes = 1440; // a snooze interval of more than a day is taken as a day
constexpr u32 kMaxDigits = 9;

bool key_is(const char* key, u32 key_len, const char* name) {
    return strlen(name) == key_len && memcmp(key, name, key_len) == 0;
}

// Copies at most 255 characters and a zero. A carriage return is line-end noise of a text edited
// elsewhere, never part of a value: the reader strips it wherever it stands and the writer never
// puts one out, so a field reads back as it was written.
void set_text(char* field, const char* prefix, u32 prefix_len, const char* value, u32 len) {
    u32 at = 0;
    for (u32 i = 0; i < prefix_len && at < kAlarmFieldBytes - 1; i++)
        field[at++] = prefix[i];
    for (u32 i = 0; i < len && at < kAlarmFieldBytes - 1; i++)
        if (value[i] != '\r') field[at++] = value[i];
    field[at] = 0;
}

void set_path(char* field, const char* value, u32 len) {
    set_text(field, kAlarmDir, kPrefixLen, value, len);
}

// A decimal number filling [p, end) (a '-' first when negative is allowed); false otherwise.
bool parse_number(const char* p, const char* end, bool negative_ok, s32* out) {
    bool negative = false;
    if (p < end && *p == '-' && negative_ok) {
        negative = true;
        p++;
    }
    if (p == end || end - p > s32(kMaxDigits)) return false;
    s32 v = 0;
    for (; p < end; p++) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    *out = negative ? -v : v;
    return true;
}

bool parse_when(const char* v, u32 len, u32* out) {
    if (len != 4) return false;
    for (u32 i = 0; i < 4; i++)
        if (v[i] < '0' || v[i] > '9') return false;
    u32 hh = u32(v[0] - '0') * 10 + u32(v[1] - '0'), mm = u32(v[2] - '0') * 10 + u32(v[3] - '0');
    if (hh > 23 || mm > 59) return false;
    *out = (hh * 60 + mm) * 60;
    return true;
}

void parse_pictures(AlarmRecord* r, const char* v, u32 len) {
    r->pictures = 0;
    const char* end = v + len;
    while (v < end && r->pictures < kAlarmSnoozePictures) {
        const char* comma = static_cast<const char*>(memchr(v, ',', size_t(end - v)));
        const char* stop = comma ? comma : end;
        if (stop > v) {
            set_path(alarm_field(r, kAlarmSnoozeFirst + kAlarmFieldBytes * r->pictures), v,
                     u32(stop - v));
            r->pictures++;
        }
        v = comma ? comma + 1 : end;
    }
}

void parse_line(AlarmRecord* r, const char* line, u32 len, bool* have_when) {
    while (len && line[len - 1] == '\r')
        len--;
    if (len == 0 || line[0] == '#') return;
    const char* eq = static_cast<const char*>(memchr(line, '=', len));
    if (!eq) return;
    u32 key_len = u32(eq - line);
    const char* v = eq + 1;
    u32 vlen = len - key_len - 1;
    const char* vend = v + vlen;
    s32 n;
    if (key_is(line, key_len, "WHEN")) {
        if (parse_when(v, vlen, &r->when)) *have_when = true;
    } else if (key_is(line, key_len, "SNOOZEINDEX")) {
        if (parse_number(v, vend, true, &n)) r->snoozing = n >= 1 ? 1 : 0;
    } else if (key_is(line, key_len, "SNOOZEINTERVAL")) {
        if (parse_number(v, vend, false, &n))
            r->interval = (u32(n) > kMaxMinutes ? kMaxMinutes : u32(n)) * 60;
    } else if (key_is(line, key_len, "BACKGROUND")) {
        set_path(alarm_field(r, kAlarmBackground), v, vlen);
    } else if (key_is(line, key_len, "SOUND")) {
        set_path(alarm_field(r, kAlarmSound), v, vlen);
    } else if (key_is(line, key_len, "OVERDUEIMAGE")) {
        set_path(alarm_field(r, kAlarmOverdue), v, vlen);
    } else if (key_is(line, key_len, "SNOOZEIMAGES")) {
        parse_pictures(r, v, vlen);
    } else if (key_is(line, key_len, "TIMELOCATION")) {
        const char* comma = static_cast<const char*>(memchr(v, ',', vlen));
        s32 x, y;
        if (comma && parse_number(v, comma, true, &x) && parse_number(comma + 1, vend, true, &y)) {
            r->x = x;
            r->y = y;
        }
    } else if (key_is(line, key_len, "ACTION")) {
        set_text(alarm_field(r, kAlarmAction), "", 0, v, vlen);
    } else if (key_is(line, key_len, "MIMETYPE")) {
        set_text(alarm_field(r, kAlarmMimeType), "", 0, v, vlen);
    } else if (key_is(line, key_len, "SOUNDURI")) {
        set_text(alarm_field(r, kAlarmSoundUri), "", 0, v, vlen);
    } else if (key_is(line, key_len, "RTCDRIFT")) {
        if (parse_number(v, vend, true, &n)) r->drift = n;
    }
}

// Appends to a text cut at its size.
struct Out {
    char* p;
    u32 size, len;
    void put(const char* s) {
        for (; *s; s++) {
            if (*s == '\r') continue;
            if (len + 1 < size) p[len] = *s;
            len++;
        }
    }
    void num(s32 v, u32 min_digits) {
        char digits[12];
        u32 n = 0;
        u32 u = v < 0 ? u32(0) - u32(v) : u32(v);
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        while (n < min_digits)
            digits[n++] = '0';
        if (v < 0) put("-");
        char one[2] = {0, 0};
        while (n) {
            one[0] = digits[--n];
            put(one);
        }
    }
    void line(const char* key, const char* value) {
        put(key);
        put("=");
        put(value);
        put("\n");
    }
};

} // namespace

const char* alarm_path_basename(const char* path) {
    const char* slash = strrchr(path, '/');
    if (!slash) return path;
    return slash[1] ? slash + 1 : ".";
}

bool alarm_parse(const char* text, u32 length, AlarmRecord* r) {
    memset(r, 0, sizeof *r);
    bool have_when = false;
    const char* p = text;
    const char* end = text + length;
    for (;;) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (!nl) break; // a last line without line feed is no line
        parse_line(r, p, u32(nl - p), &have_when);
        p = nl + 1;
    }
    return have_when;
}

u32 alarm_format(const AlarmRecord* r, u32 snooze_index, char* out, u32 size) {
    Out o{out, size, 0};
    o.put("WHEN=");
    o.num(s32(r->when / 3600), 2);
    o.num(s32(r->when / 60 % 60), 2);
    o.put("\n");
    if (r->drift != 0) {
        o.put("RTCDRIFT=");
        o.num(r->drift, 1);
        o.put("\n");
    }
    if (r->snoozing) {
        o.put("SNOOZEINDEX=");
        o.num(s32(snooze_index), 1);
        o.put("\n");
    }
    o.line("BACKGROUND", alarm_path_basename(alarm_field(r, kAlarmBackground)));
    o.line("SOUND", alarm_path_basename(alarm_field(r, kAlarmSound)));
    o.put("TIMELOCATION=");
    o.num(r->x, 1);
    o.put(",");
    o.num(r->y, 1);
    o.put("\n");
    o.line("OVERDUEIMAGE", alarm_path_basename(alarm_field(r, kAlarmOverdue)));
    o.put("SNOOZEINTERVAL=");
    o.num(s32(r->interval / 60), 1);
    o.put("\n");
    o.put("SNOOZEIMAGES=");
    for (u32 i = 0; i < r->pictures && i < kAlarmSnoozePictures; i++) {
        if (i) o.put(",");
        o.put(alarm_path_basename(alarm_field(r, kAlarmSnoozeFirst + kAlarmFieldBytes * i)));
    }
    o.put("\n");
    if (*alarm_field(r, kAlarmAction)) o.line("ACTION", alarm_field(r, kAlarmAction));
    if (*alarm_field(r, kAlarmMimeType)) o.line("MIMETYPE", alarm_field(r, kAlarmMimeType));
    if (*alarm_field(r, kAlarmSoundUri)) o.line("SOUNDURI", alarm_field(r, kAlarmSoundUri));
    if (size) out[o.len < size ? o.len : size - 1] = 0;
    return o.len;
}
