// The entry histories below "browser:autofill" and their predictor.
#include "browser/framework/widgets/textedit/NqEntryHistory.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr char kRoot[] = "browser:autofill";

NqString leaf_key(const char* key, const char* leaf) {
    NqString k(kRoot);
    k.appendAsciiChar('.');
    k.append(key);
    if (leaf) {
        k.appendAsciiChar('.');
        k.append(leaf);
    }
    return k;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The children of "browser:autofill" by their history keys (without the separator).
template <typename F> void each_history(F f) {
    NqConfigCursor* c = NqConfigOpenCursor(kRoot);
    if (!c) return;
    char name[NqEntryHistory::kMaxKey + 2];
    while (NqConfigCursorNext(c, name, int32_t(sizeof name)) > 0)
        f(name[0] == '.' ? name + 1 : name);
    NqConfigCloseCursor(c);
}

uint32_t stamp_of(const char* key) {
    uint32_t stamp = 0;
    int32_t length = 4;
    // A history whose stamp cannot be read counts as the oldest.
    if (!NqConfigGetBinaryBuf(leaf_key(key, "stamp").text(), &stamp, &length) || length != 4)
        return 0;
    return stamp;
}

} // namespace

NqString NqEntryHistory::MakeKey(const char* fieldName, const char* context) {
    NqString key(context ? context : "te_gen");
    if (fieldName && *fieldName) {
        key.appendAsciiChar('.');
        key.append(fieldName);
    } else {
        key.append("_default");
    }
    if (key.length() > kMaxKey) key.truncate(kMaxKey - 1);
    const char* t = key.text();
    int32_t begin = 0, end = key.length();
    while (begin < end && is_space(t[begin]))
        begin++;
    while (end > begin && is_space(t[end - 1]))
        end--;
    NqString out;
    for (int32_t i = begin; i < end; i++)
        out.appendAsciiChar(t[i] == ':' || t[i] == '.' ? '_' : t[i]);
    return out;
}

NqEntryHistory::NqEntryHistory(const char* fieldName, const char* context, int32_t maximum)
    : fKey(MakeKey(fieldName, context)),
      fMaximum(uint16_t(maximum > 0 && maximum <= 0xFFFF ? maximum : kDefaultMaximum)) {
    Load();
}

void NqEntryHistory::Load() {
    fEntries.clear();
    fValid = 1;
    void* value = nullptr;
    int32_t length = 0;
    if (!fKey.length() || !NqConfigGetBinaryAlloc(leaf_key(fKey.text(), "val").text(), &value, &length))
        return;
    // Outside input: the bag is taken only when it fills the value exactly.
    const uint8_t* cursor = static_cast<const uint8_t*>(value);
    int32_t remaining = length;
    bool ok = length >= 8 && fEntries.readFrom(&cursor, &remaining) &&
              remaining == 0; // nothing behind the entries
    NqFree(value);
    if (!ok) fEntries.clear();
    fValid = ok ? 1 : 0;
}

void NqEntryHistory::Save() {
    uint8_t* cursor = nullptr;
    int32_t remaining = 0;
    int32_t total = fEntries.writeTo(&cursor, &remaining);
    auto* bytes = static_cast<uint8_t*>(NqMalloc(total));
    if (!bytes) return;
    cursor = bytes;
    remaining = total;
    fEntries.writeTo(&cursor, &remaining);
    NqConfigSetBinary(leaf_key(fKey.text(), "val").text(), bytes, total);
    NqFree(bytes);
    uint32_t now = DevGetTimeOfDay();
    NqConfigSetBinary(leaf_key(fKey.text(), "stamp").text(), &now, 4);
}

bool NqEntryHistory::Add(const char* text) {
    if (!text || !fKey.length()) return false;
    if (fEntries.addMostRecent(text, fMaximum) == kNqStringBagRefused) return false;
    fValid = 1;
    Save();
    Prune();
    return true;
}

void NqEntryHistory::Prune() {
    int32_t count = 0;
    each_history([&](const char*) { count++; });
    if (count <= kPruneAbove) return;
    struct History {
        NqString key;
        uint32_t stamp;
    };
    auto* all = new History[size_t(count)];
    int32_t n = 0;
    each_history([&](const char* key) {
        if (n < count) all[n++] = {NqString(key), stamp_of(key)};
    });
    for (int32_t gone = 0; gone < n - kPruneTo; gone++) {
        int32_t oldest = -1;
        for (int32_t i = 0; i < n; i++)
            if (all[i].stamp != 0xFFFFFFFF && (oldest < 0 || all[i].stamp < all[oldest].stamp))
                oldest = i;
        if (oldest < 0) break;
        NqConfigDelete(leaf_key(all[oldest].key.text(), nullptr).text());
        all[oldest].stamp = 0xFFFFFFFF; // chosen once
    }
    delete[] all;
}

void NqEntryHistory::Clear() {
    if (fKey.length()) NqConfigDelete(leaf_key(fKey.text(), nullptr).text());
    fEntries.clear();
    fValid = 1;
}

void NqEntryHistory::DeleteNamed(const char* key) {
    if (key && *key) NqConfigDelete(leaf_key(key, nullptr).text());
}

void NqEntryHistory::DeleteAll() {
    NqConfigDelete(kRoot);
}

void NqEntryHistory::DeleteContext(const char* context) {
    if (!context) return;
    NqString prefix = MakeKey("", context); // "context_default"
    prefix.truncate(prefix.length() - int32_t(strlen("default")));
    int32_t n = prefix.length();
    NqString doomed;
    each_history([&](const char* key) {
        if (!strncmp(key, prefix.text(), size_t(n))) {
            doomed.append(key);
            doomed.appendAsciiChar('\n');
        }
    });
    for (const char* p = doomed.text(); *p;) {
        const char* end = strchr(p, '\n');
        DeleteNamed(NqString(p, int32_t(end - p)).text());
        p = end + 1;
    }
}

// --- the predictor -----------------------------------------------------------------------------

NqAutofillTextPredictor::NqAutofillTextPredictor(NqEntryHistory* history) : fHistory(history) {
    NQ_ASSERT_MSG(history != nullptr, "history");
    if (fHistory) fHistory->AddRef();
}

NqAutofillTextPredictor::~NqAutofillTextPredictor() {
    if (fHistory) fHistory->Release();
}

void NqAutofillTextPredictor::Predict(const char* text, int32_t length, NqStringBag* out) {
    NQ_ASSERT_MSG(text || length == 0, "text || len == 0");
    NQ_ASSERT_MSG(out != nullptr, "bag");
    if (!out) return;
    out->clear();
    if (length <= 0 || !text || !fHistory) return;
    NqStringBag::Iterator it(fHistory->Entries());
    int32_t offset = 0, n = 0;
    while (const char* entry = it.next(&offset, &n))
        if (n >= length && !memcmp(entry, text, size_t(length))) out->add(entry, n, true);
}

void NqAutofillTextPredictor::Complete(NqString* text, int32_t* selection) {
    if (selection) *selection = -1;
    if (text) text->set("");
}
