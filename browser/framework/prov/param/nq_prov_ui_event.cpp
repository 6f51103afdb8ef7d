// The provisioning UI request event: its type, prompts, formats, choices, handler, progress and
// notify options.
#include "browser/framework/prov/param/nq_prov_ui_event.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"

namespace {

const char kTypeName[] = "NqProvUI-event-type";
const char kPrompt[] = "p";
const char kFormat[] = "f";
const char kChoices[] = "s";
const char kHandler[] = "r";
const char kDismiss[] = "df";
const char kDelay[] = "dt";
uint16_t gType;

bool takes_prompt(uint16_t r) {
    return r == kNqProvRequestConfirmation || r == kNqProvRequestPromptText ||
           r == kNqProvRequestPromptSelect || r == kNqProvRequestProgress ||
           r == kNqProvRequestNotify || r == kNqProvRequestSessionStart;
}

bool format_char(char c) {
    return c == '*' || (c >= '0' && c <= '9') || strchr("AMNXamnx", c) != nullptr;
}

// The packed list: the strings with their NULs, padded with zeros to a multiple of the pointer
// size; a table of (count + 1) pointers; the count in the last two bytes, little-endian.
constexpr int32_t kSlot = int32_t(sizeof(const char*));
int32_t pad(int32_t n) {
    return (n + kSlot - 1) / kSlot * kSlot;
}
int32_t list_count(const uint8_t* block, int32_t size) {
    return block[size - 2] | block[size - 1] << 8;
}
// The bytes the strings take (before padding).
int32_t list_area(const uint8_t* block, int32_t count) {
    int32_t at = 0;
    for (int32_t i = 0; i < count; i++) at += int32_t(strlen(reinterpret_cast<const char*>(block + at))) + 1;
    return at;
}

} // namespace

uint16_t NqProvUIEvent::Type() {
    if (!gType) NQ_ASSERT_MSG(NqEvent::RegisterCustomType(kTypeName, &gType), "success");
    return gType;
}

NqProvUIEvent* NqProvUIEvent::Cast(NqEvent* event) {
    return event && Type() && event->getType() == Type() ? static_cast<NqProvUIEvent*>(event)
                                                         : nullptr;
}

NqProvUIEvent::NqProvUIEvent(uint16_t request, uint32_t target) : NqEvent(Type(), target) {
    if (request >= kNqProvRequestLast) {
        NqAssertFailed("request < kRequestLast", __FILE__, __LINE__);
        request = kNqProvRequestLast;
    }
    setFast16(request);
}

uint16_t NqProvUIEvent::GetRequest() const {
    uint16_t r = getFast16();
    NQ_ASSERT_MSG(r < kNqProvRequestLast, "result < kRequestLast && result >= kRequestSessionStart");
    return r;
}

uint8_t* NqProvUIEvent::NewSharedText(const char* text) {
    size_t n = strlen(text ? text : "");
    uint8_t* b = static_cast<uint8_t*>(NqMalloc(int32_t(n + 2)));
    if (!b) return nullptr;
    b[0] = 1;
    memcpy(b + 1, text ? text : "", n + 1);
    return b;
}

void* NqProvUIEvent::SharedTextProc(void* text, int32_t copy, int32_t) {
    uint8_t* b = static_cast<uint8_t*>(text);
    if (!b) return nullptr;
    if (copy) {
        if (!NQ_CHECK_MSG(b[0] != 255, "*prop != 255")) return nullptr;
        b[0]++;
        return b;
    }
    if (!NQ_CHECK_MSG(b[0] != 0, "*prop != 0")) return nullptr;
    if (--b[0] == 0) NqFree(b);
    return nullptr;
}

bool NqProvUIEvent::SetPromptText(const char* text) {
    NQ_ASSERT_MSG(takes_prompt(getFast16()),
                  "request == kRequestConfirmation || request == kRequestPromptText || "
                  "request == kRequestPromptSelect || request == kRequestProgress || "
                  "request == kRequestNotify || request == kRequestSessionStart");
    int32_t old = 0;
    NQ_ASSERT_MSG(!findInt(kPrompt, &old), "!this->findInt(kPromptProp, nil)");
    uint8_t* b = NewSharedText(text);
    if (!b) return false;
    removeParam(kPrompt, kIntParam);
    addPtrWithProc(kPrompt, b, SharedTextProc, false);
    return true;
}

bool NqProvUIEvent::SetPromptStd(int32_t number) {
    if (number < 0 || number >= kNqProvStandardNotifyLast) {
        NqAssertFailed("prompt < kStandardNotifyLast", __FILE__, __LINE__);
        return false;
    }
    NQ_ASSERT_MSG(takes_prompt(getFast16()),
                  "request == kRequestConfirmation || request == kRequestPromptText || "
                  "request == kRequestPromptSelect || request == kRequestProgress || "
                  "request == kRequestNotify || request == kRequestSessionStart");
    void* old = nullptr;
    NQ_ASSERT_MSG(!findPtr(kPrompt, &old, nullptr), "!this->findPtr(kPromptProp, nil, nil)");
    removeParam(kPrompt, kPtrParam);
    addInt(kPrompt, number);
    return true;
}

const char* NqProvUIEvent::GetPrompt(int32_t* standard) const {
    void* p = nullptr;
    if (standard) *standard = -1;
    if (findPtr(kPrompt, &p) && p) return reinterpret_cast<const char*>(static_cast<uint8_t*>(p) + 1);
    int32_t n = -1;
    bool present = findInt(kPrompt, &n);
    NQ_ASSERT_MSG(present, "present");
    if (standard) *standard = present ? n : -1;
    return nullptr;
}

bool NqProvUIEvent::SetFormat(const char* format) {
    uint16_t r = getFast16();
    if (r != kNqProvRequestBootPIN && r != kNqProvRequestPromptText) {
        NqAssertFailed("request == kRequestBootPIN || request == kRequestPromptText", __FILE__,
                       __LINE__);
        return false;
    }
    size_t n = strlen(format ? format : "");
    char* checked = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (!checked) return false;
    size_t o = 0;
    for (size_t i = 0; i < n; i++) {
        if (format_char(format[i])) checked[o++] = format[i];
        else NqAssertFailed("invalid format character", __FILE__, __LINE__);
    }
    checked[o] = 0;
    uint8_t* b = NewSharedText(checked);
    NqFree(checked);
    if (!b) return false;
    addPtrWithProc(kFormat, b, SharedTextProc, false);
    return true;
}

const char* NqProvUIEvent::GetFormat() const {
    void* p = nullptr;
    if (findPtr(kFormat, &p) && p) return reinterpret_cast<const char*>(static_cast<uint8_t*>(p) + 1);
    NQ_ASSERT_MSG(getFast16() == kNqProvRequestBootPIN, "format present");
    return nullptr;
}

bool NqProvUIEvent::AddChoice(const char* text) {
    if (!text) return false;
    int32_t len = int32_t(strlen(text)) + 1;
    NqMID* list = findMid(kChoices);
    if (!list) {
        int32_t size = pad(len) + 2 * kSlot + 2;
        NqMID* m = NqMidAlloc(size, 3);
        if (!m) return false;
        uint8_t* b = static_cast<uint8_t*>(NqMidLock(m));
        memset(b, 0, size_t(size));
        memcpy(b, text, size_t(len));
        b[size - 2] = 1;
        NqMidUnlock(m);
        addMid(kChoices, m);
        NqMidUnref(m); // the event holds its own reference
        return true;
    }
    int32_t size = NqMidGetSize(list);
    uint8_t* b = static_cast<uint8_t*>(NqMidLock(list));
    int32_t count = list_count(b, size);
    if (!NQ_CHECK_MSG(count + 1 < 0x10000L, "count < 0x10000L")) {
        NqMidUnlock(list);
        return false;
    }
    int32_t area = list_area(b, count);
    int32_t grown = pad(area + len) + (count + 2) * kSlot + 2;
    NqMidUnlock(list);
    if (!NqMidResize(list, grown)) return false;
    b = static_cast<uint8_t*>(NqMidLock(list));
    memcpy(b + area, text, size_t(len));
    memset(b + area + len, 0, size_t(grown - area - len));
    b[grown - 2] = uint8_t(count + 1);
    b[grown - 1] = uint8_t((count + 1) >> 8);
    NqMidUnlock(list);
    return true;
}

int32_t NqProvUIEvent::ChoiceCount() const {
    NqMID* list = findMid(kChoices);
    if (!list) return 0;
    uint8_t b[2];
    NqMidRead(list, NqMidGetSize(list) - 2, 2, b);
    return b[0] | b[1] << 8;
}

const char* const* NqProvUIEvent::LockChoices() {
    NqMID* list = findMid(kChoices);
    if (!list) return nullptr;
    int32_t size = NqMidGetSize(list);
    uint8_t* b = static_cast<uint8_t*>(NqMidLock(list));
    if (!b) return nullptr;
    int32_t count = list_count(b, size);
    const char** table = reinterpret_cast<const char**>(b + size - 2 - (count + 1) * kSlot);
    const char* s = reinterpret_cast<const char*>(b);
    for (int32_t i = 0; i < count; i++) {
        NQ_ASSERT_MSG(s <= reinterpret_cast<const char*>(table), "s <= (const char *)result");
        table[i] = s;
        s += strlen(s) + 1;
    }
    table[count] = nullptr;
    return table;
}

void NqProvUIEvent::UnlockChoices() {
    if (NqMID* list = findMid(kChoices)) NqMidUnlock(list);
}

void NqProvUIEvent::SetHandler(NqProvHandler* handler) {
    if (handler) addRefCnt(kHandler, handler);
}

NqProvHandler* NqProvUIEvent::GetHandler() const {
    NqRefCnt* h = findRefCnt(kHandler);
    if (!h) return nullptr;
    h->AddRef();
    return static_cast<NqProvHandler*>(h);
}

bool NqProvUIEvent::SetProgress(int32_t percent) {
    if (!NQ_CHECK_MSG(percent >= 0 && percent <= 100, "progress <= 100")) return false;
    setFast32(uint32_t(percent));
    return true;
}

int32_t NqProvUIEvent::GetProgress() const {
    uint32_t p = getFast32();
    NQ_ASSERT_MSG(p <= 100, "result <= 100");
    return p <= 100 ? int32_t(p) : 100;
}

bool NqProvUIEvent::SetNotifyOptions(bool dismissable, int32_t delayMs) {
    if (!NQ_CHECK_MSG(getFast16() == kNqProvRequestNotify, "this->getRequest() == kRequestNotify"))
        return false;
    addBool(kDismiss, dismissable);
    addInt(kDelay, delayMs < 0 ? 0 : delayMs);
    return true;
}

bool NqProvUIEvent::GetNotifyOptions(bool* dismissable, int32_t* delayMs) const {
    *dismissable = false;
    *delayMs = 0;
    if (!NQ_CHECK_MSG(getFast16() == kNqProvRequestNotify, "this->getFast16() == kRequestNotify"))
        return false;
    findBool(kDismiss, dismissable);
    findInt(kDelay, delayMs);
    return true;
}
