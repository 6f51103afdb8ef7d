// What the engine's entry points and navigation contexts use of the content slave, the dialogs
// and the browser services of the engine core: the content slave's record at the end of a
// navigation context, and the calls. nav_services_standin.cpp gives each its least form until
// they land.
#pragma once

#include <cstdint>

#include "browser/engine/browser/neighbours/request_calls.h"

struct NqMID;

// The content slave: the current request and result, the page's embedded loads, the content
// bits (bit 0 a document is held, bit 1 it is an engine page, bit 2 same page) and the current
// visit sequence.
struct NavContentSlave {
    RequestParams request;
    RequestResult result;
    uint32_t kidsSet; // ActionSet of the page's embedded loads
    uint32_t contentBits;
    uint32_t currentSequence;
};
constexpr uint32_t kContentHasDocument = 1, kContentEnginePage = 2, kContentSamePage = 4,
                   kContentFirstCard = 8; // the current card is its deck's first

void NavSlaveRelease(NavContentSlave* slave);
void NavRebuildCurrent(NqMID* ctx);
// The dialogs: a message dialog, the dialog state's reset, the active dialog's close, whether a
// request dialog is open.
void NavDialogOpenMessage(uint32_t kind, int32_t style, uint32_t message);
void NavDialogReset();
void NavDialogCloseActive();
int32_t NavDialogIsOpen();
// The browser services.
void NavRestartDisplay();
int32_t NavRestartPending(); // a display restart waits for the display to start
int32_t BrowserHandleCommandKey(uint32_t key);
void BrowserGoHomeFromStart(NqMID* ctx);
void NavProvisioningBootRequest();

// The stand-in's own: the command-key answer and a dialog shown as open.
void nav_services_standin_set_command_key(int32_t answer);
void nav_services_standin_set_dialog_open(int32_t open);
void nav_services_standin_reset();
