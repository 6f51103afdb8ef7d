// The conflict detour: a trusted 409 carries a management document. Its body goes to the remote
// management module, which holds the page request until a "retry" sends it again; a request it
// does not take hears the 409 (a navigation of the running engine gets its message instead).
#include "browser/engine/browser/browser.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint8_t kDocTrusted = 0x02;
constexpr uint32_t kMessageNotManaged = 5128;

void conflict_end(NqMID* action, int32_t code, NqMID*);

const RequestBlockTable kConflictBlock = {conflict_end, conflict_end};

const RequestFeedbackTable kConflictFeedback = {};

void forget(NqMID* action) {
    MmcForgetHeldRequest(action);
}

// Both entries. The action has read the 409 to its end (it is still running) or was cancelled
// meanwhile (already out of the running queue).
void conflict_end(NqMID* action, int32_t code, NqMID*) {
    bool running = RequestIsRunning(action);
    if (running) RequestFinished(action, RequestGetProxy(action));
    if (code >= 100 && running) {
        // Parked, so that the module's "retry" can send it again through the queues.
        RequestPark(action);
        RequestResult document;
        bool navigation;
        {
            ActionLock a(action);
            document = a->document;
            navigation = (a->controlFlags & kReqNavRequest) != 0;
        }
        if (!MmcStartHeldRequest(action, &document)) {
            DetourEnd(action);
            // The action's own consumers hear the end: a navigation of the running engine
            // quietly (the engine's message says why), any other request the 409 itself.
            bool message = navigation && browser_globals_ptr;
            if (message) BrowserPostEventEx(kEvMessage116, kMessageNotManaged, 0);
            RequestCancelInQueues(action, 1, message ? kReqCancelled : code);
        }
    } else {
        // A cut response or a cancel: the action's own consumers hear it.
        DetourEnd(action);
        RequestDeliverFailure(action, code < 100 ? code : kRespMalformed);
    }
    if (running) RequestRelease(action); // the running queue's
}

} // namespace

int32_t RequestConflictDetour(NqMID* action) {
    uint32_t block;
    bool trusted;
    {
        ActionLock a(action);
        block = a->block;
        trusted = (a->document.docFlags & kDocTrusted) != 0;
    }
    if (!trusted || block == ptr_word(&kConflictBlock)) return 0;
    if (!NQ_CHECK_MSG(!DetourActive(action), "cannot stack MMC conflicts")) return 0;
    return DetourBeginEx(action, ptr_word(&kConflictBlock), 0, ptr_word(&kConflictFeedback), forget,
                         true);
}
