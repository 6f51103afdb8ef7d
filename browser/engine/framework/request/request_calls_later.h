// What the request actions and the manager use of the layers that come later: the certificate
// store, the user agent's pending load, the new-action start (local sources,
// cache, Retry-After) and the handlers of replies, pushes and cache events. Until they land,
// request_later_standin.cpp gives each its least form.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

void CertStoreFree(void* store);
// Abandons the engine's pending page load when the action is the one loading it.
void NavGoClearPendingFor(NqMID* action);
// The kick's start of a new action (popped off the new queue, the queue's reference passed on).
void RequestStartNew(NqMID* action);
// Network events handed on by the manager.
void CacheClearMarks();
void PushBearerChanged();
void RequestWspReply(NqMID* reply);
void RequestWspSegment(NqMID* segment);
void RequestWspFailure(NqMID* action, uint16_t code);
void CacheSetClock(uint32_t seconds);
void PushDataArrived(NqMID* buffer);
// Legacy device event 15 with the text "bearerchanged".
void NetPostBearerChanged();

// Responses and retries: the action sent again with its saved consumers (the dialog detour's
// answer); the network status text of a status or request-manager code as a new handle.
void RequestRetry(NqMID* action);
NqMID* NetStatusText(int32_t status);

// A function that the WSP reply handlers call (code 72 or 120 with the message, 81 with the
// action and its failure code) before they drop the message; null: logged only.
using RequestLaterWsp = void (*)(int32_t code, NqMID* message, NqMID* action, uint16_t failure);
void request_later_set_wsp(RequestLaterWsp handler);

// A function that RequestRetry calls (the host tool sends the action again); null: logged.
using RequestLaterRetry = void (*)(NqMID* action);
void request_later_set_retry(RequestLaterRetry retry);
