// The interface manager's animations and busy indicator on the engine's timers: the interface
// timer that keeps animations quiet while the user presses keys, the ticker of a focused long
// link, the blink, the image and marquee steps, and the wait indicator that the glue shows.
#pragma once

#include <cstdint>

struct RequestFeedbackTable;

struct BrowserEvent;
struct DrawList;

// Timer functions of the engine's table that the manager serves.
enum : int32_t {
    kUITimerWait = 4,
    kUITimerTicker = 5,
    kUITimerBlink = 6,
    kUITimerImage = 7,
    kUITimerMarquee = 8,
    kUITimerKeyThrottle = 10,
    kUITimerInterface = 11,
};
constexpr int32_t kUIInterfaceDelay = 200; // ms: the interface timer and a deferred step
constexpr int32_t kUIWaitDelay = 500;
constexpr int32_t kUIBlinkDelay = 1000;
constexpr int16_t kWaitNone = -1;

// The interface timer (function 11) stopped and started again; the layout calls it for each
// event it handles.
void UIInterfaceTimerRestart();
// While the interface timer runs: a 200 ms timer of `function` with `argument` is started (its
// id stored in *slot when given) and the answer is 1; otherwise 0 and nothing is started. Image
// refresh, marquee steps and progressive layout do their work only on 0.
int32_t UITimerDefer(int32_t* slot, int32_t function, uint32_t argument);
int32_t UIKeyThrottleActive();
// A key event (type 1) with a non-negative code whose low byte is 212 or 213.
int32_t UIIsScrollKey(const BrowserEvent* event);
// "ui:scroll.dist" (which 0, default 6 pixels) or "ui:scroll.time" (1, default 200 ms); an
// absent, empty or unreadable setting gives the default.
int32_t UIScrollSetting(int32_t which);
int32_t UIScrollSettingPublic(int32_t which);

// The ticker of the focused multi-line link: start 1 starts it, 0 is one step (the draw list's
// ticker moved by the distance; a negative answer ends it). UITickerStart enters the manager.
void UITickerStep(int32_t start);
void UITickerStart(int32_t start);
void UITickerStop();
int32_t UITickerRunning();
// The blink: start 1 starts it, 0 is one blink tick of the top list, every 1000 ms.
void UIBlinkStep(int32_t start);
void UIBlinkStart(int32_t start);
void UIBlinkStop();
int32_t UIBlinkRunning();

// The timer functions' entry points (the engine's timer table calls them): 4 the wait tick,
// 5 the ticker step, 6 the blink step, 7 an image animation step of drawable `index`, 8 a
// marquee step of drawable `index`, 10 the key throttle's end, 11 the interface timer's end.
void UIWaitTick(int32_t restart);
void UIImageAnimationTimer(uint32_t index);
void UIMarqueeTimer(uint32_t index);
void UIKeyThrottleTimer();
// The list of a page shown outside the window stack (a host that lays a page out and paints it
// on its own, without the engine's windows): the marquee steps move it while no window is open;
// null forgets it.
void UISetLooseList(DrawList* list);
void UIInterfaceTimerFired();

// The wait indicator. Start: the first reason is kept in waitReason, a later different one is
// only handed to the glue; the same one again does nothing. Stop: only while waiting; the top
// window's soft keys given again when refreshSoftKeys is set. The Public forms enter.
void UIWaitStart(int16_t reason);
void UIWaitStartPublic(int16_t reason);
void UIWaitStop(int32_t refreshSoftKeys);
void UIWaitStopPublic(int32_t refreshSoftKeys);
// A repaint while waiting shows the wait again (its timer started when it does not run).
void UIWaitRepaint();
// The interface manager's progress display as a request feedback table, for the engine's page
// fetches: its first entry starts a wait with reason 0, its sixth with reason 1 (answering 1),
// its eighth and ninth stop the wait with the soft keys given again; the others are empty.
const RequestFeedbackTable* UIWaitProgressFeedback();
// A page fetch's reply taken or the fetch cancelled: its wait ends with the soft keys given
// again. The request's own end never reaches the table then: the network glue drops it once it
// delivered the reply of an action it intercepts, and a cancel reports nothing.
void UIWaitProgressEnd();

// What the glue was told, for browse and the tests: a wait shown with a reason, a wait ended.
struct UIWaitListener {
    void (*shown)(int32_t reason);
    void (*stopped)();
};
void UISetWaitListener(const UIWaitListener* listener);

// The entries of the engine's timer table (argument, extra): functions 4, 5, 6, 7, 8, 10, 11.
void UITimerFuncWait(uint32_t argument, uint32_t extra);
void UITimerFuncTicker(uint32_t argument, uint32_t extra);
void UITimerFuncBlink(uint32_t argument, uint32_t extra);
void UITimerFuncImage(uint32_t argument, uint32_t extra);
void UITimerFuncMarquee(uint32_t argument, uint32_t extra);
void UITimerFuncKeyThrottle(uint32_t argument, uint32_t extra);
void UITimerFuncInterface(uint32_t argument, uint32_t extra);
