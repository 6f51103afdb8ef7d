// What the request actions and the manager use of the layers built beside them (the user
// agent's pending load is the navigation road's, browser/engine/browser/nav/nav.h): the
// new-action start (local sources, cache, Retry-After: request_start.cpp) and the response
// operations the HTTP client reports through (response/response_ops.cpp). The handlers of
// network events are the cache's (cache_policy.h), the push layer's (push_sl_run.h) and the
// legacy events' (nq_legacy_events.h).
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

// The kick's start of a new action (popped off the new queue, the queue's reference passed on).
void RequestStartNew(NqMID* action);
// The legacy device event the manager posts when a bearer came up or changed.
constexpr int32_t kLegacyBearerChanged = 15;

// The response operations the HTTP client reports through: the headers (0 refuses: the
// request ends), a piece of the body (1 taken, 0 not yet, -1 refused; flag 0x80 ends the
// message, its low seven bits an error code), a final failure, and a failure the manager may
// send again (restart: from the start of its detours).
int32_t ResponseStart(NqMID* action, int32_t status, NqMID* headers, int32_t remaining);
int32_t ResponseData(NqMID* action, NqMID* data, int32_t count, int32_t flags);
void ResponseFail(NqMID* action, int32_t code);
void ResponseFailRetry(NqMID* action, int32_t code, bool restart);

// Responses and retries: the action sent again with its saved consumers (the dialog detour's
// answer; built with the responses, response/response.h). (The network status text of a status
// or request-manager code: NqNetStatusMessage, browser/framework/net/nq_net_status.h.)
void RequestRetry(NqMID* action);
// For host tools whose navigations make their own action records (no manager queue holds
// them): RequestRetry of such an action calls this after the reset, to send it again; null:
// nothing more happens.
using RequestLaterRetry = void (*)(NqMID* action);
void request_later_set_retry(RequestLaterRetry retry);
