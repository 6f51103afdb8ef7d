// The emoticon set: loading the numbered form, the text matcher and the two conversions.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/resource/nq_resources.h"

namespace {
enum : uint32_t {
    kMarkup_Res = 90,
    kBasePointSize_Res = 94,
    kAdvance_Res = 95,
    kLeft_Res = 96,
    kTop_Res = 97,
    kFixedSize_Res = 98,
    kEquivalents_Res = 99,
    kFirstImage_Res = 100,
};
constexpr uint8_t kImageWidthAdvance = 255;

// Bytes of the UTF-8 character at p (1 for a stray byte), within n.
int32_t utf8_step(const char* p, int32_t n) {
    uint8_t c = uint8_t(*p);
    int32_t want = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (want > n) return 1;
    for (int32_t i = 1; i < want; i++)
        if ((uint8_t(p[i]) & 0xC0) != 0x80) return 1;
    return want;
}

// The code point of a 3-byte UTF-8 character (the private use area's form), or 0.
uint32_t utf8_private(const char* p, int32_t n) {
    if (n < 3 || (uint8_t(p[0]) != 0xEE && uint8_t(p[0]) != 0xEF)) return 0;
    if ((uint8_t(p[1]) & 0xC0) != 0x80 || (uint8_t(p[2]) & 0xC0) != 0x80) return 0;
    uint32_t c = (uint32_t(p[0]) & 0x0F) << 12 | (uint32_t(p[1]) & 0x3F) << 6 | (uint32_t(p[2]) & 0x3F);
    return c >= NqUnicodeImage::kFirstPrivate && c <= NqUnicodeImage::kLastPrivate ? c : 0;
}

} // namespace

// --- entries ------------------------------------------------------------------------------

NqEmotEntry::~NqEmotEntry() {
    for (int32_t i = 0; i < fImages.count(); i++)
        fImages[i].image->Release();
}

void NqEmotEntry::getText(uint32_t, NqString* out) const {
    out->set(firstEquivalent());
}

void NqEmotEntry::addImage(NqImage* image, const NqUnicodeImageInfo& info, uint8_t cutoff) {
    fImages.Append(Image{image, info, cutoff});
}

NqImage* NqEmotEntry::createImage(uint32_t, uint8_t pointSize, NqUnicodeImageInfo* info) {
    if (fImages.empty()) return nullptr;
    int32_t best = -1;
    for (int32_t i = 0; i < fImages.count(); i++)
        if (fImages[i].cutoff <= pointSize && (best < 0 || fImages[i].cutoff > fImages[best].cutoff))
            best = i;
    Image& chosen = fImages[best < 0 ? 0 : best];
    if (info) {
        *info = chosen.info;
        if (info->fAdvance == kImageWidthAdvance) {
            int32_t w = 0;
            chosen.image->getWidth(&w);
            w >>= 16;
            info->fAdvance = uint8_t(w < 0 ? 0 : w > 254 ? 254 : w);
        }
    }
    chosen.image->AddRef();
    return chosen.image;
}

// --- the set ------------------------------------------------------------------------------

NqEmotMgr::~NqEmotMgr() {
    if (fRegistered) NqUnicodeImage::Unregister(Dispatch, NqUnicodeImage(fFirst, fLast));
    for (int32_t i = 0; i < fEntries.count(); i++)
        fEntries[i]->Release();
}

NqImage* NqEmotMgr::Dispatch(void* data, uint32_t code, uint8_t pointSize,
                             NqUnicodeImageInfo* info) {
    NqEmotEntry* entry = static_cast<NqEmotMgr*>(data)->entryFor(code);
    return entry ? entry->createImage(code, pointSize, info) : nullptr;
}

NqEmotEntry* NqEmotMgr::entryFor(uint32_t code) const {
    if (fFirst == 0 || code < fFirst || code > fLast) return nullptr;
    int32_t i = int32_t(code - fFirst);
    return i < fEntries.count() ? const_cast<NqEmotMgr*>(this)->fEntries[i] : nullptr;
}

// The line's blank-separated alternatives become the entry's NUL-separated equivalents; an
// alternative shorter than 2 bytes is refused (false).
bool NqEmotMgr::addEquivalents(NqEmotEntry* entry, const char* line, int32_t length) {
    entry->fEquivs.setBytes(line, length);
    char* t = entry->fEquivs.getWritableText();
    for (int32_t i = 0; i < length; i++)
        if (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t') t[i] = 0;
    bool ok = true;
    for (int32_t i = 0; i < length;) {
        int32_t n = int32_t(strlen(t + i));
        if (n == 1) {
            NqAssertFailed("Emoticon utf8 equivalent must be at least 2 characters", __FILE__,
                           __LINE__);
            ok = false;
        } else if (n > 1) {
            fMatcher[uint8_t(t[i])].Append(Equivalent{t + i, n, entry});
            if (n > fLongest) fLongest = n;
        }
        i += n + 1;
    }
    // The first equivalent is the first one kept.
    int32_t lead = 0;
    while (lead < length && strlen(t + lead) < 2)
        lead += int32_t(strlen(t + lead)) + 1;
    entry->fLead = lead < length ? lead : length;
    return ok;
}

// The mark-up form: a "defaults" element and "emot" elements with "img" children. False when
// resource 90 is absent or does not parse (the numbered form is read then).
bool NqEmotMgr::loadMarkup(NqResources* resources) {
    if (resources->getHandle(kMarkup_Res).isEmpty()) return false;
    NqRODom dom;
    if (!dom.loadResource(resources, kMarkup_Res) || !dom.valid()) return false;
    using Node = NqRODomNode;
    const Node* root = dom.getRootNode();
    int32_t points = 0, left = 0, top = 0, advance = 255;
    bool scale = true;
    if (const Node* d = NqRODom::FirstChild(root, "defaults")) {
        dom.getAttrInts(d, "points", &points, 1);
        dom.getAttrInts(d, "left", &left, 1);
        dom.getAttrInts(d, "top", &top, 1);
        dom.getAttrInts(d, "adv-x", &advance, 1);
        dom.findBool(d, "scale", &scale);
    }
    for (const Node* e = NqRODom::FirstChild(root, "emot"); e; e = NqRODom::NextSibling(e, "emot")) {
        bool emotScale = scale;
        dom.findBool(e, "scale", &emotScale);
        auto* entry = new NqEmotEntry;
        for (const Node* img = NqRODom::FirstChild(e, "img"); img;
             img = NqRODom::NextSibling(img, "img")) {
            NqImage* image = dom.getAttrImage(img, "res");
            if (!image) continue; // an "img" without a loadable image is skipped
            int32_t p = points, l = left, t = top, a = advance, cutoff = 0;
            dom.getAttrInts(img, "points", &p, 1);
            dom.getAttrInts(img, "left", &l, 1);
            dom.getAttrInts(img, "top", &t, 1);
            dom.getAttrInts(img, "adv-x", &a, 1);
            dom.getAttrInts(img, "cutoff", &cutoff, 1);
            NqUnicodeImageInfo info = {uint8_t(p < 0 ? 0 : p > 255 ? 255 : p),
                                       uint8_t(a < 0 || a > 255 ? 255 : a), int8_t(l), int8_t(t),
                                       uint8_t(emotScale ? 0 : NqUnicodeImageInfo::kFixedSize_Flag)};
            entry->addImage(image, info, uint8_t(cutoff < 0 ? 0 : cutoff > 255 ? 255 : cutoff));
        }
        NqString utf8;
        dom.findString(e, "utf8", &utf8);
        addEquivalents(entry, utf8.text(), utf8.length());
        fEntries.Append(entry);
    }
    return true;
}

bool NqEmotMgr::assignCodePoints() {
    if (fEntries.empty()) return false;
    uint32_t count = uint32_t(fEntries.count());
    fFirst = NqUnicodeImage::AllocateRange(count);
    fLast = fFirst + count - 1;
    for (uint32_t i = 0; i < count; i++)
        fEntries[int32_t(i)]->setCodePoint(fFirst + i);
    fRegistered = NqUnicodeImage::Register(this, Dispatch, NqUnicodeImage(fFirst, fLast));
    return fRegistered;
}

bool NqEmotMgr::load(NqResources* resources) {
    if (!resources || fFirst != 0) return false;
    if (loadMarkup(resources)) return assignCodePoints();
    int32_t base = 0;
    if (!resources->getS32(kBasePointSize_Res, &base)) {
        NqAssertFailed("Missing rOpEmote_BasePointSize", __FILE__, __LINE__);
        return false;
    }
    int32_t advance = 255, left = 0, top = 0, fixed = 0;
    resources->getS32(kAdvance_Res, &advance);
    resources->getS32(kLeft_Res, &left);
    resources->getS32(kTop_Res, &top);
    resources->getS32(kFixedSize_Res, &fixed);
    NqUnicodeImageInfo info = {uint8_t(base < 1 ? 1 : base > 255 ? 255 : base),
                               uint8_t(advance < 0 || advance > 255 ? 255 : advance),
                               int8_t(left), int8_t(top),
                               uint8_t(fixed == 1 ? NqUnicodeImageInfo::kFixedSize_Flag : 0)};
    NqString lines;
    if (!resources->getString(kEquivalents_Res, &lines)) {
        NqAssertFailed("Missing emoticon utf8 equivalents", __FILE__, __LINE__);
        return false;
    }
    const char* t = lines.text();
    int32_t n = lines.length();
    bool ok = true;
    for (int32_t at = 0, k = 0; at < n; k++) {
        const char* end = static_cast<const char*>(memchr(t + at, '\n', size_t(n - at)));
        int32_t next = end ? int32_t(end - t) + 1 : n;
        int32_t len = next - at - (end ? 1 : 0);
        if (len > 0 && t[at + len - 1] == '\r') len--;
        const char* line = t + at;
        at = next;
        if (len < 2) {
            NqAssertFailed("Emoticon resource must have utf8 equiv of at least 2 characters",
                           __FILE__, __LINE__);
            ok = false;
            break;
        }
        uint32_t id = kFirstImage_Res + uint32_t(k);
        if (resources->getHandle(id).isEmpty()) {
            NqAssertFailed("Could not find emoticon image specified in data file", __FILE__,
                           __LINE__);
            ok = false;
            break;
        }
        NqImage* image = resources->getImage(id);
        if (!image) {
            NqAssertFailed("Couldn't load image from emoticon resource file", __FILE__, __LINE__);
            continue;
        }
        auto* entry = new NqEmotEntry;
        entry->addImage(image, info, 0);
        addEquivalents(entry, line, len);
        fEntries.Append(entry);
    }
    return ok && assignCodePoints();
}

bool NqEmotMgr::matchAt(const char* text, int32_t length, int32_t* matched,
                        NqEmotEntry** entry) const {
    if (!text || length < 2) return false;
    const NqTArray<Equivalent>& list = fMatcher[uint8_t(text[0])];
    const Equivalent* best = nullptr;
    for (int32_t i = 0; i < list.count(); i++) {
        const Equivalent& e = const_cast<NqTArray<Equivalent>&>(list)[i];
        if (e.length > length || (best && e.length <= best->length)) continue;
        if (memcmp(e.bytes + 1, text + 1, size_t(e.length - 1)) == 0) best = &e;
    }
    if (!best) return false;
    if (matched) *matched = best->length;
    if (entry) *entry = best->entry;
    return true;
}

bool NqEmotMgr::findFirst(const char* text, int32_t length, int32_t* position, int32_t* matched,
                          NqEmotEntry** entry) const {
    for (int32_t at = 0; text && at + 1 < length; at += utf8_step(text + at, length - at))
        if (matchAt(text + at, length - at, matched, entry)) {
            if (position) *position = at;
            return true;
        }
    return false;
}

// Both conversions run twice over the text: once to count the bytes of the result, once to
// write them into a string of that length (appending piece by piece would copy it each time).
bool NqEmotMgr::textToCodePoints(const char* text, int32_t length, NqString* out) const {
    bool replaced = false;
    char* dst = nullptr;
    NqString result;
    for (int pass = 0; pass < 2; pass++) {
        int32_t size = 0;
        for (int32_t at = 0; text && at < length;) {
            int32_t matched = 0;
            NqEmotEntry* entry = nullptr;
            if (fFirst != 0 && matchAt(text + at, length - at, &matched, &entry)) {
                uint32_t c = entry->codePoint();
                if (dst) {
                    dst[size] = char(0xE0 | (c >> 12));
                    dst[size + 1] = char(0x80 | ((c >> 6) & 0x3F));
                    dst[size + 2] = char(0x80 | (c & 0x3F));
                }
                size += 3;
                at += matched;
                replaced = true;
                continue;
            }
            int32_t step = utf8_step(text + at, length - at);
            if (dst) memcpy(dst + size, text + at, size_t(step));
            size += step;
            at += step;
        }
        if (pass == 0) {
            result = NqString(NqString::Length{size});
            dst = result.getWritableText();
        }
    }
    out->swap(result);
    return replaced;
}

bool NqEmotMgr::codePointsToText(const char* text, int32_t length, NqString* out) const {
    bool replaced = false;
    char* dst = nullptr;
    NqString result;
    for (int pass = 0; pass < 2; pass++) {
        int32_t size = 0;
        for (int32_t at = 0; text && at < length;) {
            uint32_t c = utf8_private(text + at, length - at);
            if (NqEmotEntry* entry = c ? entryFor(c) : nullptr) {
                const char* eq = entry->firstEquivalent();
                int32_t n = int32_t(strlen(eq));
                if (dst) memcpy(dst + size, eq, size_t(n));
                size += n;
                at += 3;
                replaced = true;
                continue;
            }
            int32_t step = utf8_step(text + at, length - at);
            if (dst) memcpy(dst + size, text + at, size_t(step));
            size += step;
            at += step;
        }
        if (pass == 0) {
            result = NqString(NqString::Length{size});
            dst = result.getWritableText();
        }
    }
    out->swap(result);
    return replaced;
}
