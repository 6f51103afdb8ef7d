// The alert policy: a WBXML policy map ("application/vnd.kelvane.alertpolicymap-wbxml") chosen
// by the activity priority of the application in front, the alert's type and priority and
// whether it was handled, giving execute, notify, device, complete and delete actions; the
// presentation state of a cached alert; and the show and hide requests to the service "alert".
#pragma once

#include <cstdint>

#include "browser/framework/resource/nq_resources.h"

class NqAlertImpl;
class NqEvent;

extern const char kNqAlertPolicyMapType[]; // "application/vnd.kelvane.alertpolicymap-wbxml"

enum : uint32_t {
    kNqAlertActExecute = 1,
    kNqAlertActNotify = 2,
    kNqAlertActDevice = 4,
    kNqAlertActComplete = 8,
    kNqAlertActDelete = 16,
};
// Presentation state bits.
enum : uint8_t { kNqAlertStateTimer = 1, kNqAlertStateShown = 2, kNqAlertStateExecuted = 4 };
// Alert service requests.
enum : int32_t { kNqAlertRequestShow = 0, kNqAlertRequestHide = 1 };

struct NqAlertPresentation {
    uint8_t flags;
    NqAlertImpl* alert; // not referenced: the cache entry holds it
    uint32_t timerId;
    int32_t timerNumber;
};

struct NqAlertPolicyResult {
    uint32_t actions;
    int32_t device; // the device number when kNqAlertActDevice is set
};

namespace NqAlertPolicy {

// The map evaluated (a document of the policy map's content type); nil: the first resource of
// that type among the suite's resources. The bytes are the caller's and must stay while they
// are in use.
void SetDocument(const uint8_t* data, int32_t length);
// A copy of the suite's own map (nil when its resources have none).
NqMID* LoadShippedMap();
// The map for one evaluation: the set document, or the resource locked until the end of the
// object's life (no bytes when neither is there).
class PolicyDocument {
  public:
    PolicyDocument();
    ~PolicyDocument();
    PolicyDocument(const PolicyDocument&) = delete;
    PolicyDocument& operator=(const PolicyDocument&) = delete;
    const uint8_t* data() const { return fData; }
    int32_t length() const { return fLength; }

  private:
    NqResources* fResources = nullptr;
    NqResHandle fHandle{0, 0};
    const uint8_t* fData = nullptr;
    int32_t fLength = 0;
};
// Evaluates the map; false (no actions) when no user or alert element matches or the document is
// missing or malformed. Malformed structure is reported.
bool Evaluate(const char* activity, NqAlertImpl* alert, bool notHandled,
              NqAlertPolicyResult* result);
bool EvaluateDocument(const uint8_t* data, int32_t length, const char* activity,
                      const char* type, int32_t priority, bool notHandled,
                      NqAlertPolicyResult* result);
void Apply(NqAlertPresentation* state, NqAlertImpl* alert);
// Stops a running device timer; clears the shown state, sending a hide request when the alert
// was shown, unless `silent`.
void Stop(NqAlertPresentation* state, bool silent);

// Service requests.
NqEvent* MakeRequest(int32_t kind, NqAlertImpl* alert);
void PostRequest(int32_t kind, NqAlertImpl* alert);
bool IsRequest(const NqEvent* event);
NqAlertImpl* RequestAlert(const NqEvent* event);
int32_t RequestKind(const NqEvent* event); // -1 (asserted) when "req" is missing

// The device layer's alert timer (start with a number and the alert's type; stop by id).
typedef uint32_t (*TimerStart)(int32_t number, const char* type);
typedef void (*TimerStop)(uint32_t id);
void SetDeviceTimer(TimerStart start, TimerStop stop);

} // namespace NqAlertPolicy
