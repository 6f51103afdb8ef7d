// The alert interface of the other subsystems: creation and setters with their preconditions,
// posting, removal, look-ups by type, source and key, responses and the activity priority.
#include <cstring>

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/alert/nq_alert_list.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/storage/db/nq_dbrecord_format.h"
#include "browser/framework/text/nq_string.h"

namespace {

bool text_ok(const char* text) {
    return text && *text && strlen(text) <= size_t(kNqAlertMaxText);
}

void store_text(NqAlertImpl* alert, int32_t field, const char* text) {
    alert->storeField(field, kFieldString, text, int32_t(strlen(text)) + 1);
}

void store_u32(NqAlertImpl* alert, int32_t field, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    alert->storeField(field, kFieldBinary, b, 4);
}

} // namespace

NqAlertImpl* NqAlertCreate(const char* title, const char* text, const char* type,
                           int32_t priority, const char* source) {
    NQ_ASSERT_MSG(text_ok(title), "title != nil && *title != '\\0'");
    NQ_ASSERT_MSG(text_ok(text), "alertText != nil && *alertText != '\\0'");
    NQ_ASSERT_MSG(text_ok(type), "type != nil && *type != '\\0'");
    NQ_ASSERT_MSG(text_ok(source), "source != nil && *source != '\\0'");
    NQ_ASSERT_MSG(priority >= kNqAlertPriorityLow && priority <= kNqAlertPriorityCritical,
                  "priority >= kNqAlertPriorityLow && priority <= kNqAlertPriorityCritical");
    if (!text_ok(title) || !text_ok(text) || !text_ok(type) || !text_ok(source) ||
        priority < kNqAlertPriorityLow || priority > kNqAlertPriorityCritical)
        return nullptr;
    NqAlertImpl* a = new NqAlertImpl();
    store_text(a, kNqAlertFieldTitle, title);
    store_text(a, kNqAlertFieldText, text);
    uint8_t prio = uint8_t(priority);
    a->storeField(kNqAlertFieldPrio, kFieldBinary, &prio, 1);
    uint8_t notify = 0;
    a->storeField(kNqAlertFieldNotify, kFieldBinary, &notify, 1);
    store_text(a, kNqAlertFieldType, type);
    store_text(a, kNqAlertFieldSource, source);
    return a;
}

void NqAlertRelease(NqAlertImpl* alert) {
    if (alert) alert->Release();
}

void NqAlertSetTimeout(NqAlertImpl* alert, uint32_t timeout) {
    if (NQ_CHECK(alert != nullptr)) store_u32(alert, kNqAlertFieldTimeout, timeout);
}

void NqAlertSetImageURI(NqAlertImpl* alert, const char* uri) {
    if (!NQ_CHECK(alert != nullptr) || !NQ_CHECK_MSG(text_ok(uri), "uri != nil && *uri != '\\0'"))
        return;
    store_text(alert, kNqAlertFieldImage, uri);
}

void NqAlertAddResponse(NqAlertImpl* alert, const char* label, int32_t intent, bool isDefault,
                        const char* action) {
    if (!NQ_CHECK(alert != nullptr)) return;
    bool hasAction = action && *action;
    if (!NQ_CHECK_MSG(label && *label, "label != nil && *label != '\\0'")) return;
    if (!NQ_CHECK_MSG(hasAction || intent != kNqAlertResponseIntentNone,
                      "action != nil || intent != kNqAlertResponseIntentNone"))
        return;
    if (!NQ_CHECK_MSG(intent >= 0 && intent <= kNqAlertResponseIntentUnhandle, "response intent"))
        intent = kNqAlertResponseIntentNone;
    alert->appendResponse(label, intent, isDefault, action);
}

void NqAlertSetPresentation(NqAlertImpl* alert, uint8_t hint) {
    if (!NQ_CHECK(alert != nullptr)) return;
    uint8_t source = hint & kNqAlertPresentationSourceMask;
    if (!NQ_CHECK_MSG(!(hint & ~(kNqAlertPresentationTypeMask | kNqAlertPresentationSourceMask)) &&
                          (source == kNqAlertPresentationInternal ||
                           source == kNqAlertPresentationNetwork),
                      "presentation hint"))
        return;
    alert->storeField(kNqAlertFieldPresent, kFieldBinary, &hint, 1);
}

void NqAlertSetExpiry(NqAlertImpl* alert, const nq_tm* when) {
    if (!NQ_CHECK(alert != nullptr)) return;
    if (!when) {
        alert->storeField(kNqAlertFieldExpires, kFieldBinary, nullptr, 0);
        return;
    }
    bool ok = NQ_CHECK(when->tm_sec >= 0 && when->tm_sec <= 61) &&
              NQ_CHECK(when->tm_min >= 0 && when->tm_min <= 59) &&
              NQ_CHECK(when->tm_hour >= 0 && when->tm_hour <= 23) &&
              NQ_CHECK(when->tm_mday >= 1 && when->tm_mday <= 31) &&
              NQ_CHECK(when->tm_mon >= 0 && when->tm_mon <= 11) && NQ_CHECK(when->tm_year >= 70);
    if (!ok) return;
    // The seconds counter ends in February 2106; a later time is held as its last second.
    constexpr int32_t kLastYear = 2106 - 1900;
    nq_tm copy = *when;
    uint32_t seconds = nq_timeutil_mktime(&copy);
    if (when->tm_year > kLastYear || (when->tm_year == kLastYear && seconds < 0x80000000u))
        seconds = 0xFFFFFFFFu;
    store_u32(alert, kNqAlertFieldExpires, seconds);
}

void NqAlertSetExpirySeconds(NqAlertImpl* alert, uint32_t seconds) {
    if (NQ_CHECK(alert != nullptr)) store_u32(alert, kNqAlertFieldExpires, seconds);
}

void NqAlertSetDetails(NqAlertImpl* alert, const char* details) {
    if (NQ_CHECK(alert != nullptr) && NQ_CHECK_MSG(text_ok(details), "details"))
        store_text(alert, kNqAlertFieldDetails, details);
}

void NqAlertSetSummary(NqAlertImpl* alert, const char* summary) {
    if (NQ_CHECK(alert != nullptr) && NQ_CHECK_MSG(text_ok(summary), "summary"))
        store_text(alert, kNqAlertFieldSummary, summary);
}

void NqAlertSetKey(NqAlertImpl* alert, const void* key, int32_t keySize) {
    if (!NQ_CHECK(alert != nullptr) || !NQ_CHECK_MSG(key != nullptr || keySize == 0,
                                                     "key != nil || keySize == 0"))
        return;
    if (!NQ_CHECK_MSG(keySize >= 0 && keySize <= kNqAlertMaxKey, "key size")) return;
    alert->storeField(kNqAlertFieldKey, kFieldBinary, key, keySize);
}

void NqAlertSetCombo(NqAlertImpl* alert, bool combo) {
    if (!NQ_CHECK(alert != nullptr)) return;
    uint8_t b = combo ? 1 : 0;
    alert->storeField(kNqAlertFieldCombo, kFieldBinary, &b, 1);
}

uint32_t NqAlertPost(NqAlertImpl* alert) {
    if (!NQ_CHECK(alert != nullptr)) return 0;
    return NqAlertList::Post(alert);
}

uint32_t NqAlertPostCombo(NqAlertImpl* alert) {
    if (!NQ_CHECK(alert != nullptr)) return 0;
    NqAlertSetCombo(alert, true);
    return NqAlertList::Post(alert);
}

bool NqAlertExists(const char* type, const char* source) {
    if (!type || !source) return false;
    NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterCombo);
    while (NqAlertImpl* a = walk.next()) {
        bool same = a->textEquals(kNqAlertFieldType, type) &&
                    a->textEquals(kNqAlertFieldSource, source);
        a->Release();
        if (same) return true;
    }
    return false;
}

bool NqAlertRemove(uint32_t id) {
    NqAlertImpl* a = NqAlertList::Lookup(id);
    if (!a) return false;
    NqAlertList::Remove(a);
    a->Release();
    return true;
}

void NqAlertRemoveAll(const char* type, const char* source) {
    NqAlertList::RemoveAll(type, source);
}

bool NqAlertRespond(uint32_t id, uint16_t n) {
    NqAlertImpl* a = NqAlertList::Lookup(id);
    if (!a) return false;
    bool ok = a->respond(n);
    a->Release();
    return ok;
}

void NqAlertSetCurrentApp(const char* priority) {
    NqAlertList::SetCurrentApp(priority);
}

const char* NqAlertGetCurrentApp() {
    return NqAlertList::CurrentApp();
}

bool NqAlertGetKey(uint32_t id, void* buffer, int32_t* size) {
    NqAlertImpl* a = NqAlertList::Lookup(id);
    if (!a) return false;
    bool ok = a->getKey(buffer, size);
    a->Release();
    return ok;
}

bool NqAlertFindByKey(const char* type, const char* source, NqAlertKeyMatch match, void* context,
                      uint32_t* id) {
    if (!type || !source || !match) return false;
    NqAlertIterator walk(kNqAlertFieldSource, kNqAlertIterPlain);
    uint8_t key[kNqAlertMaxKey];
    while (NqAlertImpl* a = walk.next()) {
        bool found = false;
        if (a->textEquals(kNqAlertFieldSource, source) && a->textEquals(kNqAlertFieldType, type)) {
            int32_t size = int32_t(sizeof key);
            a->getKey(key, &size);
            found = match(key, size, context);
        }
        if (found && id) *id = a->getLUID();
        a->Release();
        if (found) return true;
    }
    return false;
}
