// The one active dialog, its handles and answers, and message dialogs.
#include "browser/engine/browser/dialog/nav_dialog.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

DialogState gDialogState;

namespace {

void release_record(DialogRecord* record) {
    if (record->content) GlueMemRelease(record->content);
    if (record->close) record->close(record->user);
    else if (record->user) GlueMemRelease(word_ptr<NqMID>(record->user));
    nq_memset(record, 0, sizeof *record);
}

// Takes the active record out and ends it with the answer; values are released afterwards.
void end_active(int32_t result, NqMID* values) {
    DialogRecord record = gDialogState.active;
    nq_memset(&gDialogState.active, 0, sizeof gDialogState.active);
    gDialogState.fromRequest = 0;
    if (record.result) record.result(record.handle, record.user, result, values);
    release_record(&record);
    if (values) GlueMemRelease(values);
}

// The device dialog goes when the engine ends a dialog itself (a dialog the user answered on
// the device is gone already).
void close_device_dialog() {
    if (TVDeviceDialogShown()) TVCloseDeviceDialog();
}

// Zeroes a text's bytes before its block goes (passwords).
void wipe(NqMID* mid) {
    if (!mid) return;
    int32_t n = GlueGetMIDSize(mid);
    if (n > 0) {
        nq_memset(GlueMemLock(mid), 0, size_t(n));
        GlueMemUnlock(mid);
    }
}

} // namespace

void DialogStateReset() {
    nq_memset(&gDialogState, 0, sizeof gDialogState);
}

namespace {

int32_t open_dialog(uint32_t kind, int32_t style, NqMID* content, uint32_t user,
                    DialogCloseCallback close, DialogResultCallback result, int32_t hasExtra,
                    uint32_t extra) {
    DialogRecord& a = gDialogState.active;
    if (a.handle) { // superseded: its opener hears 0
        DialogRecord old = a;
        nq_memset(&a, 0, sizeof a);
        gDialogState.fromRequest = 0;
        if (old.result) old.result(old.handle, old.user, 0, nullptr);
        release_record(&old);
        close_device_dialog();
    }
    int32_t handle = gDialogState.counter == -1 ? 1 : gDialogState.counter + 1;
    gDialogState.counter = handle;
    a.kind = kind;
    a.style = uint8_t(style);
    a.content = content;
    if (content) GlueMemRetain(content);
    a.user = user;
    a.close = close;
    a.result = result;
    a.handle = handle;
    a.extra = extra;
    a.hasExtra = hasExtra;
    const char* text = content ? static_cast<const char*>(GlueMemLock(content)) : "";
    int32_t shown = hasExtra ? TVOpenDeviceDialogEx(kind, text, extra) : TVOpenDeviceDialog(kind, text);
    if (content) GlueMemUnlock(content);
    if (shown && gDialogState.active.handle == handle) return handle;
    if (gDialogState.active.handle == handle) { // refused: the opener's data goes at once
        DialogRecord refused = gDialogState.active;
        nq_memset(&gDialogState.active, 0, sizeof gDialogState.active);
        release_record(&refused);
    }
    return 0;
}

} // namespace

int32_t DialogOpen(uint32_t kind, int32_t style, NqMID* content, uint32_t user,
                   DialogCloseCallback close, DialogResultCallback result) {
    return open_dialog(kind, style, content, user, close, result, 0, 0);
}

int32_t DialogOpenEx(uint32_t kind, int32_t style, NqMID* content, uint32_t user,
                     DialogCloseCallback close, DialogResultCallback result, uint32_t extra) {
    return open_dialog(kind, style, content, user, close, result, 1, extra);
}

void DialogClose(int32_t handle) {
    NQ_ASSERT_MSG(gDialogState.active.handle == handle && handle > 0,
                  "gDialogState.active.handle == handle && handle > 0");
    DialogRecord record = gDialogState.active;
    nq_memset(&gDialogState.active, 0, sizeof gDialogState.active);
    gDialogState.fromRequest = 0;
    release_record(&record);
    close_device_dialog();
}

void DialogCloseActive() {
    if (gDialogState.active.handle) DialogClose(gDialogState.active.handle);
}

int32_t DialogActiveHandle() {
    return gDialogState.active.handle;
}

int32_t DialogRequestActive() {
    return gDialogState.active.handle && gDialogState.fromRequest ? 1 : 0;
}

void DialogCancelRequest() {
    if (!DialogRequestActive()) return;
    close_device_dialog();
    end_active(0, nullptr);
}

int32_t DialogComplete(int32_t result, const char* const* values, int32_t count) {
    NQ_ASSERT_MSG(gDialogState.active.handle, "gDialogState.active.handle");
    if (!gDialogState.active.handle) return 0; // no dialog: nothing to answer
    NqMID* list = nullptr;
    if (count && values && (gDialogState.active.kind >> 16) == kDialogClassCredentials) {
        list = GlueMemNewFromBytes("", 1);
        list = VarsSetValueStr(list, "user", values[0] ? values[0] : "");
        if (count > 1) list = VarsSetValueStr(list, "pass", values[1] ? values[1] : "");
    }
    NqMID* kept = list;
    if (kept) GlueMemRetain(kept);
    // Answered here (not through the device dialog): the device dialog ends first, before the
    // opener may open the next one.
    close_device_dialog();
    end_active(result, list);
    wipe(kept); // the password leaves no copy behind
    if (kept) GlueMemRelease(kept);
    return 1;
}

int32_t DialogCompleteHandle(int32_t handle, int32_t result, const char* const* values,
                             int32_t count) {
    if (handle <= 0 || handle != gDialogState.active.handle) return 0;
    return DialogComplete(result, values, count);
}

int32_t DialogShowRequest(uint32_t kind, int32_t style, NqMID* request) {
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    uint16_t message = r->message;
    DialogCloseCallback close = r->close;
    DialogResultCallback result = r->result;
    GlueMemUnlock(request);
    const char* text = TVGetResource(message);
    NqMID* content = GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
    int32_t handle = DialogOpen(kind, style, content, ptr_word(request), close, result);
    GlueMemRelease(content);
    if (!handle) return 0;
    gDialogState.fromRequest = 1;
    return 1;
}

int32_t BrowserShowMessage(uint32_t kind, int32_t style, uint32_t message) {
    NqMID* request = GlueMemAlloc(int32_t(sizeof(DialogRequest)), 0);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    r->message = uint16_t(message);
    GlueMemUnlock(request);
    DialogShowRequest(kind, style, request); // the request goes with the dialog's record
    return 0;
}

void BrowserShowAlert(uint32_t message) {
    BrowserShowMessage(0x10050, 1, message);
}
