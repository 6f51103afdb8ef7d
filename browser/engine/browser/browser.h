// The browser engine's entry points. The engine has no thread of its own: the browser
// application starts it (BrowserInit), posts events to it (BrowserPostEvent) and runs it one
// step at a time from the suite's event loop (BrowserIdle) until it reports idle. Events wait
// in two queues of 200 (main and key) in handles locked for the engine's life; repaint, refresh
// and timer requests are flags, served once per step whatever their number. Everything runs on
// the event loop's thread.
#pragma once

#include <cstdint>

struct NqMID;

struct BrowserEvent {
    uint16_t type;
    uint16_t flag; // 1 for BrowserPostEventEx(..., 0), 0 for flag argument 1 (BrowserPostEvent)
    uint32_t code; // a key, status, message number, handle, text pointer or bit mask, by type
};
static_assert(sizeof(BrowserEvent) == 8);

constexpr int32_t kEventQueueSlots = 200;
struct EventQueue {
    int16_t count;
    int16_t unused;
    BrowserEvent events[kEventQueueSlots]; // arrival order from slot 0
};
static_assert(sizeof(EventQueue) == 4 + 8 * kEventQueueSlots);

// Event types (the codes they carry in brackets).
enum : uint16_t {
    kEvFocus = 0,   // focus change (0 hidden, 2 first shown, 7 shown again, 8 back)
    kEvKey = 1,     // (key code)
    kEvText = 2,    // typed text
    kEvRefresh = 3, // a flag
    kEvProvisioned = 6,
    kEvReshow = 7,
    kEvOpenUrlText = 11,      // (URL text)
    kEvTask33Text = 12,       // (URL text)
    kEvTimersDue = 25,        // a flag
    kEvOpenUrlAfterShow = 26, // (URL text)
    kEvSettings = 40,         // (bit mask)
    kEvBack = 42,
    kEvCardOperation = 47,
    kEvDisplay = 65,
    kEvTimer14 = 66,
    kEvNavIdle = 70,
    kEvNothing = 78,
    kEvProvisionedHome = 89,
    kEvProvisioningReset = 88,
    kEvPrimaryProvisioning = 90,
    kEvUntrustProvisioning = 91,
    kEvLanguage = 92,
    kEvFullReset = 93,
    kEvProvisioningBoot = 94,
    kEvOpenUrlTask8 = 96,   // (URL handle)
    kEvOpenUrlTask6 = 97,   // (URL handle)
    kEvOpenChild = 98,      // (record handle)
    kEvRepaint = 100,       // a flag
    kEvOpenUrlTask18 = 102, // (URL handle)
    kEvRestartDisplay = 113,
    kEvChildDone = 114, // (child slot)
    kEvMessage115 = 115,
    kEvMessage116 = 116,
    kEvMessage117 = 117,
    kEvMessage122 = 122,
    kEvContentDone = 128,   // (record handle)
    kEvRequestRecord = 130, // (16-byte record handle)
    kEvTaskRecord = 131,    // (12-byte record handle)
    kEvHistoryIndex = 1002, // (history index)
};
constexpr uint32_t kMessageItemsSkipped = 8965;

// The records of types 98, 130 and 131 (words; handles as words).
struct BrowserChildRecord {
    uint16_t slot;
    uint16_t unused;
    uint32_t url;
    uint32_t wordA, wordB;
};
static_assert(sizeof(BrowserChildRecord) == 16);
struct BrowserRequestRecord {
    uint8_t flags; // bit 0 kind 8 (else 6), bit 1 spawn
    uint8_t unused[3];
    uint32_t url, postData, headers;
};
static_assert(sizeof(BrowserRequestRecord) == 16);
struct BrowserTaskRecord {
    uint8_t flags; // bit 0 task 8 (else 6)
    uint8_t unused[3];
    uint32_t url, postData;
};
static_assert(sizeof(BrowserTaskRecord) == 12);

// The engine's global record: one handle, zero-filled and locked for the engine's life. Handles
// and addresses are 32-bit words.
struct BrowserGlobals {
    uint32_t mainQueue, keyQueue;       // the EventQueue records
    uint32_t mainQueueMID, keyQueueMID; // their handles
    int32_t inStep;
    int32_t refresh;
    int32_t repaint;
    int32_t navIdlePending;
    int32_t navIdleNotPostedYet;
    int32_t timerDue;
    uint32_t currentContext;
    uint32_t activeContext; // holds one reference
    int32_t displayActive;
    uint32_t displayedContext;
    uint8_t loadGroup;
    uint8_t deferredUrlFlag;
    uint16_t unused;
    int32_t loadGroupDone;
    uint32_t deferredUrl;
    int32_t splashTimer;
    int32_t resumptionReason;
    int32_t resumptionLock;
    uint32_t globalsMID; // this record's handle
    uint32_t wmContext;  // the WML interface manager's context
    uint32_t uiContext;  // its record (UIContext*, fixed for the engine's life)
    int32_t scrollPixels; // the draw list's scroll step
    uint32_t showState;  // show control's record (ShowState*, fixed)
};

extern BrowserGlobals* browser_globals_ptr; // null while the engine is not running
// Set by the image loader when it drops an image of the page; BrowserCloseLoadGroup turns it
// into message 8965.
extern int16_t browser_items_skipped;

// Entry points of the glue.
void BrowserInit(int32_t first, int32_t second, const char* text);
void BrowserShutdown();
int16_t BrowserPostEvent(uint16_t type, uint32_t code);
// 0 when queued or absorbed into a flag; -1 when the chosen queue holds 200 events (the event
// is dropped, and a handle it carries stays the poster's).
int32_t BrowserPostEventEx(uint16_t type, uint32_t code, int32_t flag);
int32_t BrowserIdle(); // one step: 1 when idle afterwards
int32_t BrowserIsIdle();
int32_t BrowserQueuesEmpty();
void BrowserClearKeyQueue();
void BrowserEndLoad(int32_t force);

// The engine's own.
int32_t BrowserDispatchEvent(const BrowserEvent* event);
void BrowserPostNavIdle();
void BrowserNavIdleReceived();
BrowserEvent* EventQueuePeek(EventQueue* queue);
void EventQueueRemoveHead(EventQueue* queue);
int32_t NavHandleEvent(const BrowserEvent* event);
int32_t NavHandleKey(NqMID* target, uint32_t key);
int32_t NavResumeDisplay(NqMID* target, uint32_t code);
void BrowserStateResetFirst();
void BrowserStateResetSecond();
void BrowserCachePurge();
void BrowserFullReset();

int32_t BrowserOthersPending(NqMID* except);
int32_t BrowserBeginLoad();
uint8_t BrowserGetLoadGroup();
int32_t BrowserLoadHasPendingParts();
void BrowserCloseLoadGroup(int32_t force);
void BrowserLoadGroupDone(uint8_t group);

NqMID* BrowserCurrentContext();
NqMID* BrowserActiveContext();
NqMID* BrowserRequestedUrl();
NqMID* BrowserCurrentUrl();
void BrowserGoBack();
void BrowserGoHome();

// Settings of the configuration store (namespace:name keys) through the glue.
NqMID* BrowserConfigGet(const char* key); // a new handle, or null when absent
void BrowserConfigSet(const char* key, const void* bytes, int32_t length, int32_t commit);
void BrowserConfigSetMID(const char* key, NqMID* value, int32_t commit); // drops value
int32_t BrowserConfigGetIntDefault(const char* key, int32_t fallback);
int32_t BrowserConfigGetBool(const char* key); // 1 when present and not "0"
void BrowserConfigSetBool(const char* key, int32_t value, int32_t commit);
void BrowserConfigCommit(const char* key);
int32_t BrowserConfigOnUnlessOff(const char* key); // 1 unless the setting reads "OFF"
int32_t BrowserSecurityPromptEnabled();
int32_t BrowserProvisioningTrusted();
void BrowserSetProvisioningTrusted(int32_t value);
