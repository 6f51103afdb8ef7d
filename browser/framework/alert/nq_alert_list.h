// NqAlertList: the alerts of the suite. The database "alerts" holds them; a cache holds each
// alert touched since start with its pending expiry event and its presentation state. Started at
// level 3005 (the toolkit group); one lock guards cache, listeners and the current activity
// priority.
#pragma once

#include <cstdint>

#include "browser/framework/alert/nq_alert_policy.h"

class NqAlertImpl;
class NqDB;
class NqDBIndexCursor;
class NqDBRecord;

enum : int32_t { kNqAlertAdded = 0, kNqAlertRemoved = 1 };
typedef void (*NqAlertListener)(int32_t code, NqAlertImpl* alert, void* context);

// Filter bits of an iterator.
enum : uint32_t { kNqAlertIterCombo = 1, kNqAlertIterPlain = 2, kNqAlertIterAll = 3 };

class NqAlertIterator {
  public:
    // Sort fields: 0 title, 4 type, 5 source, 2 priority (highest first), 7 expiry; others are
    // refused (an empty iterator).
    NqAlertIterator(int32_t field, uint32_t filter);
    ~NqAlertIterator();
    NqAlertIterator(const NqAlertIterator&) = delete;
    NqAlertIterator& operator=(const NqAlertIterator&) = delete;
    // The next or previous alert (one reference, the caller's), nil at the end.
    NqAlertImpl* next();
    NqAlertImpl* prev();

  private:
    NqAlertImpl* step(bool forward);
    NqDBIndexCursor* fCursor = nullptr;
    uint32_t fFilter;
    bool fStarted = false;
};

namespace NqAlertList {

void Init();      // level 3005
void Terminate(); // cancels timers, calls no listener, hides nothing
bool IsStarted();
NqDB* Database();
// The sink of the expiry events (0 while stopped).
uint32_t SinkID();

void AddListener(NqAlertListener callback, void* context);
void RemoveListener(NqAlertListener callback, void* context);

uint32_t Post(NqAlertImpl* alert);
bool Remove(NqAlertImpl* alert);
// Removes every alert that is not combined and has the type and source, in one transaction.
void RemoveAll(const char* type, const char* source);
// The cached alert of the id, or the stored one entered into the cache (one reference, the
// caller's); nil when there is none.
NqAlertImpl* Lookup(uint32_t id);
// The cached alert (no reference added), nil when not cached.
NqAlertImpl* Cached(uint32_t id);
NqAlertPresentation* PresentationOf(NqAlertImpl* alert);
void CompleteAlert(NqAlertImpl* alert, bool reapply);
// Brings a stored alert into the cache (expiry, policy); false when it was removed.
bool Enter(NqAlertImpl* alert);
void ReapplyAll();
int32_t CachedCount();

void SetCurrentApp(const char* priority);
const char* CurrentApp();

// The clock of expiry times: seconds; nq_timeutil_GetTimeOfDay unless a test sets one (nil
// restores it).
typedef uint32_t (*Clock)();
void SetClock(Clock clock);
uint32_t Now();
// The longest delay of one expiry event (an expiry further ahead re-arms).
constexpr int32_t kMaxExpiryDelayMs = 0x7FFFFFFF;

} // namespace NqAlertList
