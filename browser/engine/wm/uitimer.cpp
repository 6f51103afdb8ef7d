// The interface manager's timers: the interface timer and the deferral it imposes, the key
// throttle, the ticker, the blink and the image and marquee steps, each a function of the
// engine's timer table.
#include "browser/engine/wm/uitimer.h"

#include <cstdlib>
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The defaults of smooth scrolling at the middle speed.
constexpr int32_t kDefaultScrollDist = 6;
constexpr int32_t kDefaultScrollTime = 200;

// A page laid out and shown outside the window stack (by a host of the layout alone).
DrawList* gLooseList;

void stop_timer(int32_t* id) {
    if (*id) TimerCancel(uint32_t(*id));
    *id = 0;
}

void pending_repaint(UIContext* ui) {
    if (ui && ui->numWindows > 0) UICardPaint(nullptr, -1, -1, nullptr, 1);
}

} // namespace

void UIInterfaceTimerRestart() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    stop_timer(&ui->uiTimer);
    ui->uiTimer = int32_t(TimerStartFunc(kUIInterfaceDelay, kUITimerInterface, 0));
    UIContextLeave();
}

int32_t UITimerDefer(int32_t* slot, int32_t function, uint32_t argument) {
    UIContext* ui = UIGetContext();
    if (!ui || !ui->uiTimer) return 0;
    uint32_t id = TimerStartFunc(kUIInterfaceDelay, function, argument);
    if (slot) *slot = int32_t(id);
    return 1;
}

int32_t UIKeyThrottleActive() {
    UIContext* ui = UIGetContext();
    return ui && ui->keyThrottle != 0 ? 1 : 0;
}

int32_t UIIsScrollKey(const BrowserEvent* event) {
    if (!event || event->type != 1 || int32_t(event->code) < 0) return 0;
    uint32_t key = event->code & 0xFF;
    return key == 212 || key == 213 ? 1 : 0;
}

int32_t UIScrollSetting(int32_t which) {
    const char* key = which == 0 ? "ui:scroll.dist" : "ui:scroll.time";
    int32_t value = which == 0 ? kDefaultScrollDist : kDefaultScrollTime;
    NqMID* m = BrowserConfigGet(key);
    if (!m) return value;
    // Decimal text of at most 9 characters; anything else keeps the default.
    char text[10] = "";
    int32_t size = GlueGetMIDSize(m);
    const char* p = static_cast<const char*>(GlueMemLock(m));
    int32_t n = 0;
    while (p && n < size && n < 9 && p[n]) {
        text[n] = p[n];
        n++;
    }
    text[n] = 0;
    GlueMemUnlock(m);
    GlueMemRelease(m);
    char* end = nullptr;
    long parsed = n ? strtol(text, &end, 10) : 0;
    if (n && end && *end == 0 && parsed >= 0) value = int32_t(parsed);
    return value;
}

int32_t UIScrollSettingPublic(int32_t which) {
    UIContextEnter();
    int32_t value = UIScrollSetting(which);
    UIContextLeave();
    return value;
}

void UITickerStep(int32_t start) {
    UIContext* ui = UIGetContext();
    int32_t time = UIScrollSetting(1);
    if (!ui || ui->numWindows == 0) return;
    if (start) stop_timer(&ui->tickerTimer); // a second start does not run a second chain
    if (UITimerDefer(&ui->tickerTimer, kUITimerTicker, 0)) return;
    if (!start) {
        int32_t distance = UIScrollSetting(0);
        if (int16_t(DrawListAnimate(UIWindowTopDrawList(), distance, -1)) < 0) {
            ui->tickerTimer = 0;
            pending_repaint(ui);
            return;
        }
    }
    ui->tickerTimer = int32_t(TimerStartFunc(time, kUITimerTicker, 0));
    pending_repaint(ui);
}

void UITickerStart(int32_t start) {
    UIContextEnter();
    UITickerStep(start);
    UIContextLeave();
}

void UITickerStop() {
    if (UIContext* ui = UIGetContext()) stop_timer(&ui->tickerTimer);
}

int32_t UITickerRunning() {
    UIContext* ui = UIGetContext();
    return ui && ui->tickerTimer ? 1 : 0;
}

void UIBlinkStep(int32_t start) {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows == 0) return;
    if (start) stop_timer(&ui->blinkTimer);
    if (UITimerDefer(&ui->blinkTimer, kUITimerBlink, 0)) return;
    if (!start) {
        UIContextEnter(); // the top window's list is reached only inside the manager
        DrawListBlink(UIWindowTopDrawList());
        UIContextLeave();
    }
    ui->blinkTimer = int32_t(TimerStartFunc(kUIBlinkDelay, kUITimerBlink, 0));
    pending_repaint(ui);
}

void UIBlinkStart(int32_t start) {
    UIContextEnter();
    UIBlinkStep(start);
    UIContextLeave();
}

void UIBlinkStop() {
    if (UIContext* ui = UIGetContext()) stop_timer(&ui->blinkTimer);
}

int32_t UIBlinkRunning() {
    UIContext* ui = UIGetContext();
    return ui && ui->blinkTimer ? 1 : 0;
}

void UIImageAnimationTimer(uint32_t index) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    if (ui->numWindows > 0) {
        DrawListAnimateImage(UIWindowTopDrawList(), int32_t(index));
        pending_repaint(ui);
    }
    UIContextLeave();
}

void UISetLooseList(DrawList* list) {
    gLooseList = list;
}

void UIMarqueeTimer(uint32_t index) {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows == 0) {
        // Without a window the step belongs to the page a host shows on its own.
        if (gLooseList) DrawListAnimate(gLooseList, 0, int32_t(index));
        return;
    }
    UIContextEnter();
    if (ui->numWindows > 0) {
        DrawListAnimate(UIWindowTopDrawList(), 0, int32_t(index));
        pending_repaint(ui);
    }
    UIContextLeave();
}

void UIKeyThrottleTimer() {
    if (UIContext* ui = UIGetContext()) ui->keyThrottle = 0;
}

void UIInterfaceTimerFired() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    ui->uiTimer = 0;
    // A page still being laid out region by region continues now that the keys are quiet.
    DrawList* list = ui->numWindows > 0 ? UIWindowTopDrawList() : nullptr;
    if (list && list->regions && !ProgressiveDone(list)) BrowserPostEventEx(100, 0, 0);
    UIContextLeave();
}

// The engine's timer table reaches the manager through these (argument, extra) adapters.
void UITimerFuncWait(uint32_t, uint32_t) {
    UIWaitTick(0);
}
void UITimerFuncTicker(uint32_t, uint32_t) {
    UITickerStart(0);
}
void UITimerFuncBlink(uint32_t, uint32_t) {
    UIBlinkStart(0);
}
void UITimerFuncImage(uint32_t argument, uint32_t) {
    UIImageAnimationTimer(argument);
}
void UITimerFuncMarquee(uint32_t argument, uint32_t) {
    UIMarqueeTimer(argument);
}
void UITimerFuncKeyThrottle(uint32_t, uint32_t) {
    UIKeyThrottleTimer();
}
void UITimerFuncInterface(uint32_t, uint32_t) {
    UIInterfaceTimerFired();
}
