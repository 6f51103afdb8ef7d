// Engine services beside the event dispatch: page requests of a context, the provisioning boot
// request, the display restart, the command-key test of the soft keys, the home URL and the
// memory reclaim entry.
#pragma once

#include <cstdint>

struct NqMID;
struct RequestAction;

NqMID* BrowserStartPageRequest(NqMID* ctx, const RequestAction* action);
void BrowserPrepareAndStart(NqMID* ctx, NqMID* action);
NqMID* BrowserPendingRequest();
void BrowserProvisioningBoot();
void BrowserStopAllLoads();
void NavRestartDisplay();
int32_t NavRestartPending(); // a display restart waits for the display to start
void NavRestartDone();
int32_t BrowserHandleCommandKey(uint32_t key);
int32_t BrowserMarqueeLimit(); // 10: the marquees one page may run
int32_t BrowserHasChild8();
void BrowserGoHomeFromStart(NqMID* ctx);
void BrowserMarkRestart();
NqMID* BrowserPhoneHomeUrl(); // a new handle
// The certificate chains (the certificate store's records) of the shown page's secure
// connections, the main page's own first, as a new handle of 32-bit words; null without one.
NqMID* BrowserRequestSecurityList();
int32_t BrowserReclaimMemory();
void BrowserTimer14();
