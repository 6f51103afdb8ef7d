// Starting and stopping a draw list's picture animations (drawlist_animate.h).
#include "browser/engine/fugu/drawlist_animate.h"

#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/table.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/wm/uitimer.h"

namespace {

// Whether the drawable's box meets the list's view (page coordinates; no line check).
bool in_view(const DrawList* list, const Drawable* d) {
    int32_t top = -list->scrollY, bottom = top + list->height;
    return d->y < bottom && d->y + d->height > top;
}

} // namespace

uint32_t DrawableImageContext(Drawable* d) {
    if (!d) return 0;
    switch (d->type) {
    case kKindImg:
    case kKindButton:
    case kKindReset:
    case kKindSubmit:
    case kKindButtonBox:
    case kKindObject:
        if (ImagePart* ip = GetImageData_(d)) return ip->context;
        return 0;
    case kKindBackground:
    case kKindSpan:
        if (ElementBox* box = DrawableBox(d)) return box->context;
        return 0;
    case kKindItem: // a list item's marker picture
        if (MarkerPart* m = GetMarkerData(d)) return m->context;
        return 0;
    default:
        return 0;
    }
}

bool DrawableObjectCodePlays(Drawable* d) {
    if (d->type == kKindObject || d->plugin) return true;
    const ImagePart* ip = d->type == kKindImg ? GetImageData_(d) : nullptr;
    return ip && ip->pluginInfo;
}

namespace {

// The blink clock of the top card, started once for the first blinking drawable.
void start_blink() {
    if (!UIBlinkRunning()) UIBlinkStart(1);
}

} // namespace

void DrawableStart(DrawList* list, int32_t index, int32_t, int32_t, int32_t running) {
    if (!running) return;
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return;
    if (!(d->flags & kDrawAnimationStarted)) {
        // Blinking drawables tick the blink clock (its tick repaints only them); objects are
        // started by the object code.
        if (DrawableBlinks(d)) start_blink();
        if (!DrawableObjectCodePlays(d)) {
            if (uint32_t instance = DrawableImageContext(d)) {
                ICImageResume(instance);
                d->flags |= kDrawAnimationStarted;
            } else if (d->type == kKindText && DrawableBlinks(d)) {
                d->flags |= kDrawAnimationStarted;
            }
        }
    }
    DrawListUnlockItem(list, index);
}

void DrawListStartAnimations(DrawList* list) {
    if (!list) return;
    if (!(list->flags & kDrawListAnimating) && ProgressiveDone(list))
        list->flags |= kDrawListAnimating;
    if (!(list->flags & kDrawListAnimating)) return;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (!d) continue;
        const bool marquee = d->type == kKindMarquee;
        int32_t view = in_view(list, d) ? 1 : 0;
        DrawListUnlockItem(list, i);
        if (marquee)
            MarqueeStartTimer(list, i);
        else
            DrawableStart(list, i, view, i == list->focus, 1);
    }
}

void DrawListStopAnimations(DrawList* list) {
    if (!list) return;
    const bool running = (list->flags & kDrawListAnimating) != 0;
    list->flags &= ~kDrawListAnimating;
    if (running) {
        DrawListResetTicker(list);
        DrawListStopBlinking(list);
    }
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (!d) continue;
        if (MarqueePart* m = GetMarqueeData(d)) {
            // Its pending step goes; it keeps running, so a start moves it on.
            if (m->timer) TimerCancel(m->timer);
            m->timer = 0;
        }
        // Every picture pauses; blinking texts start again with the next start.
        if (!DrawableObjectCodePlays(d)) {
            if (uint32_t instance = DrawableImageContext(d)) ICImagePause(instance);
            d->flags &= uint16_t(~kDrawAnimationStarted);
        }
        DrawListUnlockItem(list, i);
    }
}
