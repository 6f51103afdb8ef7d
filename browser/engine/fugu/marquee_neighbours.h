// What marquees and tickers ask of the WML interface manager: the deferral while its interface
// timer runs, the scroll settings, its ticker timer and the marquee timer's entry.
// marquee_neighbours_standin.cpp gives each its least form until the manager's timers land.
#pragma once

#include <cstdint>

struct DrawList;

// While the interface timer runs: a 200 ms timer of `function` with `argument` is started (its
// id stored in *slot when given) and the answer is 1; otherwise 0 and nothing is started.
int32_t UITimerDefer(int32_t* slot, int32_t function, uint32_t argument);
// "ui:scroll.dist" (which 0, default 6 pixels) or "ui:scroll.time" (1, default 200 ms).
int32_t UIScrollSetting(int32_t which);
// The UI manager's ticker: started (1) or one step (0); whether its timer runs.
void UITickerStart(int32_t start);
int32_t UITickerRunning();
// The engine timer table's marquee entry (function 8): a step of the top list's marquee at the
// argument's index.
void UIMarqueeTimer(uint32_t index);
void UITimerFuncMarquee(uint32_t argument, uint32_t extra);

// The stand-in's hooks: the list its marquee timer steps; the interface timer running; the
// ticker starts asked.
void marquee_standin_set_list(DrawList* list);
void marquee_standin_set_busy(int32_t busy);
int32_t marquee_standin_ticker_starts();
void marquee_standin_reset();
