// What the request object reaches beyond its response operations, for the fuzz target: no
// action is ever started (the target feeds the operations itself), and no dialog opens (the
// target's owner answers errors).
#include "browser/framework/net/nq_net_dialog.h"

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

// The request manager never runs here: the target never starts a request, it feeds the
// response operations itself.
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
