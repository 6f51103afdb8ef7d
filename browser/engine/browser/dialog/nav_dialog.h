// The engine's one device dialog at a time (gDialogState): handles counting up, the opener's
// answer through its result callback (0 when a newer dialog supersedes it), the user-name and
// password answer of class 4 as a variable list, message dialogs of engine resource texts,
// and the security prompt before a move between secure and plain pages.
#pragma once

#include <cstdint>

#include "browser/engine/browser/slave/nav_slave.h"

struct NqMID;

// (handle, user data, result, values): values is a variable list or null; the callee may
// keep it only by taking a reference.
using DialogResultCallback = void (*)(int32_t handle, uint32_t user, int32_t result, NqMID* values);
using DialogCloseCallback = void (*)(uint32_t user);

struct DialogRecord {
    uint32_t kind; // class << 16 | number; class 4: user name and password
    uint8_t style;
    uint8_t unused[3];
    NqMID* content;
    uint32_t user;
    DialogCloseCallback close;
    DialogResultCallback result;
    int32_t handle;
    uint32_t extra;
    int32_t hasExtra;
};

struct DialogState {
    int32_t counter;
    DialogRecord active;
    uint8_t fromRequest;
};
extern DialogState gDialogState;

constexpr uint32_t kDialogClassCredentials = 4;

void DialogStateReset();
int32_t DialogOpen(uint32_t kind, int32_t style, NqMID* content, uint32_t user,
                   DialogCloseCallback close, DialogResultCallback result);
int32_t DialogOpenEx(uint32_t kind, int32_t style, NqMID* content, uint32_t user,
                     DialogCloseCallback close, DialogResultCallback result, uint32_t extra);
void DialogClose(int32_t handle);
void DialogCloseActive();
int32_t DialogActiveHandle(); // 0 when none
int32_t DialogRequestActive();
void DialogCancelRequest();
// Ends the active dialog with the user's answer: 0 when no dialog is active (nothing done).
int32_t DialogComplete(int32_t result, const char* const* values, int32_t count);
// The same for the dialog of handle: nothing (0) when that dialog is no longer the active one.
int32_t DialogCompleteHandle(int32_t handle, int32_t result, const char* const* values,
                             int32_t count);

// A dialog request (one handle, zero-filled).
using DialogRequestReset = void (*)(NqMID* request);
struct DialogRequest {
    uint32_t context;
    NavTaskRecord task;
    uint32_t action; // the request action's handle, one reference
    uint16_t message;
    uint16_t unused;
    DialogCloseCallback close;
    DialogResultCallback result;
    DialogRequestReset reset;
};
int32_t DialogShowRequest(uint32_t kind, int32_t style, NqMID* request);
int32_t BrowserShowMessage(uint32_t kind, int32_t style, uint32_t message);
void BrowserShowAlert(uint32_t message);

// -1 leaving a secure page, 1 entering one, 0 no change.
int32_t BrowserSecurityTransition(NqMID* ctx, const NavTaskRecord* task, NqMID* action);
void BrowserSecurityPromptOpen(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                               uint32_t message);
// Asks when a navigation crosses and prompts are on: 1 when the prompt opened (the navigation
// waits for its answer), 0 when the navigation may go on.
int32_t BrowserSecurityCheck(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                             uint32_t message);
int32_t BrowserSecurityPromptAnswer(WBXMLDoc* doc, NqMID* expression);
// The context made for the prompt shown as an engine page: it carries the prompt's request (the
// navigation held) as its user data, given back when the context ends (one reference, the
// caller's). Only such a context answers the page's GoSecure.
NqMID* BrowserSecurityPromptContext(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                                    uint32_t message);
// The prompt shown as an engine page ("internal:security-prompt", card "prompt", its message in
// the variable "e"): a context of BrowserSecurityPromptContext in the dialog popup's slot over
// the current page, whose soft keys answer through GoSecure; the page goes once answered. What
// BrowserSecurityPromptOpen shows when the glue shows no dialog. Null when it cannot be shown.
NqMID* BrowserSecurityPromptPage(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                                 uint32_t message);
// The engine's remembered secure state (kept by the navigation layer).
void BrowserSetSecurePage(int32_t secure, NqMID* url);
