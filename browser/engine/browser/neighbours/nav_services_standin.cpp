// Stand-in of the content slave, the dialogs and the browser services until they land: the
// slave's record holds its references, the rest goes to the stand-ins' log.
#include "browser/engine/browser/neighbours/nav_services.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

namespace {

int32_t gCommandKey;
int32_t gDialogOpen;

} // namespace

void nav_services_standin_set_command_key(int32_t answer) {
    gCommandKey = answer;
}

void nav_services_standin_set_dialog_open(int32_t open) {
    gDialogOpen = open;
}

void nav_services_standin_reset() {
    gCommandKey = 0;
    gDialogOpen = 0;
}

void NavSlaveRelease(NavContentSlave* slave) {
    RequestParamsRelease(&slave->request);
    RequestResultRelease(&slave->result);
    if (slave->kidsSet) ActionSetFree(word_ptr<NqMID>(slave->kidsSet));
    nq_memset(slave, 0, sizeof *slave);
}

void NavRebuildCurrent(NqMID*) {
    EngineStandinLog("NavRebuildCurrent");
}

void NavDialogOpenMessage(uint32_t kind, int32_t style, uint32_t message) {
    EngineStandinLog("NavDialogOpenMessage %x %d %u", kind, style, message);
}

void NavDialogReset() {}

void NavDialogCloseActive() {}

int32_t NavDialogIsOpen() {
    return gDialogOpen;
}

void NavRestartDisplay() {
    EngineStandinLog("NavRestartDisplay");
}

int32_t NavRestartPending() {
    return 0;
}

int32_t BrowserHandleCommandKey(uint32_t) {
    return gCommandKey;
}

void BrowserGoHomeFromStart(NqMID*) {
    EngineStandinLog("BrowserGoHomeFromStart");
}

void NavProvisioningBootRequest() {
    EngineStandinLog("NavProvisioningBootRequest");
}
