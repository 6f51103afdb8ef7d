// The audio gateway's AT command lines and result codes.
#include "kits/btstack/ag/ag_at.h"

#include <string.h>

namespace agat {

void feed(LineBuffer* b, const u8* p, u32 n, LineFn fn, void* cookie) {
    for (u32 i = 0; i < n; i++) {
        u8 c = p[i];
        if (c == '\r') {
            if (b->overlong) {
                fn(nullptr, 0, cookie);
            } else if (b->n) {
                b->data[b->n] = 0;
                fn(b->data, b->n, cookie);
            }
            b->n = 0;
            b->overlong = false;
            continue;
        }
        if (c < 0x20 || c == 0x7F || b->overlong) continue;
        if (b->n + 1 >= kLineMax) {
            b->overlong = true; // the rest up to the CR is dropped
            b->n = 0;
            continue;
        }
        b->data[b->n++] = char(c);
    }
}

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// The line with the prefix (case-insensitive) at its start: what follows, or null.
const char* after(const char* line, u32 n, const char* prefix, u32* rest) {
    u32 k = u32(strlen(prefix));
    if (n < k) return nullptr;
    for (u32 i = 0; i < k; i++)
        if (upper(line[i]) != prefix[i]) return nullptr;
    *rest = n - k;
    return line + k;
}

// A decimal number of at most 9 digits filling the whole text.
bool number(const char* p, u32 n, s32* out) {
    if (n == 0 || n > 9) return false;
    s32 v = 0;
    for (u32 i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

bool ranged(const char* p, u32 n, s32 lo, s32 hi, s32* out) {
    return number(p, n, out) && *out >= lo && *out <= hi;
}

bool dialling(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

struct Setting {
    const char* prefix;
    Cmd cmd;
    s32 lo, hi;
};
const Setting kSettings[] = {
    {"AT+BRSF=", Cmd::Brsf, 0, 0x7FFFFFFF},  {"AT+CHLD=", Cmd::Chld, 0, 4},
    {"AT+VGS=", Cmd::SpeakerGain, 0, 15},    {"AT+VGM=", Cmd::MicrophoneGain, 0, 15},
    {"AT+CKPD=", Cmd::KeyPress, 0, 999},     {"AT+BVRA=", Cmd::VoiceRecognition, 0, 1},
    {"AT+NREC=", Cmd::NoiseReduction, 0, 0}, {"AT+CLIP=", Cmd::CallerId, 0, 1},
    {"AT+CCWA=", Cmd::CallWaiting, 0, 1},    {"AT+CMEE=", Cmd::ErrorReports, 0, 1},
};

struct Plain {
    const char* text;
    Cmd cmd;
};
const Plain kPlain[] = {
    {"AT+CIND=?", Cmd::CindTest}, {"AT+CIND?", Cmd::CindRead}, {"AT+CHLD=?", Cmd::ChldTest},
    {"ATA", Cmd::Answer},         {"AT+CHUP", Cmd::HangUp},    {"AT+BLDN", Cmd::Redial},
};

} // namespace

Command parse(const char* line, u32 n) {
    Command c = {};
    c.cmd = Cmd::Unknown;
    if (!line) return c;
    u32 rest;
    const char* v;
    for (const Plain& p : kPlain)
        if ((v = after(line, n, p.text, &rest)) && rest == 0) {
            c.cmd = p.cmd;
            return c;
        }
    for (const Setting& s : kSettings)
        if ((v = after(line, n, s.prefix, &rest))) {
            if (ranged(v, rest, s.lo, s.hi, &c.value)) c.cmd = s.cmd;
            return c;
        }
    if ((v = after(line, n, "AT+VTS=", &rest))) {
        if (rest == 1 && dialling(upper(v[0]))) {
            c.cmd = Cmd::Dtmf;
            c.value = upper(v[0]);
        }
        return c;
    }
    if ((v = after(line, n, "AT+CMER=", &rest))) {
        // Four fields; the last turns indicator reports on or off.
        u32 commas = 0, last = 0;
        for (u32 i = 0; i < rest; i++)
            if (v[i] == ',') {
                commas++;
                last = i + 1;
            }
        if (commas == 3 && ranged(v + last, rest - last, 0, 1, &c.value)) c.cmd = Cmd::Cmer;
        return c;
    }
    if ((v = after(line, n, "ATD", &rest))) {
        if (rest < 2 || v[rest - 1] != ';') return c;
        bool memory = v[0] == '>';
        const char* digits = v + (memory ? 1 : 0);
        u32 count = rest - 1 - (memory ? 1 : 0);
        if (count == 0 || count > kNumberMax) return c;
        for (u32 i = 0; i < count; i++) {
            char d = upper(digits[i]);
            if (!(dialling(d) || (d == '+' && i == 0 && !memory))) return c;
            c.text[i] = d;
        }
        c.text[count] = 0;
        c.cmd = memory ? Cmd::DialMemory : Cmd::Dial;
        return c;
    }
    return c;
}

u32 clean_number(const char* in, u32 n, char out[kNumberMax + 1]) {
    u32 k = 0;
    for (u32 i = 0; i < n && k < kNumberMax; i++) {
        char c = in[i];
        if (dialling(c) || (c == '+' && k == 0)) out[k++] = c;
    }
    out[k] = 0;
    return k;
}

namespace {

struct Out {
    char* p;
    u32 size, at;
    bool ok;
    void text(const char* t) {
        while (*t)
            put(*t++);
    }
    void put(char c) {
        if (at + 1 < size)
            p[at++] = c;
        else
            ok = false;
    }
    void decimal(s32 v) {
        char d[12];
        u32 k = 0;
        bool neg = v < 0;
        u32 u = neg ? 0u - u32(v) : u32(v);
        do {
            d[k++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (neg) put('-');
        while (k)
            put(d[--k]);
    }
    u32 done() {
        if (!ok || !size) return 0;
        p[at] = 0;
        return at;
    }
};

u32 format_number_code(const char* code, const char* number, u32 n, bool waiting, char* out,
                       u32 size) {
    char clean[kNumberMax + 1];
    clean_number(number, n, clean);
    Out o = {out, size, 0, true};
    o.text("\r\n");
    o.text(code);
    o.text(": \"");
    o.text(clean);
    o.text("\",");
    o.decimal(clean[0] == '+' ? 145 : 129);
    if (waiting) o.text(",1");
    o.text("\r\n");
    return o.done();
}

} // namespace

u32 format_clip(const char* number, u32 n, char* out, u32 size) {
    return format_number_code("+CLIP", number, n, false, out, size);
}

u32 format_ccwa(const char* number, u32 n, char* out, u32 size) {
    return format_number_code("+CCWA", number, n, true, out, size);
}

u32 format_result(const char* text, char* out, u32 size) {
    Out o = {out, size, 0, true};
    o.text("\r\n");
    o.text(text);
    o.text("\r\n");
    return o.done();
}

u32 format_result_number(const char* text, s32 n, char* out, u32 size) {
    Out o = {out, size, 0, true};
    o.text("\r\n");
    o.text(text);
    o.decimal(n);
    o.text("\r\n");
    return o.done();
}

} // namespace agat
