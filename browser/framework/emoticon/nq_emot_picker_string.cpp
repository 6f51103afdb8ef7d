// Picker strings and picker resources.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqEmotPickerString.h"
#include "browser/framework/resource/nq_resources.h"

namespace {
// "0x" and hex digits at p (n bytes): the value, or false.
bool read_hex(const char* p, int32_t n, uint32_t* value) {
    if (n < 3 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) {
        NqAssertFailed("Invalid picker string in resource file!", __FILE__, __LINE__);
        return false;
    }
    uint32_t v = 0;
    for (int32_t i = 2; i < n; i++) {
        char c = p[i];
        uint32_t d = c >= '0' && c <= '9' ? uint32_t(c - '0')
                     : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                            : 16;
        if (d == 16 || i > 9) {
            NqAssertFailed("Illegal digit entry in hex specifier", __FILE__, __LINE__);
            return false;
        }
        v = v << 4 | d;
    }
    *value = v;
    return true;
}

bool is_range_token(const char* p, int32_t n) {
    return n >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && memchr(p, '-', size_t(n));
}

NqUnicodeImage* parse_token(const char* p, int32_t n, NqEmotMgr* set) {
    if (is_range_token(p, n)) {
        const char* dash = static_cast<const char*>(memchr(p, '-', size_t(n)));
        uint32_t first, last;
        if (!read_hex(p, int32_t(dash - p), &first) ||
            !read_hex(dash + 1, int32_t(p + n - dash - 1), &last))
            return nullptr;
        if (first > last || first < NqUnicodeImage::kFirstPrivate ||
            last > NqUnicodeImage::kLastPrivate) {
            NqAssertFailed("range is not within private range for unicode", __FILE__, __LINE__);
            return nullptr;
        }
        return new NqUnicodeImage(first, last);
    }
    int32_t matched = 0;
    NqEmotEntry* entry = nullptr;
    if (set && set->matchAt(p, n, &matched, &entry) && matched == n) {
        entry->AddRef();
        return entry;
    }
    NqAssertFailed("Unknown Emote entry in picker string", __FILE__, __LINE__);
    return nullptr;
}
} // namespace

bool NqEmotPicker_ParseString(const char* text, int32_t length, NqEmotMgr* set,
                              NqTArray<NqUnicodeImage*>* items) {
    bool any = false;
    for (int32_t at = 0; text && at < length;) {
        const char* blank = static_cast<const char*>(memchr(text + at, ' ', size_t(length - at)));
        int32_t end = blank ? int32_t(blank - text) : length;
        if (end == at) {
            // Two blanks in a row: a token may not begin with a blank.
            NqAssertFailed("Invalid picker string in resource file!", __FILE__, __LINE__);
        } else if (NqUnicodeImage* item = parse_token(text + at, end - at, set)) {
            items->Append(item);
            any = true;
        }
        at = end + 1;
    }
    return any;
}

bool NqEmotPicker_Load(NqResources* resources, uint32_t kind, NqEmotMgr* set,
                       NqEmotPickerLayout* layout, NqTArray<NqUnicodeImage*>* items) {
    static const uint32_t kIds[2][6] = {{9, 4, 5, 6, 7, 10}, {15, 11, 12, 13, 14, 16}};
    if (!resources || (kind != 1 && kind != 2)) return false;
    const uint32_t* ids = kIds[kind - 1];
    NqString text;
    if (!resources->getString(ids[0], &text)) return false;
    int32_t v[5];
    for (int32_t i = 0; i < 5; i++)
        if (!resources->getS32(ids[i + 1], &v[i])) {
            NqAssertFailed(kind == 1 ? "Missing Critical Emoticon Picker Resource Data"
                                     : "Missing Critical Emoji Picker Resource Data",
                           __FILE__, __LINE__);
            return false;
        }
    NqTArray<NqUnicodeImage*> parsed;
    if (!NqEmotPicker_ParseString(text.text(), text.length(), set, &parsed)) return false;
    if (layout)
        *layout = {v[0], v[1], v[2], v[3], uint8_t(v[4] < 1 ? 1 : v[4] > 255 ? 255 : v[4])};
    for (int32_t i = 0; i < parsed.count(); i++)
        if (items) items->Append(parsed[i]);
        else parsed[i]->Release();
    return true;
}

int32_t NqEmotPicker_CountCells(NqTArray<NqUnicodeImage*>& items) {
    int32_t n = 0;
    for (int32_t i = 0; i < items.count(); i++) {
        uint32_t first, last;
        items[i]->getRange(&first, &last);
        n += first == 0 ? 1 : int32_t(last - first + 1);
    }
    return n;
}

void NqEmotPicker_ReleaseItems(NqTArray<NqUnicodeImage*>* items) {
    for (int32_t i = 0; i < items->count(); i++)
        (*items)[i]->Release();
    items->SetCount(0);
}

bool NqEmotMgr_PickerResourcesUsable(const NqResImage* image, uint32_t kind) {
    NqResources* resources = NqResourceFactory::OpenROM(image);
    if (!resources) return false;
    NqEmotMgr* set = NqEmotMgr::GetCurrent();
    bool ok = NqEmotPicker_Load(resources, kind, set, nullptr, nullptr);
    if (set) set->Release();
    resources->Release();
    return ok;
}
