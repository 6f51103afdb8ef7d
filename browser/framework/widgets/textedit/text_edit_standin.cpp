// The least autofill store until the configuration store keeps it (see NqAutofill.h).
#include <cstring>
#include <span>

#include "browser/framework/widgets/textedit/NqAutofill.h"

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
