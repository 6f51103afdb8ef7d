// The dialog detour of navigation requests: an error, a redirect between secure and plain
// pages, or an authentication challenge that the stored credentials cannot answer asks the
// user through an engine dialog, whose answer retries or cancels the action.
#pragma once

#include <cstdint>

struct NqMID;
struct WBXMLDoc;

// Both entries of the detour's block table: (action, code, response headers).
void RetryDialogHandler(NqMID* action, int32_t code, NqMID* headers);
uint32_t RetryStatusDialogKind(int32_t status);
void RetryErrorDialog(NqMID* action, uint32_t kind, int32_t status);
void RetryAnswer(int32_t handle, uint32_t action, int32_t yes, NqMID* values);
void RetryAcknowledge(int32_t handle, uint32_t action, int32_t result, NqMID* values);

// The credential prompts: server (Authorization / WWW-Authenticate) and proxy.
struct RetryPromptRecord {
    int32_t requestHeader;
    int32_t challengeHeader;
    int32_t firstPrompt[2];  // before and after the realm, for a first request
    int32_t repeatPrompt[2]; // when the request already carried credentials
};
extern const RetryPromptRecord kRetryServerPrompt, kRetryProxyPrompt;
int32_t RetryAuthDialog(NqMID* action, const RetryPromptRecord* record);
void RetryAuthAnswer(int32_t handle, uint32_t context, int32_t ok, NqMID* answers);
bool RetryCrossesSecurity(NqMID* action, NqMID* previousUrl);
// A parked action sent again (RequestRetry); a navigation request first joins the page load's
// request group (a new load begun when none is open), so that stopping the page stops it too.
void RetrySendAgain(NqMID* action);
void RetryDetourEnd(NqMID* action);
// The engine's internal authentication page: 0, or 1 when its result cannot be read.
int32_t RetryAuthPageCancel(NqMID* action, WBXMLDoc* page, NqMID* value);
int32_t RetryAuthPageSubmit(NqMID* action, WBXMLDoc* page, NqMID* value);
