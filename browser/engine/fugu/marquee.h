// Marquees, tickers and group painting. A marquee (kind 49) follows the drawables laid out
// inside it (flag kDrawInMarquee) and scrolls them sideways on its own engine timer (function
// 8); a focused link whose text runs over several lines is shown as a ticker that the UI
// manager's scroll timer steps. While a marquee is stepped or painted its own ticker state is
// swapped into the list's ticker words and saved back afterwards.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_animate.h"

struct LayoutState;
struct LayoutNode;

// Drawing flag of the drawables inside a marquee (the marquee paints them).
constexpr uint16_t kDrawInMarquee = 1 << 12;

enum : uint8_t { kMarqueeScroll = 1, kMarqueeSlide = 2, kMarqueeAlternate = 3 };

constexpr int16_t kTickerPause = 30;          // pixels before a restarting highlight
constexpr int16_t kMarqueeDefaultDelay = 200; // ms
constexpr int16_t kMarqueeDefaultStep = 6;    // pixels
constexpr int16_t kMarqueeMinDelay = 10;      // ms: smaller scroll delays are raised to it
constexpr int16_t kHighlightTickerSteps = 4;  // a highlight ticker ends after these passes
constexpr int32_t kMarqueeTimerFunc = 8;      // the engine timer function of a marquee step
constexpr int32_t kMarqueeBusyDelay = 200;    // ms: a step put off while the UI manager is busy

// The data of a marquee drawable (after its header).
struct MarqueePart {
    uint8_t behaviour; // kMarqueeScroll, kMarqueeSlide, kMarqueeAlternate
    uint8_t direction; // 1: moving to the right
    uint16_t lines;
    uint16_t covered; // the drawables before it that it paints
    int16_t step;     // pixels
    uint16_t delay;   // milliseconds
    int16_t loops;    // -1 endless, 0 none given
    int16_t savedLine, savedOffset;
    int16_t savedSteps, loopCounter;
    uint32_t timer;   // the pending step's timer id, 0 none
    uint8_t display;  // displayed as -wap-marquee
    uint8_t reversed; // an alternating marquee moving right: started from its right end
    uint16_t running; // a step is pending or may be started again
};

MarqueePart* GetMarqueeData(Drawable* d); // null for any other kind

// Reads the marquee's speed, behaviour, loops and direction from the element's style.
void MarqueeSetup(MarqueePart* part, LayoutState* state, const LayoutNode* element);
// The lines of the marquee element are complete: appends the marquee drawable over the
// drawables from `first` on, sets it up and starts its timer. The index, or -1.
int32_t MarqueeStart(DrawList* list, const LayoutNode* element, LayoutState* state, int32_t first);
// Starts the step timer of the marquee at index (when its list's animations run). A refused
// timer leaves the marquee still: it stays painted and owns no timer.
void MarqueeStartTimer(DrawList* list, int32_t index);
// Cancels the marquee's own pending step (nothing when it owns none).
void MarqueeStop(DrawList* list, int32_t index);

// Puts a drawable's ticker back at its start (one more step counted).
void TickerReset(DrawList* list, Drawable* d, int32_t lines, int32_t isMarquee, int32_t reversed,
                 int32_t restart);
// The down key (233) onto a focusable drawable: starts the UI ticker for a link whose group
// has more than one line, or a marquee. True when started.
int32_t DrawListStartTicker(DrawList* list, int32_t index, int32_t key);
// One step: a marquee's own timer (step 0 and its index) or the UI ticker (step the scroll
// distance, index -1 for the focus). The next delay, 0 for a highlight that goes on, -1 ended.
int32_t DrawListAnimate(DrawList* list, int32_t step, int32_t index);
// The rightmost x the group of a highlight or marquee reaches at the current ticker state.
int32_t DrawListPaintGroup(DrawList* list, int32_t index, int32_t measure);
// Paints a highlight or marquee group through the painter, its drawables moved by the offset.
void DrawListPaintAnimated(DrawList* list, int32_t index, int32_t focused);
// A piece of the focused link while its ticker has moved: painted through the painter as the
// ticker shows it (the line the ticker is on moved left by its offset and clipped to that line's
// highlight, the piece's other lines where they are) and true; false when the caller paints it
// as it lies (no ticker moving it, or a painter without clips).
bool DrawListPaintTickerPiece(DrawList* list, int32_t index);
// The focus ticker back at rest: the manager's ticker stopped when it was this list's, line and
// offset 0, the steps at their limit so that a new ticker first waits.
void DrawListResetTicker(DrawList* list);
// The list's animations start and stop in drawlist_animate.h (marquee timers among them).
// Paints (or invalidates) the drawables of an inline key group (index + 1 .. index + count) that
// are visible and not inside a marquee with the group's focus state: marquees moved by their
// offset and clipped, the focused link's pieces as its ticker shows them (drawlist_paint.cpp).
void DrawListPaintKey(DrawList* list, int32_t index, int32_t count, int32_t focused,
                      int32_t invalidateOnly);
