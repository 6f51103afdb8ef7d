// The least text engine, format masks and autofill store until they land (see hsGTextEdit.h).
#include <cstring>
#include <span>

#include "browser/framework/text/nq_text.h"
#include "browser/framework/widgets/textedit/hsGTextEdit.h"

// --- the text engine ---------------------------------------------------------------------------

namespace {
bool word_unit(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
} // namespace

hsGTextEdit::hsGTextEdit() {}

hsGTextEdit::~hsGTextEdit() {
    delete[] fUnits;
}

void hsGTextEdit::clamp(int32_t* offset, int32_t* length) const {
    int32_t o = *offset & ~1, n = *length < 0 ? this->length() : *length & ~1;
    if (o < 0) o = 0;
    if (o > this->length()) o = this->length();
    if (n > this->length() - o) n = this->length() - o;
    if (n < 0) n = 0;
    *offset = o;
    *length = n;
}

int32_t hsGTextEdit::copyUTF16(int32_t offset, int32_t length, uint16_t* out) const {
    clamp(&offset, &length);
    if (out) memcpy(out, fUnits + offset / 2, size_t(length));
    return length / 2;
}

int32_t hsGTextEdit::copyUTF8(int32_t offset, int32_t length, char* out) const {
    clamp(&offset, &length);
    int32_t bytes = 0;
    for (int32_t i = offset / 2; i < (offset + length) / 2; i++) {
        NqUnichar cp = fUnits[i];
        if (NqUTF16SurrogateKind(fUnits[i]) == 1 && i + 1 < (offset + length) / 2 &&
            NqUTF16SurrogateKind(fUnits[i + 1]) == 2) {
            NqUTF16ToUnichar(fUnits + i, &cp);
            i++;
        } else if (NqUTF16SurrogateKind(fUnits[i]) != 0) {
            cp = 0xFFFD; // a lone half of a pair is no character
        }
        char buffer[4];
        int32_t n = NqUnicharToUTF8(cp, buffer);
        if (out) memcpy(out + bytes, buffer, size_t(n));
        bytes += n;
    }
    return bytes;
}

int32_t hsGTextEdit::deleteBytes(int32_t offset, int32_t length) {
    clamp(&offset, &length);
    if (length == 0) return 0;
    int32_t at = offset / 2, n = length / 2;
    memmove(fUnits + at, fUnits + at + n, size_t(fCount - at - n) * 2);
    fCount -= n;
    if (fSelOffset > offset)
        fSelOffset = fSelOffset >= offset + length ? fSelOffset - length : offset;
    int32_t dummy = fSelLength;
    clamp(&fSelOffset, &dummy);
    fSelLength = dummy;
    return length;
}

bool hsGTextEdit::insertUTF16(int32_t offset, const uint16_t* units, int32_t count) {
    if (count <= 0) return true;
    int32_t zero = 0;
    clamp(&offset, &zero);
    if (fCount + count > fCapacity) {
        int32_t capacity = (fCount + count) * 2 + 16;
        uint16_t* grown = new uint16_t[size_t(capacity)];
        if (fCount) memcpy(grown, fUnits, size_t(fCount) * 2);
        delete[] fUnits;
        fUnits = grown;
        fCapacity = capacity;
    }
    int32_t at = offset / 2;
    memmove(fUnits + at + count, fUnits + at, size_t(fCount - at) * 2);
    memcpy(fUnits + at, units, size_t(count) * 2);
    fCount += count;
    return true;
}

void hsGTextEdit::getSelection(int32_t* offset, int32_t* length) const {
    *offset = fSelOffset;
    *length = fSelLength;
}

void hsGTextEdit::setSelection(int32_t offset, int32_t length) {
    clamp(&offset, &length);
    fSelOffset = offset;
    fSelLength = length;
    fGoalColumn = -1;
}

int32_t hsGTextEdit::lineCount() const {
    int32_t lines = 1;
    for (int32_t i = 0; i < fCount; i++)
        if (fUnits[i] == '\n') lines++;
    return lines;
}

int32_t hsGTextEdit::lineOf(int32_t offset) const {
    int32_t line = 0;
    for (int32_t i = 0; i < offset / 2 && i < fCount; i++)
        if (fUnits[i] == '\n') line++;
    return line;
}

int32_t hsGTextEdit::lineOffset(int32_t line, int32_t which) const {
    int32_t start = 0, current = 0;
    for (int32_t i = 0; i < fCount && current < line; i++)
        if (fUnits[i] == '\n') current++, start = i + 1;
    if (which == 1) return start * 2;
    int32_t end = start;
    while (end < fCount && fUnits[end] != '\n')
        end++;
    return end * 2;
}

void hsGTextEdit::cursorToLine(int32_t line) {
    int32_t column =
        fGoalColumn >= 0 ? fGoalColumn : fSelOffset - lineOffset(lineOf(fSelOffset), 1);
    int32_t start = lineOffset(line, 1), end = lineOffset(line, 2);
    int32_t at = start + column > end ? end : start + column;
    fSelOffset = at;
    fSelLength = 0;
    fGoalColumn = column;
}

bool hsGTextEdit::wordBounds(int32_t offset, int32_t* start, int32_t* end) const {
    int32_t s = offset / 2, e = offset / 2;
    if (s < 0 || s > fCount) return false;
    while (s > 0 && word_unit(fUnits[s - 1]))
        s--;
    while (e < fCount && word_unit(fUnits[e]))
        e++;
    *start = s * 2;
    *end = e * 2;
    return s != e;
}

bool hsGTextEdit::command(int32_t command) {
    if (command == kDeleteBack) {
        if (fSelLength) return deleteBytes(fSelOffset, fSelLength) > 0;
        if (fSelOffset == 0) return false;
        int32_t n = 2;
        if (fSelOffset >= 4 && NqUTF16SurrogateKind(fUnits[fSelOffset / 2 - 1]) == 2 &&
            NqUTF16SurrogateKind(fUnits[fSelOffset / 2 - 2]) == 1)
            n = 4;
        return deleteBytes(fSelOffset - n, n) > 0;
    }
    if (command != kLineUp && command != kLineDown) return false;
    int32_t line = lineOf(fSelOffset) + (command == kLineUp ? -1 : 1);
    if (line < 0 || line >= lineCount()) return false;
    int32_t goal = fGoalColumn;
    fGoalColumn = goal;
    cursorToLine(line);
    return true;
}

// --- format masks ------------------------------------------------------------------------------

NqTextEditFormatter::NqTextEditFormatter(int32_t format, const char* formatString, uint32_t flags)
    : fFormat(format), fString(formatString ? formatString : ""), fFlags(flags) {}
void NqTextEditFormatter::attached(NqTextEditView*) {}
void NqTextEditFormatter::detached(NqTextEditView*) {}
bool NqTextEditFormatter::validate(const char*, int32_t, bool) {
    return true;
}
bool NqTextEditFormatter::insert(int32_t, const char*, int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::overwrite(int32_t, const char*, int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::remove(int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::backspace(bool*) {
    return false;
}
bool NqTextEditFormatter::cursorStep(int32_t, int32_t, int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::caseQuery(int32_t, uint32_t*, bool*) {
    return false;
}
bool NqTextEditFormatter::maxLength(int32_t*) const {
    return false;
}

// --- autofill ----------------------------------------------------------------------------------

namespace {
constexpr int32_t kAutofillSlots = 32;
struct Remembered {
    NqString field, group, text;
    bool used;
};
// Made on first use, not by the start-up code: nothing of the store depends on the order in
// which file-scope objects are set up.
Remembered* remembered() {
    static Remembered slots[kAutofillSlots];
    return slots;
}
uint32_t g_stamp[kAutofillSlots];
uint32_t g_clock;
} // namespace

NqAutofillStore::NqAutofillStore(const char* fieldName, const char* groupName, int32_t maxEntries)
    : fField(fieldName ? fieldName : ""), fGroup(groupName ? groupName : "te_gen"),
      fMax(maxEntries) {}

void NqAutofillStore::add(const char* text) {
    if (!text || !*text) return;
    int32_t free = -1, oldest = -1, mine = 0;
    for (int32_t i = 0; i < kAutofillSlots; i++) {
        Remembered& r = remembered()[i];
        if (!r.used) {
            if (free < 0) free = i;
            continue;
        }
        if (strcmp(r.field.text(), fField.text()) || strcmp(r.group.text(), fGroup.text()))
            continue;
        if (!strcmp(r.text.text(), text)) {
            g_stamp[i] = ++g_clock;
            return;
        }
        mine++;
        if (oldest < 0 || g_stamp[i] < g_stamp[oldest]) oldest = i;
    }
    int32_t slot = mine >= fMax && oldest >= 0 ? oldest : free;
    if (slot < 0) return;
    remembered()[slot] = {fField, fGroup, NqString(text), true};
    g_stamp[slot] = ++g_clock;
}

int32_t NqAutofillStore::count() const {
    int32_t n = 0;
    for (const Remembered& r : std::span(remembered(), kAutofillSlots))
        if (r.used && !strcmp(r.field.text(), fField.text()) &&
            !strcmp(r.group.text(), fGroup.text()))
            n++;
    return n;
}

const char* NqAutofillStore::at(int32_t index) const {
    // Newest first: pick by descending stamp.
    uint32_t below = 0xFFFFFFFF;
    for (int32_t k = 0; k <= index; k++) {
        int32_t best = -1;
        for (int32_t i = 0; i < kAutofillSlots; i++) {
            const Remembered& r = remembered()[i];
            if (!r.used || strcmp(r.field.text(), fField.text()) ||
                strcmp(r.group.text(), fGroup.text()))
                continue;
            if (g_stamp[i] < below && (best < 0 || g_stamp[i] > g_stamp[best])) best = i;
        }
        if (best < 0) return nullptr;
        if (k == index) return remembered()[best].text.text();
        below = g_stamp[best];
    }
    return nullptr;
}

void NqAutofillStore::Forget(const char* groupName) {
    for (Remembered& r : std::span(remembered(), kAutofillSlots))
        if (r.used && groupName && !strcmp(r.group.text(), groupName)) r = Remembered{};
}

void NqAutofillStore::ForgetAll() {
    for (Remembered& r : std::span(remembered(), kAutofillSlots))
        r = Remembered{};
}

NqAutofillPredictor::NqAutofillPredictor(NqAutofillStore* store) : fStore(store) {
    if (fStore) fStore->AddRef();
}

NqAutofillPredictor::~NqAutofillPredictor() {
    if (fStore) fStore->Release();
}

int32_t NqAutofillPredictor::matches(const char* text, NqString* out, int32_t max) {
    if (!fStore || !text || !*text) return 0;
    int32_t n = 0;
    size_t length = strlen(text);
    for (int32_t i = 0; n < max; i++) {
        const char* t = fStore->at(i);
        if (!t) break;
        if (strlen(t) > length && !strncmp(t, text, length)) out[n++] = NqString(t);
    }
    return n;
}

void NqAutofillPredictor::completion(const char*, NqString* out) {
    *out = NqString("");
}
