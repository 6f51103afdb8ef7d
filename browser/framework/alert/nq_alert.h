// Alerts: persistent notices raised by the suite's components (pushed service messages,
// provisioning, message sending, errors) for the user, kept in the record database "alerts",
// removed when they expire and shown or hidden as the alert policy says for the activity
// priority of the application in front. Ids are the records' LUIDs.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_timeutil.h"

class NqAlertImpl;

enum : int32_t {
    kNqAlertPriorityLow = 1,
    kNqAlertPriorityMedium = 2,
    kNqAlertPriorityHigh = 3,
    kNqAlertPriorityCritical = 4,
};
// Notify bits of an alert.
enum : uint8_t { kNqAlertNotifyHandled = 8, kNqAlertNotifyResponded = 16 };
// Response intents (4 bits).
enum : int32_t {
    kNqAlertResponseIntentNone = 0, // handled, completed with the policy re-applied
    kNqAlertResponseIntentDismiss = 1,
    kNqAlertResponseIntentRemove = 2,
    kNqAlertResponseIntentCancel = 3,
    kNqAlertResponseIntentHandled = 4,
    kNqAlertResponseIntentKeep = 5,
    kNqAlertResponseIntentUnhandle = 6,
};
// Presentation hint: bits 1-0 the type, bits 4-3 the source (0 or 8).
enum : uint8_t {
    kNqAlertPresentationTypeMask = 0x03,
    kNqAlertPresentationError = 0,
    kNqAlertPresentationNotification = 1,
    kNqAlertPresentationWarning = 2,
    kNqAlertPresentationChoice = 3,
    kNqAlertPresentationSourceMask = 0x18,
    kNqAlertPresentationInternal = 0,
    kNqAlertPresentationNetwork = 8,
};
constexpr uint16_t kNqAlertDefaultResponse = 0xFFFF;
// The longest text, response list and key an alert record may hold; longer fields are refused
// when written and when read back.
enum : int32_t { kNqAlertMaxText = 2048, kNqAlertMaxResponses = 4096, kNqAlertMaxKey = 256 };

// A new alert (one reference, the caller's), not yet posted.
NqAlertImpl* NqAlertCreate(const char* title, const char* text, const char* type,
                           int32_t priority, const char* source);
void NqAlertRelease(NqAlertImpl* alert);
void NqAlertSetTimeout(NqAlertImpl* alert, uint32_t timeout);
void NqAlertSetImageURI(NqAlertImpl* alert, const char* uri);
void NqAlertAddResponse(NqAlertImpl* alert, const char* label, int32_t intent, bool isDefault,
                        const char* action);
void NqAlertSetPresentation(NqAlertImpl* alert, uint8_t hint);
// A calendar time (UTC); nil clears the expiry.
void NqAlertSetExpiry(NqAlertImpl* alert, const nq_tm* when);
void NqAlertSetExpirySeconds(NqAlertImpl* alert, uint32_t seconds);
void NqAlertSetDetails(NqAlertImpl* alert, const char* details);
void NqAlertSetSummary(NqAlertImpl* alert, const char* summary);
void NqAlertSetKey(NqAlertImpl* alert, const void* key, int32_t keySize);
void NqAlertSetCombo(NqAlertImpl* alert, bool combo);

// Posting stores the alert and hands it to the list; the id, 0 when it could not be stored.
// The caller keeps its reference.
uint32_t NqAlertPost(NqAlertImpl* alert);
uint32_t NqAlertPostCombo(NqAlertImpl* alert);
bool NqAlertExists(const char* type, const char* source);
bool NqAlertRemove(uint32_t id);
void NqAlertRemoveAll(const char* type, const char* source);
// Answers the alert with response n (kNqAlertDefaultResponse: the default one).
bool NqAlertRespond(uint32_t id, uint16_t n);

// The activity priority of the application in front ("HIGH", "MEDIUM", "LOW"): the pointer is
// recorded, not copied; a new text re-applies the policy to every pending alert.
void NqAlertSetCurrentApp(const char* priority);
const char* NqAlertGetCurrentApp();

bool NqAlertGetKey(uint32_t id, void* buffer, int32_t* size);
typedef bool (*NqAlertKeyMatch)(const void* key, int32_t length, void* context);
bool NqAlertFindByKey(const char* type, const char* source, NqAlertKeyMatch match, void* context,
                      uint32_t* id);
