// Line breaking by the pair-table method: the pair table of the 21 classes, the search over a
// range and the incremental state text layout feeds.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_text.h"

namespace {

enum : int32_t { kPairClasses = 21 };

// One row per class before, one column per class after, in the order
// OP CL QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2 ZW CM WJ.
// '_' direct break, '%' indirect (only across spaces), '#' combining indirect, anything else
// (here '^', and '@' for a mark after an opening punctuation) prohibited.
const char kPairTable[kPairClasses][kPairClasses + 1] = {
    "^^^^^^^^^^^^^^^^^^^@^", // OP
    "_^%%^^^^_%____%%__^#^", // CL
    "^^%%%^^^%%%%%%%%%%^#^", // QU
    "%^%%%^^^%%%%%%%%%%^#^", // GL
    "_^%%%^^^______%%__^#^", // NS
    "_^%%%^^^______%%__^#^", // EX
    "_^%%%^^^__%___%%__^#^", // SY
    "_^%%%^^^__%___%%__^#^", // IS
    "%^%%%^^^__%%%_%%__^#^", // PR
    "_^%%%^^^______%%__^#^", // PO
    "_^%%%^^^_%%%_%%%__^#^", // NU
    "_^%%%^^^__%%_%%%__^#^", // AL
    "_^%%%^^^_%___%%%__^#^", // ID
    "_^%%%^^^_____%%%__^#^", // IN
    "_^%%%^^^__%___%%__^#^", // HY
    "_^%%%^^^______%%__^#^", // BA
    "%^%%%^^^%%%%%%%%%%^#^", // BB
    "_^%%%^^^______%%_^^#^", // B2
    "__________________^__", // ZW
    "_^%%%^^^__%%_%%%__^#^", // CM
    "%^%%%^^^%%%%%%%%%%^#^", // WJ
};

// Classes without a row take the treatment of AL (alphabetic), as unlisted code points do.
int32_t resolved_class(NqUnichar cp) {
    int32_t c = NqUnicharLineBreakClass(cp);
    return c > kNqLineBreakSP ? kNqLineBreakAL : c;
}

bool is_mandatory(int32_t c) {
    return c == kNqLineBreakBK || c == kNqLineBreakLF || c == kNqLineBreakNL;
}

NqUnichar read_utf8(const void* text, int32_t* cursor, int32_t end) {
    const char* p = static_cast<const char*>(text) + *cursor;
    NqUnichar cp = kNqReplacementChar;
    int32_t n = NqUTF8DecodeBounded(p, static_cast<const char*>(text) + end, &cp);
    if (n <= 0) {
        // A sequence cut by the end of the range stands for one replacement character.
        *cursor = end;
        return kNqReplacementChar;
    }
    *cursor += n;
    return cp;
}

NqUnichar read_utf16(const void* text, int32_t* cursor, int32_t end) {
    const uint16_t* p = static_cast<const uint16_t*>(text) + *cursor;
    NqUnichar cp = p[0];
    int32_t n = 1;
    if (NqUTF16SurrogateKind(p[0]) != 0) {
        n = *cursor + 1 < end ? NqUTF16ToUnichar(p, &cp) : 0;
        if (n == 0) { // a lone or reversed surrogate is one replacement character
            n = 1;
            cp = kNqReplacementChar;
        }
    }
    *cursor += n;
    return cp;
}

} // namespace

int32_t NqLineBreakPairAction(int32_t before, int32_t after) {
    if (before < 0 || before >= kPairClasses || after < 0 || after >= kPairClasses)
        return kNqLineBreakProhibited;
    switch (kPairTable[before][after]) {
    case '_':
    case ' ':
        return kNqLineBreakDirect;
    case '%':
        return kNqLineBreakIndirect;
    case '#':
        return kNqLineBreakCombiningIndirect;
    default:
        return kNqLineBreakProhibited;
    }
}

int32_t NqLineBreakFind(const void* text, int32_t start, int32_t end, int32_t mode,
                        NqLineBreakReader reader) {
    NQ_ASSERT(start <= end);
    if (start >= end) return end;
    int32_t pos = start;
    int32_t last = resolved_class(reader(text, &pos, end)); // class of the character before pos
    int32_t before = last; // class before, skipping a run of spaces
    bool spaces = false;
    int32_t last_space = -1; // the position before the last space of the run
    int32_t result = end;
    while (pos < end) {
        int32_t at = pos;
        int32_t after = resolved_class(reader(text, &pos, end));
        if (is_mandatory(last)) return at;
        if (last == kNqLineBreakCR && after != kNqLineBreakLF) return at;
        if (mode == 1) {
            if (after == kNqLineBreakSP) {
                spaces = true;
                last_space = at;
                last = after;
                continue;
            }
            switch (NqLineBreakPairAction(before, after)) {
            case kNqLineBreakDirect:
                result = at;
                break;
            case kNqLineBreakIndirect:
                if (spaces) result = at;
                break;
            case kNqLineBreakCombiningIndirect:
                if (spaces && last_space > start) result = last_space;
                break;
            default:
                break;
            }
            spaces = false;
            before = after;
        } else {
            before = after;
        }
        last = after;
    }
    // A mandatory break as the last character breaks at the end, which is the result anyway.
    return result;
}

int32_t NqUTF8LineBreakFind(const char* text, int32_t start, int32_t end, int32_t mode) {
    return NqLineBreakFind(text, start, end, mode, read_utf8);
}

int32_t NqUTF16LineBreakFind(const uint16_t* text, int32_t start, int32_t end, int32_t mode) {
    return NqLineBreakFind(text, start, end, mode, read_utf16);
}

void NqLineBreakState::init() {
    fKind = 0;
    fDistance = 0;
    fLastClass = kNqLineBreakDefault;
    fClassBefore = kNqLineBreakDefault;
    fSpaces = false;
}

int32_t NqLineBreakState::feed(NqUnichar cp) {
    if (fLastClass != kNqLineBreakSP) {
        fSpaces = false;
        fClassBefore = fLastClass;
    }
    int32_t c = resolved_class(cp);
    fLastClass = c;
    if (fClassBefore == kNqLineBreakCR) {
        fKind = 2;
        fDistance = c == kNqLineBreakLF ? (fSpaces ? 1 : 0) : 1;
        return 2;
    }
    if (c == kNqLineBreakCR) {
        fDistance++;
        return 0;
    }
    if (is_mandatory(c)) {
        fDistance = 0;
        fKind = 2;
        return 2;
    }
    if (c == kNqLineBreakSP) {
        fDistance++;
        fSpaces = true;
        return 0;
    }
    switch (NqLineBreakPairAction(fClassBefore, c)) {
    case kNqLineBreakDirect:
        fDistance = 1;
        fKind = 1;
        return 1;
    case kNqLineBreakIndirect:
        if (fSpaces) {
            fDistance = 1;
            fKind = 1;
            return 1;
        }
        break;
    case kNqLineBreakCombiningIndirect:
        if (fSpaces) {
            fDistance = 2;
            fKind = 1;
            return 1;
        }
        break;
    default:
        break;
    }
    fDistance++;
    return 0;
}

int32_t NqLineBreakState::result() const {
    return fKind != 0 ? fDistance : 0;
}
