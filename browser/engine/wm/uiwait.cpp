// The wait indicator: the reason a wait started with, its 500 ms tick, and the glue's wait
// dialog, which always shows the latest reason it was given.
#include "browser/engine/wm/uitimer.h"

#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/glue/tv_wait.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

const UIWaitListener* gListener;

void glue_begin(int16_t reason) {
    TVWaitBegin(reason);
    if (gListener && gListener->shown) gListener->shown(reason);
}

} // namespace

void UISetWaitListener(const UIWaitListener* listener) {
    gListener = listener;
}

void UIWaitStart(int16_t reason) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    if (!ui->waiting) {
        ui->waitReason = reason;
        ui->waiting = 1;
        ui->waitTimer = int32_t(TimerStartFunc(kUIWaitDelay, kUITimerWait, 0));
        glue_begin(reason);
    } else if (reason != ui->waitReason) {
        // The glue shows the newest reason; the wait keeps the one it started with.
        TVWaitChangeReason(reason);
        if (gListener && gListener->shown) gListener->shown(reason);
    }
}

void UIWaitStartPublic(int16_t reason) {
    UIContextEnter();
    UIWaitStart(reason);
    UIContextLeave();
}

void UIWaitStop(int32_t refreshSoftKeys) {
    UIContext* ui = UIGetContext();
    if (!ui || !ui->waiting) return;
    ui->waiting = 0;
    ui->waitReason = kWaitNone;
    if (ui->waitTimer) TimerCancel(uint32_t(ui->waitTimer));
    ui->waitTimer = 0;
    TVWaitEnd();
    if (gListener && gListener->stopped) gListener->stopped();
    if (refreshSoftKeys && ui->numWindows > 0) {
        UIWindow* top = &ui->windows[ui->numWindows - 1];
        UISoftKeysAssign(top->softKeyMap, UIWindowTopDrawList(), &top->doc, nullptr,
                         UIWindowTopIsNotSymbolTable());
    }
    if (ui->numWindows > 0) UICardPaint(nullptr, -1, -1, nullptr, 1);
}

void UIWaitStopPublic(int32_t refreshSoftKeys) {
    UIContextEnter();
    UIWaitStop(refreshSoftKeys);
    UIContextLeave();
}

void UIWaitTick(int32_t restart) {
    UIContext* ui = UIGetContext();
    TVWaitTick();
    if (!ui) return;
    ui->waitTimer = 0;
    if (restart == 0 && ui->waiting)
        ui->waitTimer = int32_t(TimerStartFunc(kUIWaitDelay, kUITimerWait, 0));
}

void UIWaitRepaint() {
    UIContext* ui = UIGetContext();
    if (!ui || !ui->waiting) return;
    if (!NQ_CHECK_MSG(
            ui->waitReason != kWaitNone,
            "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).waiting && "
            "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).waitReason != kWaitNone"))
        return;
    if (!ui->waitTimer) ui->waitTimer = int32_t(TimerStartFunc(kUIWaitDelay, kUITimerWait, 0));
    glue_begin(ui->waitReason);
}

// The progress entries of the request feedback table that every page fetch of the engine gets:
// starting begins a wait for sending, data arriving turns it to receiving, and the request's
// end (either of its last two entries) ends the wait with the soft keys given again.
namespace {

void progress_starting(NqMID*) {
    UIWaitStartPublic(0);
}

int32_t progress_received(NqMID*, int32_t, int32_t, NqMID*) {
    UIWaitStartPublic(1);
    return 1;
}

void progress_ended(NqMID*) {
    UIWaitStopPublic(1);
}

void progress_finished(NqMID*, int32_t, int32_t) {
    UIWaitStopPublic(1);
}

const RequestFeedbackTable kProgressFeedback = {
    progress_starting, nullptr, nullptr,        nullptr,           nullptr,
    progress_received, nullptr, progress_ended, progress_finished, nullptr,
};

} // namespace

const RequestFeedbackTable* UIWaitProgressFeedback() {
    return &kProgressFeedback;
}

void UIWaitProgressEnd() {
    UIWaitStopPublic(1);
}
