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
