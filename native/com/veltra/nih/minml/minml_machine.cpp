#include "native/com/veltra/nih/minml/minml_machine.h"

#include <cstdio>

#include "native/java/lang/chartables.h"

namespace {

// Character classes.
enum : u8 {
    kLt, kGt, kSlash, kAmp, kQuery, kEquals, kApos, kQuote, kBang, kOpen, kClose, kDash, kSpace,
    kEnd, kOther, kIllegal = 0xFF
};

u8 class_of(s32 c) {
    if (c == kMinmlEnd) return kEnd;
    if (c > 93) return kOther;
    switch (c) {
    case '<': return kLt;
    case '>': return kGt;
    case '/': return kSlash;
    case '&': return kAmp;
    case '?': return kQuery;
    case '=': return kEquals;
    case '\'': return kApos;
    case '"': return kQuote;
    case '!': return kBang;
    case '[': return kOpen;
    case ']': return kClose;
    case '-': return kDash;
    case '\t': case '\n': case '\r': case ' ': return kSpace;
    default: break;
    }
    return c < 32 ? kIllegal : kOther;
}

// An entry: the next state in the low byte, the action in the high byte (kNone: none; errors are
// kError + n).
constexpr u16 kNone = 0xFF;
constexpr u16 kError = 100;
constexpr u16 S(u16 state) { return u16(kNone << 8 | state); }
constexpr u16 A(u16 state, u16 action) { return u16(action << 8 | state); }
constexpr u16 E(u16 n) { return u16((kError + n) << 8); }

constexpr u16 kTable[22][15] = {
    /* 0 */ {S(13), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(1), S(0), A(0, 16), E(1)},
    /* 1 */ {E(2), A(16, 0), A(11, 0), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), A(1, 20), A(2, 0), E(3), A(1, 20)},
    /* 2 */ {E(2), A(16, 1), A(11, 1), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), S(2), E(3), A(4, 20)},
    /* 3 */ {E(2), A(16, 1), A(11, 1), E(2), E(4), E(4), E(4), E(4), E(4), E(4), E(4), E(4), S(3), E(3), A(4, 20)},
    /* 4 */ {E(4), E(4), E(4), E(4), E(4), A(6, 6), E(4), E(4), E(4), E(4), E(4), A(4, 20), S(5), E(3), A(4, 20)},
    /* 5 */ {E(4), E(4), E(4), E(4), E(4), A(6, 6), E(4), E(4), E(4), E(4), E(4), E(4), S(5), E(3), E(4)},
    /* 6 */ {E(5), E(5), E(5), E(5), E(5), E(5), S(7), S(8), E(5), E(5), E(5), E(5), S(6), E(3), E(5)},
    /* 7 */ {A(7, 20), A(7, 20), A(7, 20), A(7, 14), A(7, 20), A(7, 20), A(3, 7), A(7, 20), A(7, 20), A(7, 20), A(7, 20), A(7, 20), A(7, 20), E(3), A(7, 20)},
    /* 8 */ {A(8, 20), A(8, 20), A(8, 20), A(8, 14), A(8, 20), A(8, 20), A(8, 20), A(3, 7), A(8, 20), A(8, 20), A(8, 20), A(8, 20), A(8, 20), E(3), A(8, 20)},
    /* 9 */ {E(2), A(16, 2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), A(9, 20), S(9), E(3), A(9, 20)},
    /* 10 */ {E(6), E(6), A(9, 4), E(6), E(6), E(6), E(6), E(6), S(18), E(6), E(6), E(6), E(6), E(3), A(1, 5)},
    /* 11 */ {E(2), A(16, 18), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(2), E(3), E(2)},
    /* 12 */ {E(2), E(7), A(9, 18), E(2), A(14, 18), E(2), E(2), E(2), A(18, 18), E(2), E(2), E(2), E(2), E(3), A(1, 19)},
    /* 13 */ {E(2), E(7), A(9, 18), E(2), A(14, 18), E(2), E(2), E(2), A(18, 18), E(2), E(2), E(2), E(2), E(3), A(1, 19)},
    /* 14 */ {S(14), S(14), S(14), S(14), S(15), S(14), S(14), S(14), S(14), S(14), S(14), S(14), S(14), E(3), S(14)},
    /* 15 */ {S(14), S(0), S(14), S(14), S(15), S(14), S(14), S(14), S(14), S(14), S(14), S(14), S(14), E(3), S(14)},
    /* 16 */ {A(12, 3), A(17, 15), A(17, 15), A(17, 14), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(16, 20), E(3), A(17, 15)},
    /* 17 */ {S(10), A(17, 15), A(17, 15), A(17, 14), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), A(17, 15), E(3), A(17, 15)},
    /* 18 */ {E(8), E(8), E(8), E(8), E(8), E(8), E(8), E(8), E(8), A(19, 12), E(8), A(20, 8), E(8), E(3), S(21)},
    /* 19 */ {A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(19, 15), A(17, 13), A(19, 15), A(19, 15), E(3), A(19, 15)},
    /* 20 */ {S(20), S(20), S(20), S(20), S(20), S(20), S(20), S(20), S(20), S(20), S(20), A(0, 9), S(20), E(3), S(20)},
    /* 21 */ {A(21, 10), A(0, 11), S(21), S(21), S(21), S(21), S(21), S(21), S(21), S(21), S(21), S(21), S(21), E(3), S(21)},
};

const char* const kErrors[9] = {
    "",
    "expected Element",
    "unexpected charactdr in tag",
    "unexpected end of file found",
    "attribute namenot followed by=",
    "invalid attribute value",
    "expecting end tag",
    "empty tag",
    "unexpected charactdr after <!",
};

// The entity names after '&' in one string, with the position to try when a character differs.
constexpr char kEntities[] = "#amp;&pos;'quot;\"gt;>lt;<";
static_assert(sizeof kEntities - 1 == 25);
s32 alternative(u32 position) {
    switch (position) {
    case 0: return 1;
    case 1: return 11;
    case 2: return 6;
    case 11: return 17;
    case 17: return 21;
    default: return -1;
    }
}

s32 digit_value(s32 c, s32 base) {
    return c < 0 ? -1 : char_digit(u16(c), base);
}

class Machine {
  public:
    explicit Machine(MinmlDocument* doc) : doc_(doc) {}
    void run();

  private:
    // The next character with line ends made line feeds and counted.
    s32 next();
    bool fail(const char* message) {
        doc_->position(line_, column_);
        return doc_->fatal(message, line_, column_);
    }
    // The reference after '&' (written: in character data, not an attribute value): false when
    // the parse must stop.
    bool reference(bool written);
    s32 numeric(s32 c, u32* value);

    MinmlDocument* doc_;
    s32 line_ = 1, column_ = 0;
    bool after_cr_ = false;
};

s32 Machine::next() {
    for (;;) {
        s32 c = doc_->read();
        if (c == kMinmlFail || c == kMinmlEnd) return c;
        if (c == '\n' && after_cr_) {
            after_cr_ = false;
            continue;
        }
        after_cr_ = c == '\r';
        if (c == '\r') c = '\n';
        if (c == '\n') {
            line_++;
            column_ = 0;
        }
        column_++;
        doc_->position(line_, column_);
        return c;
    }
}

// Reads the digits of a numeric reference after '#' (c the first character after it); answers
// the character that ended them. A value past 0xFFFF marks the reference invalid.
s32 Machine::numeric(s32 c, u32* value) {
    s32 base = 10;
    if (c == 'x') {
        base = 16;
        c = next();
    }
    *value = 0x10000;
    s32 d = digit_value(c, base);
    if (d < 0) return c;
    u32 v = 0;
    while (d >= 0) {
        v = v * u32(base) + u32(d);
        if (v > 0xFFFF) v = 0x10000; // stays invalid however many digits follow
        c = next();
        if (c < 0) break;
        d = digit_value(c, base);
    }
    *value = v;
    return c;
}

bool Machine::reference(bool written) {
    u32 at = 0;
    for (;;) {
        s32 c = next();
        if (c == kMinmlFail) return false;
        while (c != u8(kEntities[at])) {
            s32 other = alternative(at);
            if (other < 0) return fail("invalid Character Entity");
            at = u32(other);
        }
        if (kEntities[at] == '#') {
            u32 value;
            c = numeric(next(), &value);
            if (c == kMinmlFail) return false;
            if (c != ';' || value > 0xFFFF) return fail("invalid Character Entity");
            return doc_->save(u16(value), written);
        }
        if (kEntities[at] == ';') return doc_->save(u8(kEntities[at + 1]), written);
        at++;
    }
}

void Machine::run() {
    u32 state = 0;
    s32 depth = -1;        // D: counts elements once character data met a start tag
    s32 nesting = 0;       // K: nesting of '<' inside a declaration
    s32 open = 0;          // elements open: markup in content goes back to content, not prolog
    for (;;) {
        s32 c = next();
        if (c == kMinmlFail) return;
        u8 cls = class_of(c);
        if (cls == kIllegal) {
            char text[96];
            snprintf(text, sizeof text, "%s %d", "Document contains illegal control character with value ", c);
            fail(text);
            return;
        }
        u16 entry = kTable[state][cls];
        u32 old = state;
        u32 action = entry >> 8;
        state = entry & 0xFF;
        if (action != kNone && action >= kError) {
            fail(kErrors[action - kError]);
            return;
        }
        // A comment, instruction or declaration that ends inside an element goes back to the
        // element's character data (where any text before it still waits), not to the prolog.
        if (state == 0 && open > 0 && (old == 15 || old == 20 || old == 21)) state = 17;
        switch (action) {
        case kNone:
            break;
        case 0:
        case 1:
        case 2:
            if (action == 0) {
                if (!doc_->take_name()) return;
                if (c != '>' && c != '/') break;
            }
            if (action <= 1) {
                if (!doc_->start_tag()) return;
                open++;
                if (depth != -1) depth++;
                if (c != '/') break;
            }
            {
                s32 end = doc_->end_tag(u16(c));
                if (end != 0) return;
                open--;
                if (depth != -1) depth--;
            }
            break;
        case 3:
            if (depth != -1 && !doc_->flush()) return;
            break;
        case 4:
            if (!doc_->flush()) return;
            break;
        case 5:
            if (!doc_->flush() || !doc_->save(u16(c), false)) return;
            if (depth == -1) depth = 0;
            break;
        case 6:
            if (!doc_->add_name()) return;
            break;
        case 7:
            if (!doc_->add_value()) return;
            break;
        case 8: {
            s32 d = next();
            if (d == kMinmlFail) return;
            if (d != '-') state = old;
            break;
        }
        case 9: {
            s32 d = next();
            if (d == kMinmlFail) return;
            if (d == '-') {
                while (d == '-') d = next();
                if (d == kMinmlFail) return;
                if (d == '>') break;
            }
            state = old;
            break;
        }
        case 10:
            nesting++;
            break;
        case 11:
            if (nesting != 0) {
                nesting--;
                state = old;
            }
            break;
        case 12:
            for (const char* p = "CDATA["; *p; p++) {
                s32 d = next();
                if (d == kMinmlFail) return;
                if (d != *p) {
                    state = old;
                    break;
                }
            }
            break;
        case 13: {
            s32 d = next();
            if (d == kMinmlFail) return;
            if (d != ']') {
                if (!doc_->save(']', true)) return;
                if (d >= 0 && !doc_->save(u16(d), true)) return;
                state = old;
                break;
            }
            for (;;) {
                d = next();
                if (d == kMinmlFail) return;
                if (d != ']') break;
                if (!doc_->save(']', true)) return;
            }
            if (d == '>') break;
            if (!doc_->save(']', true) || !doc_->save(']', true)) return;
            if (d >= 0 && !doc_->save(u16(d), true)) return;
            state = old;
            break;
        }
        case 14:
            // A reference inside an attribute value is part of the value: saved as character data
            // it would be delivered as text when the buffer is refilled within the value.
            if (!reference(old != 7 && old != 8)) return;
            break;
        case 15:
            if (!doc_->save(u16(c), true)) return;
            break;
        case 16:
            return;
        case 18:
            doc_->clear();
            break;
        case 19:
            doc_->clear();
            if (!doc_->save(u16(c), false)) return;
            break;
        case 20:
            if (!doc_->save(u16(c), false)) return;
            break;
        default:
            return;
        }
    }
}

} // namespace

void minml_parse(MinmlDocument* doc) {
    Machine(doc).run();
}

const char* minml_error_text(u32 n) {
    return n >= 1 && n <= 8 ? kErrors[n] : "";
}
