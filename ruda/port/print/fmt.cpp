// The print engine: a walk over the format that hands each conversion to the function that the
// verb table names, and the built-in conversions (flags, integers, characters, strings, '%').
#include "ruda/port/print/fmt.h"

#include "ruda/port/print/print.h"

namespace {

FmtTable table;
bool table_ready;

constexpr s32 kWidthLimit = 0x7FFFFFFF / 10 - 9;

bool room(const FmtState* st) {
    return st->cursor < st->end;
}

// Write len units of s (bytes, or the low bytes of UTF-16 units when wide).
void write_units(FmtState* st, const void* s, s32 len, bool wide) {
    const u8* bytes = static_cast<const u8*>(s);
    const u16* units = static_cast<const u16*>(s);
    bool escape = st->flags & FMT_ALT;
    for (s32 i = 0; i < len && room(st); i++) {
        u8 c = wide ? u8(units[i]) : bytes[i];
        if (escape && (c < 0x20 || c > 0x7E)) {
            if (st->end - st->cursor < 4) {
                st->end = st->cursor; // no partial escape, and nothing after it
                return;
            }
            *st->cursor++ = '\\';
            *st->cursor++ = char('0' + ((c >> 6) & 7));
            *st->cursor++ = char('0' + ((c >> 3) & 7));
            *st->cursor++ = char('0' + (c & 7));
        } else {
            *st->cursor++ = char(c);
        }
    }
}

void pad(FmtState* st, s64 count, char c) {
    for (; count > 0 && room(st); count--)
        *st->cursor++ = c;
}

// Width, precision and flags around a text of len units.
void write_field(FmtState* st, const void* s, s32 len, bool wide) {
    s64 fill = s64(st->width) - len;
    bool left = st->flags & FMT_LEFT;
    if (!left) pad(st, fill, (st->flags & FMT_ZERO) ? '0' : ' ');
    write_units(st, s, len, wide);
    if (left) pad(st, fill, ' ');
}

int verb_unknown(va_list*, FmtState* st, u32, const FmtTable*) {
    fmt_putc(st, '*');
    fmt_putc(st, char(st->verb));
    fmt_putc(st, '*');
    return 0;
}

int verb_flag(va_list*, FmtState* st, u32, const FmtTable*) {
    switch (st->verb) {
    case '+':
        return -int(FMT_PLUS);
    case '-':
        return -int(FMT_LEFT);
    case '#':
        return -int(FMT_ALT);
    case 'h':
        return -int(FMT_SHORT);
    case 'u':
        return -int(FMT_UNSIGNED);
    case 'l':
        return (st->flags & FMT_LONG) ? -int(FMT_LONGLONG) : -int(FMT_LONG);
    }
    return 0;
}

// Digits up to base 66 (the 'B' verb takes its own character code as the base).
constexpr char kLowerDigits[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$@&";
constexpr char kUpperDigits[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$@&";
static_assert(sizeof kLowerDigits == 67 && sizeof kUpperDigits == 67);

int verb_integer(va_list* args, FmtState* st, u32, const FmtTable*) {
    u32 flags = st->flags;
    s32 width = st->width, precision = st->precision;
    u32 base = 10;
    const char* digits = kLowerDigits;
    const char* prefix = "";
    u64 magnitude;
    bool negative = false;
    switch (st->verb) {
    case 'o':
        base = 8;
        break;
    case 'x':
        base = 16;
        break;
    case 'X':
        base = 16, digits = kUpperDigits;
        break;
    case 'b':
        base = 2;
        break;
    case 'B':
        base = 'B', digits = kUpperDigits;
        break;
    case 'p':
        base = 16, flags |= FMT_ALT | FMT_UNSIGNED, width = 8, precision = 8;
        break;
    }
    if (st->verb == 'p') {
        magnitude = u64(reinterpret_cast<uptr>(va_arg(*args, void*)));
    } else if (flags & FMT_LONGLONG) {
        u64 v = va_arg(*args, u64);
        negative = !(flags & FMT_UNSIGNED) && s64(v) < 0;
        magnitude = negative ? 0 - v : v;
    } else {
        u32 v = va_arg(*args, u32);
        if (flags & FMT_SHORT) {
            v &= 0xFFFF;
            negative = !(flags & FMT_UNSIGNED) && (v & 0x8000);
            magnitude = negative ? 0x10000 - v : v;
        } else {
            negative = !(flags & FMT_UNSIGNED) && s32(v) < 0;
            magnitude = negative ? u64(0 - v) : v;
        }
    }
    char text[72];
    s32 n = 0;
    char* p = text + sizeof text;
    for (u64 m = magnitude; m; m /= base)
        *--p = digits[m % base], n++;
    if (magnitude == 0 && precision != 0) *--p = '0', n++;
    s64 zeros = precision > n ? s64(precision) - n : 0;
    if (flags & FMT_ALT) {
        if (base == 16)
            prefix = digits == kUpperDigits ? "0X" : "0x";
        else if (base == 8 && zeros == 0 && (n == 0 || *p != '0'))
            prefix = "0"; // octal's alternate form only makes sure the first digit is 0
        else if (base == 2)
            prefix = "0b";
    }
    char sign = negative ? '-' : ((flags & FMT_PLUS) && !(flags & FMT_UNSIGNED)) ? '+' : 0;
    s32 prefix_len = (sign ? 1 : 0) + s32(__builtin_strlen(prefix));
    s64 fill = s64(width) - prefix_len - zeros - n;
    bool left = flags & FMT_LEFT;
    if (!left && (flags & FMT_ZERO) && precision == FMT_NOT_GIVEN && fill > 0)
        zeros += fill, fill = 0;
    if (!left) pad(st, fill, ' ');
    if (sign) fmt_putc(st, sign);
    for (const char* q = prefix; *q; q++)
        fmt_putc(st, *q);
    pad(st, zeros, '0');
    for (s32 i = 0; i < n; i++)
        fmt_putc(st, p[i]);
    if (left) pad(st, fill, ' ');
    return 0;
}

int verb_char(va_list* args, FmtState* st, u32, const FmtTable*) {
    u8 c = u8(va_arg(*args, int));
    u32 flags = st->flags;
    if (st->verb == 'C') {
        if (c < 0x20 || c > 0x7E) c = (flags & FMT_ZERO) ? '.' : ' ';
        st->flags &= ~FMT_ZERO;
    }
    char text[3];
    s32 len = 0;
    if (flags & FMT_ALT) text[len++] = '\'';
    text[len++] = char(c);
    if (flags & FMT_ALT) text[len++] = '\'';
    st->flags &= ~FMT_ALT;
    write_field(st, text, len, false);
    st->flags = flags;
    return 0;
}

int verb_string(va_list* args, FmtState* st, u32, const FmtTable*) {
    const void* s = va_arg(*args, const void*);
    if (st->flags & FMT_LONG) st->flags |= FMT_WIDE;
    bool quoted = st->flags & FMT_ALT;
    if (quoted) fmt_putc(st, '"');
    fmt_string(s, st);
    if (quoted) fmt_putc(st, '"');
    return 0;
}

int verb_percent(va_list*, FmtState* st, u32, const FmtTable*) {
    fmt_putc(st, '%');
    return 0;
}

void ensure_table() {
    if (table_ready) return;
    table_ready = true;
    FmtVerbFn builtin[FMT_BUILTIN_ENTRIES] = {verb_unknown, verb_flag,   verb_integer,
                                              verb_char,    verb_string, verb_percent};
    for (u32 i = 0; i < FMT_BUILTIN_ENTRIES; i++)
        table.fn[i] = builtin[i];
    for (const char* v = "+-#hlu"; *v; v++)
        table.index[u8(*v)] = 1;
    for (const char* v = "doxXpbB"; *v; v++)
        table.index[u8(*v)] = 2;
    for (const char* v = "cC"; *v; v++)
        table.index[u8(*v)] = 3;
    table.index[u8('s')] = 4;
    table.index[u8('%')] = 5;
    table.used = FMT_BUILTIN_ENTRIES;
}

void add_digit(s32* value, u8 digit) {
    if (*value == FMT_NOT_GIVEN) *value = 0;
    *value = *value < kWidthLimit ? *value * 10 + (digit - '0') : kWidthLimit;
}

} // namespace

void fmt_putc(FmtState* st, char c) {
    if (room(st)) *st->cursor++ = c;
}

void fmt_string(const void* string, FmtState* st) {
    bool wide = st->flags & FMT_WIDE;
    if (!string) string = "<null>", wide = false;
    s32 limit = st->precision >= 0 ? st->precision : 0x7FFFFFFF;
    s32 len = 0;
    if (wide) {
        for (const u16* s = static_cast<const u16*>(string); len < limit && s[len]; len++) {
        }
    } else {
        for (const char* s = static_cast<const char*>(string); len < limit && s[len]; len++) {
        }
    }
    write_field(st, string, len, wide);
}

int fmt_install_verb(u32 verb, FmtVerbFn fn) {
    ensure_table();
    if (verb >= FMT_VERBS || table.used >= FMT_ENTRIES || !fn) return -1;
    table.fn[table.used] = fn;
    table.index[verb] = u8(table.used);
    table.used++;
    return 0;
}

int kvsnprintf(char* buf, int size, const char* format, va_list ap) {
    if (!buf || size <= 0) return 0;
    ensure_table();
    FmtState st = {buf, buf + size - 1, FMT_NOT_GIVEN, FMT_NOT_GIVEN, 0, 0};
    va_list args;
    va_copy(args, ap);
    const u8* f = reinterpret_cast<const u8*>(format ? format : "");
    while (*f && room(&st)) {
        if (*f != '%') {
            *st.cursor++ = char(*f++);
            continue;
        }
        f++;
        st.width = st.precision = FMT_NOT_GIVEN;
        st.flags = 0;
        bool in_precision = false;
        while (u8 c = *f) {
            f++;
            if (c == '.') {
                if (st.width == FMT_NOT_GIVEN) st.width = 0;
                st.precision = 0;
                in_precision = true;
            } else if (c == '0' && !in_precision && st.width == FMT_NOT_GIVEN) {
                st.flags |= FMT_ZERO;
            } else if (c >= '0' && c <= '9') {
                add_digit(in_precision ? &st.precision : &st.width, c);
            } else if (c == '*') {
                s32 v = va_arg(args, s32);
                if (in_precision) {
                    st.precision = v < 0 ? FMT_NOT_GIVEN : v;
                } else if (v < 0) {
                    st.flags |= FMT_LEFT;
                    st.width = v < -kWidthLimit ? kWidthLimit : -v;
                } else {
                    st.width = v;
                }
            } else {
                st.verb = c;
                u32 entry = table.index[c];
                int r = table.fn[entry](&args, &st, entry, &table);
                if (r >= 0) break;
                st.flags |= 0u - u32(r);
            }
        }
    }
    va_end(args);
    *st.cursor = 0;
    return int(st.cursor - buf);
}

int ksnprintf(char* buf, int size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(buf, size, format, ap);
    va_end(ap);
    return n;
}
