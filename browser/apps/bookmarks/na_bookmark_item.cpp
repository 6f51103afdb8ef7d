// Bookmark items, their meta blocks, the hot-key table, the settings and "bookmark-event".
#include <cstring>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_text.h"

// --- meta blocks

bool NaBookmarkMeta::Decode(const void* block, int32_t length, NaBookmarkMeta* out) {
    if (!block || length < kHeaderBytes + 1) return false;
    const auto* p = static_cast<const uint8_t*>(block);
    const void* nul = memchr(p + kHeaderBytes, 0, size_t(length - kHeaderBytes));
    if (!nul) return false;
    uint16_t flags = uint16_t(p[6] | p[7] << 8);
    if ((flags & (kFolder | kOther)) == (kFolder | kOther)) return false;
    out->parent = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                  uint32_t(p[3]) << 24;
    out->position = uint16_t(p[4] | p[5] << 8);
    out->flags = flags;
    out->title = reinterpret_cast<const char*>(p + kHeaderBytes);
    out->titleBytes = int32_t(static_cast<const uint8_t*>(nul) - (p + kHeaderBytes));
    return true;
}

uint8_t* NaBookmarkMeta::Encode(uint32_t parent, uint16_t position, uint16_t flags,
                                const char* title, int32_t titleBytes, int32_t* length) {
    int32_t n = kHeaderBytes + titleBytes + 1 + kTrailerBytes;
    auto* p = static_cast<uint8_t*>(NqMalloc(n));
    if (!p) return nullptr;
    memset(p, 0, size_t(n));
    for (int32_t i = 0; i < 4; i++)
        p[i] = uint8_t(parent >> (8 * i));
    p[4] = uint8_t(position);
    p[5] = uint8_t(position >> 8);
    p[6] = uint8_t(flags);
    p[7] = uint8_t(flags >> 8);
    if (titleBytes) memcpy(p + kHeaderBytes, title, size_t(titleBytes));
    *length = n;
    return p;
}

// --- items

NaBookmarkItem::NaBookmarkItem() = default;

NaBookmarkItem::NaBookmarkItem(const NaBookmarkItem& other) : NqRefCnt() {
    copyFields(other);
}

NaBookmarkItem& NaBookmarkItem::operator=(const NaBookmarkItem& other) {
    if (this != &other) copyFields(other);
    return *this;
}

NaBookmarkItem::~NaBookmarkItem() {
    dropHandles();
    if (fSaved) fSaved->Release();
}

void NaBookmarkItem::dropHandles() {
    if (fPostData) NqMidUnref(fPostData);
    if (fWmlParams) NqMidUnref(fWmlParams);
    fPostData = fWmlParams = nullptr;
}

void NaBookmarkItem::copyFields(const NaBookmarkItem& other) {
    NqMID* post = other.fPostData;
    NqMID* wml = other.fWmlParams;
    if (post) NqMidRef(post);
    if (wml) NqMidRef(wml);
    dropHandles();
    fPostData = post;
    fWmlParams = wml;
    fId = other.fId;
    fParent = other.fParent;
    fTitle = other.fTitle;
    fUrl = other.fUrl;
    fPosition = other.fPosition;
    fChildCount = other.fChildCount;
    fType = other.fType;
    fLocked = other.fLocked;
}

void NaBookmarkItem::setTitle(const char* text) {
    setTitleBytes(text, text ? int32_t(strlen(text)) : 0);
}

void NaBookmarkItem::setTitleBytes(const char* text, int32_t bytes) {
    if (!text || bytes <= 0) {
        fTitle.set("");
        return;
    }
    const char* p = text;
    const char* end = text + bytes;
    int32_t chars = 0;
    NqUnichar c;
    while (p < end && chars < NaBookmarkSettings::maxTitleChars) {
        const char* before = p;
        if (!NqUTF8Next(&p, end, &c) || p <= before) break;
        chars++;
    }
    fTitle.setBytes(text, int32_t(p - text));
}

void NaBookmarkItem::setPostData(NqMID* mid) {
    if (mid) NqMidRef(mid);
    adoptPostData(mid);
}

void NaBookmarkItem::setWmlParams(NqMID* mid) {
    if (mid) NqMidRef(mid);
    adoptWmlParams(mid);
}

void NaBookmarkItem::adoptPostData(NqMID* mid) {
    if (fPostData) NqMidUnref(fPostData);
    fPostData = mid;
}

void NaBookmarkItem::adoptWmlParams(NqMID* mid) {
    if (fWmlParams) NqMidUnref(fWmlParams);
    fWmlParams = mid;
}

bool NaBookmarkItem::SameHandles(NqMID* a, NqMID* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    int32_t n = NqMidGetSize(a);
    if (n != NqMidGetSize(b)) return false;
    const void* pa = NqMidGetPtr(a);
    const void* pb = NqMidGetPtr(b);
    if (!pa || !pb) return pa == pb;
    return memcmp(pa, pb, size_t(n)) == 0;
}

bool NaBookmarkItem::isDirty() const {
    const NaBookmarkItem* s = fSaved;
    if (!s) return true;
    return !fTitle.equals(s->fTitle) || fId != s->fId || fParent != s->fParent ||
           fType != s->fType || fLocked != s->fLocked || !fUrl.equals(s->fUrl) ||
           !SameHandles(fPostData, s->fPostData) || !SameHandles(fWmlParams, s->fWmlParams) ||
           fPosition != s->fPosition;
}

void NaBookmarkItem::snapshot() {
    auto* copy = new NaBookmarkItem(*this);
    if (fSaved) fSaved->Release();
    fSaved = copy;
}

// --- hot keys

NaBookmarkHotkeys::NaBookmarkHotkeys() {
    for (uint32_t& id : fHotkeys)
        id = NaBookmarkItem::kNoID;
}

void NaBookmarkHotkeys::set(int32_t index, uint32_t id) {
    if (!NQ_CHECK_MSG(index >= 0 && index < kMaxHotkeys, "index >= 0 && index < kMaxHotkeys"))
        return;
    fHotkeys[index] = id;
}

uint32_t NaBookmarkHotkeys::get(int32_t index) const {
    return index >= 0 && index < kMaxHotkeys ? fHotkeys[index] : NaBookmarkItem::kNoID;
}

bool NaBookmarkHotkeys::copyIn(const void* buffer, int32_t bytes) {
    if (!NQ_CHECK_MSG(buffer && bytes == kBytes, "bufferBytes == sizeof(fHotkeys)")) return false;
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (int32_t i = 0; i < kMaxHotkeys; i++, p += 4)
        fHotkeys[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                      uint32_t(p[3]) << 24;
    return true;
}

bool NaBookmarkHotkeys::copyOut(void* buffer, int32_t bytes) const {
    if (!NQ_CHECK_MSG(buffer && bytes == kBytes, "bufferBytes == sizeof(fHotkeys)")) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < kMaxHotkeys; i++)
        for (int32_t b = 0; b < 4; b++)
            *p++ = uint8_t(fHotkeys[i] >> (8 * b));
    return true;
}

int32_t NaBookmarkHotkeys::IndexOfDigit(char digit) {
    if (digit >= '1' && digit <= '9') return digit - '1';
    return digit == '0' ? 9 : -1;
}

// --- settings

bool NaBookmarkSettings::addToFront = false;
bool NaBookmarkSettings::pickToFront = false;
bool NaBookmarkSettings::nonEmptyFolderDeletable = false;
uint16_t NaBookmarkSettings::maxItems = 200;
uint32_t NaBookmarkSettings::maxSize = 0xFFFFFFFFu;
int32_t NaBookmarkSettings::maxTitleChars = 24;
int32_t NaBookmarkSettings::maxUrlSize = 256;

void NaBookmarkSettings::Reset() {
    addToFront = pickToFront = nonEmptyFolderDeletable = false;
    maxItems = 200;
    maxSize = 0xFFFFFFFFu;
    maxTitleChars = 24;
    maxUrlSize = 256;
}

// --- "bookmark-event"

namespace {
uint16_t gType = 0;
const char kChildId[] = "childid";
const char kItem[] = "item";
} // namespace

uint16_t NaBookmarkEvent::Type() {
    // Looked up each time: the event service may have been started anew since.
    if (!NqEvent::LookupType(kNaBookmarkEventName, &gType) &&
        !NqEvent::RegisterCustomType(kNaBookmarkEventName, &gType)) {
        NqAssertFailed("false", __FILE__, __LINE__);
        gType = 0;
    }
    return gType;
}

NaBookmarkEvent::NaBookmarkEvent(uint16_t type, uint16_t code, uint32_t target, uint32_t id)
    : NqEvent(type, target) {
    setFast16(code);
    setFast32(id);
}

NaBookmarkEvent* NaBookmarkEvent::Make(uint16_t code, uint32_t target, uint32_t id) {
    uint16_t type = Type();
    return type ? new NaBookmarkEvent(type, code, target, id) : nullptr;
}

bool NaBookmarkEvent::Is(const NqEvent* event) {
    return event && gType && event->getType() == gType;
}

uint32_t NaBookmarkEvent::getChildId() const {
    int32_t v = -1;
    return findInt(kChildId, &v) ? uint32_t(v) : NaBookmarkItem::kNoID;
}

void NaBookmarkEvent::setChildId(uint32_t id) {
    removeParam(kChildId, kIntParam);
    addInt(kChildId, int32_t(id));
}

NaBookmarkItem* NaBookmarkEvent::getItem() const {
    return static_cast<NaBookmarkItem*>(findRefCnt(kItem));
}

void NaBookmarkEvent::setItem(NaBookmarkItem* item) {
    if (NqRefCnt* old = detachRefCnt(kItem)) old->Release();
    if (item) addRefCnt(kItem, item);
}
