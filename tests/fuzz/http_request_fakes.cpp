// What the request object reaches beyond its stream callbacks, for the fuzz target: no action
// is ever started (the target feeds the callbacks itself), and no dialog opens (the target's
// owner answers errors).
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/framework/net/nq_net_dialog.h"

NqRequestAction* RequestStart(const NqRequestRecord*) {
    __builtin_trap();
}
void RequestCancel(NqRequestAction*, bool) {}
void RequestRelease(NqRequestAction*) {}
void RequestRetry(NqRequestAction*, void*, NqRefCnt*) {}
bool RequestSetCredentials(NqRequestAction*, const char*, const char*) {
    return false;
}
const char* RequestGetFinalUrl(const NqRequestAction*) {
    return nullptr;
}

NqNetDialog::NqNetDialog(int32_t, int32_t, void*, Completion) {
    __builtin_trap();
}
NqNetDialog* NqNetDialog::NewAuthentication(int32_t, const char*, void*, Completion) {
    __builtin_trap();
}
NqNetDialog::~NqNetDialog() {}
bool NqNetDialog::HandleEvent(NqEvent*) {
    return false;
}
NqCertificate* RequestGetServerCertificate(const NqRequestAction*) {
    return nullptr;
}
NqSecInfo* RequestGetSecurityInfo(const NqRequestAction*) {
    return nullptr;
}

// The request manager never runs here: the request object takes the direct exchange (whose
// entry points above the target never reaches).
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_flow.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/net/nq_net_proxy.h"

const RequestFeedbackTable gRequestEmptyFeedback = {};
bool ReqManGetAvailable() {
    return false;
}
NqMID* RequestStart(const RequestAction*) {
    __builtin_trap();
}
void RequestCancel(NqMID*, int32_t) {}
void RequestHoldReading(NqMID*) {}
void RequestResumeReading(NqMID*) {}
void RequestRelease(NqMID*) {}
void RequestRetain(NqMID*) {}
void RequestRetry(NqMID*) {}
bool RequestQueueHas(RequestQueueId, NqMID*) {
    return false;
}
void RequestParamsAddRef(RequestParams*) {}
void RequestParamsRelease(RequestParams*) {}
ActionLock::ActionLock(NqMID*) : fAction(nullptr), fRecord(nullptr) {
    __builtin_trap();
}
ActionLock::~ActionLock() {}
void ProxyAddRef(NqNetProxyInstance*) {}
void ProxyRelease(NqNetProxyInstance*) {}
int32_t AuthAnswerGiven(const char*, uint8_t, NqMID*, NqMID*, int32_t, const char*, const char*) {
    return 0;
}
NqMID* MimeBasicCredentials(NqMID*, NqMID*) {
    return nullptr;
}
void NqNetProxy::Destroy() {}
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/framework/net/nq_certificate.h"
const char* CertInfoText(const CertInfo*, int32_t) {
    return "";
}
NqCertificate* NqCertificate::FromTexts(uint8_t, const char* const*, NqCertificate*) {
    return nullptr;
}
// Security answers come only from a managed action's TLS connection.
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/framework/net/nq_certificate.h"
const char* TlsCipherName(uint16_t) {
    __builtin_trap();
}
NqSecInfo::NqSecInfo(const char*) {
    __builtin_trap();
}
NqSecInfo::NqSecInfo(int32_t) {
    __builtin_trap();
}
