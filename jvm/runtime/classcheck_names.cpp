// The class-file checker's modified UTF-8, names, field and method signatures and modifiers.
#include <cstring>

#include "jvm/runtime/classcheck_internal.h"
#include "jvm/runtime/javaid.h"

namespace classcheck {

bool continuation(u8 b) {
    return (b & 0xC0) == 0x80;
}

// One character of [*cursor, end); a missing or malformed continuation gives 0x80.
u16 next_char(const u8** cursor, const u8* end) {
    const u8* p = *cursor;
    u8 b = p[0];
    switch (b >> 4) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
        *cursor = p + 1;
        return b;
    case 0xC:
    case 0xD:
        if (p + 1 < end && continuation(p[1])) {
            *cursor = p + 2;
            return u16(((b & 0x1F) << 6) | (p[1] & 0x3F));
        }
        *cursor = p + 1;
        return 0x80;
    case 0xE:
        if (!(p + 1 < end && continuation(p[1]))) {
            *cursor = p + 1;
            return 0x80;
        }
        if (!(p + 2 < end && continuation(p[2]))) {
            *cursor = p + 2;
            return 0x80;
        }
        *cursor = p + 3;
        return u16(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    default:
        *cursor = p + 1;
        return 0x80;
    }
}

bool ascii_letter(u8 b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
bool ascii_digit(u8 b) {
    return b >= '0' && b <= '9';
}

// Walks one field name (with '/' between parts when slash_allowed); answers the position of
// the first character that ends it, the end, or null for an empty or malformed start.
const u8* cf_skipOverFieldName(const u8* start, bool slash_allowed, u32 length) {
    const u8* end = start + length;
    const u8* p = start;
    bool have_previous = false;
    u16 previous = 0;
    while (p < end) {
        const u8* here = p;
        bool first = !have_previous;
        u16 ch;
        bool accepted;
        if (*p < 0x80) {
            ch = *p++;
            accepted = ascii_letter(u8(ch)) || (ascii_digit(u8(ch)) && !first);
        } else {
            ch = next_char(&p, end);
            accepted = javaid_is_start(ch) || (javaid_is_part(ch) && !first);
        }
        if (!accepted) {
            if (ch == '/' && slash_allowed) {
                if (first || previous == '/') return nullptr;
            } else if (ch != '$' && ch != '_') {
                return first ? nullptr : here;
            }
        }
        previous = ch;
        have_previous = true;
    }
    return length == 0 ? nullptr : end;
}

// Walks one field descriptor; answers the position after it or null.
const u8* cf_skipOverFieldSignature(const u8* start, bool void_allowed, u32 length) {
    const u8* p = start;
    const u8* end = start + length;
    u32 dimensions = 0;
    while (p < end) {
        switch (*p) {
        case 'B':
        case 'C':
        case 'D':
        case 'F':
        case 'I':
        case 'J':
        case 'S':
        case 'Z':
            return p + 1;
        case 'V':
            return void_allowed ? p + 1 : nullptr;
        case 'L': {
            const u8* q = cf_skipOverFieldName(p + 1, true, u32(end - (p + 1)));
            if (q && q > p + 1 && q < end && *q == ';') return q + 1;
            return nullptr;
        }
        case '[':
            if (++dimensions >= 256) return nullptr;
            void_allowed = false;
            p++;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

bool one_field_descriptor(Name n, bool void_allowed) {
    return cf_skipOverFieldSignature(n.bytes, void_allowed, n.length) == n.bytes + n.length;
}

void cf_checkName(Checker* c, Name n, NameKind kind) {
    if (c->skip_checks || c->relaxed) return;
    bool legal;
    if (n.length == 0) {
        legal = false;
    } else if (n.bytes[0] == '<') {
        legal = (kind == kMethodName && (name_is(n, "<init>") || name_is(n, "<clinit>"))) ||
                (kind == kMethodRefName && name_is(n, "<init>"));
    } else if (kind == kClassName && n.bytes[0] == '[') {
        legal = one_field_descriptor(n, false);
    } else {
        legal = cf_skipOverFieldName(n.bytes, kind == kClassName, n.length) == n.bytes + n.length;
    }
    if (legal) return;
    static const char* const kind_words[] = {"Class", "Field", "Method", "Method", "Variable"};
    char quoted[256];
    quote(n, quoted, 255);
    cf_raiseFormatError(c, "Illegal %s name \"%s\"", kind_words[kind], quoted);
}

void cf_checkFieldSignature(Checker* c, Name name, Name descriptor) {
    if (c->skip_checks || one_field_descriptor(descriptor, false)) return;
    char n[100], d[100];
    quote(name, n, 99);
    quote(descriptor, d, 99);
    cf_raiseFormatError(c, "Field \"%s\" has illegal signature \"%s\"", n, d);
}

// Answers the argument words of a method descriptor (0 under skip-checks).
u32 cf_checkMethodSignature(Checker* c, Name name, Name descriptor) {
    if (c->skip_checks) return 0;
    const u8* p = descriptor.bytes;
    const u8* end = p + descriptor.length;
    u32 words = 0;
    bool legal = false;
    if (p < end && *p == '(') {
        p++;
        while (p && p < end && *p != ')') {
            const u8* q = cf_skipOverFieldSignature(p, false, u32(end - p));
            words += (q && (*p == 'J' || *p == 'D')) ? 2 : 1;
            p = q;
        }
        if (p && p < end) {
            p++; // ')'
            if (name.length > 0 && name.bytes[0] == '<')
                legal = end - p == 1 && *p == 'V';
            else
                legal = cf_skipOverFieldSignature(p, true, u32(end - p)) == end;
        }
    }
    if (legal) return words;
    char n[100], d[100];
    quote(name, n, 99);
    quote(descriptor, d, 99);
    cf_raiseFormatError(c, "Method \"%s\" has illegal signature \"%s\"", n, d);
}

void cf_checkClassModifiers(Checker* c, u32 flags) {
    if (c->skip_checks) return;
    bool legal;
    if (flags & kInterface) {
        bool strict_mode = (process_flags() & 0x60) == 0x20;
        legal = !(flags & kFinal) && (!strict_mode || (flags & kAbstract));
    } else {
        legal = (flags & (kFinal | kAbstract)) != (kFinal | kAbstract);
    }
    if (!legal) cf_raiseFormatError(c, "Illegal class modifiers: 0x%X", flags);
}

u32 access_count(u32 flags) {
    return ((flags & kPublic) != 0) + ((flags & kPrivate) != 0) + ((flags & kProtected) != 0);
}

void cf_checkFieldModifiers(Checker* c, u32 flags) {
    if (c->skip_checks) return;
    bool legal;
    if (c->interface_class) {
        legal = (flags & (kPublic | kStatic | kFinal)) == (kPublic | kStatic | kFinal) &&
                !(flags & (kPrivate | kProtected | kVolatile | kTransient));
    } else {
        legal = access_count(flags) <= 1 && (flags & (kFinal | kVolatile)) != (kFinal | kVolatile);
    }
    if (!legal) cf_raiseFormatError(c, "Illegal field modifiers: 0x%X", flags);
}

void cf_checkMethodModifiers(Checker* c, u32 flags, Name name) {
    if (c->skip_checks) return;
    bool legal = access_count(flags) <= 1;
    if ((flags & kAbstract) &&
        (flags & (kFinal | kNative | kPrivate | kStatic | kStrict | kSynchronized)))
        legal = false;
    if (c->interface_class) {
        if ((flags & (kAbstract | kPublic)) != (kAbstract | kPublic)) legal = false;
    } else if (name_is(name, "<init>")) {
        if (flags & ~u32(kPublic | kPrivate | kProtected | kStrict)) legal = false;
    }
    if (!legal) cf_raiseFormatError(c, "Illegal method modifiers: 0x%X", flags);
}

} // namespace classcheck
