// The drawables entering and leaving a list's view (drawlist_visible.h).
#include "browser/engine/fugu/drawlist_visible.h"

#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_animate.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_draw.h"

namespace {

// The height of one line of the default text: the least a drawable shows to count as seen.
int32_t default_line() {
    TextAttr attr;
    DrawAttrInit(kKindText, 7, &attr);
    return DrawAttrLineHeight(&attr, 0);
}

bool box_in_view(const DrawList* list, const Drawable* d, int32_t least) {
    const int32_t top = list->scrollY, bottom = top + list->height;
    const int32_t y0 = d->y, y1 = y0 + (d->height > 0 ? d->height : 1);
    const int32_t shown = (y1 < bottom ? y1 : bottom) - (y0 > top ? y0 : top);
    if (shown <= 0) return false;
    const int32_t need = least < y1 - y0 ? least : y1 - y0;
    return shown >= need;
}

} // namespace

bool DrawableInView(DrawList* list, int32_t index, int32_t lineCheck) {
    Drawable* d = list ? DrawListLockItem(list, index) : nullptr;
    if (!d) return false;
    const int32_t least = lineCheck ? default_line() : 1;
    bool in = box_in_view(list, d, least);
    const KeyGroupData* key = in ? nullptr : DrawableKeyGroup(d);
    const int32_t covered = key ? key->count : 0;
    DrawListUnlockItem(list, index);
    for (int32_t i = index + 1; !in && i <= index + covered && i < list->count; i++) {
        Drawable* piece = DrawListLockItem(list, i);
        in = piece && box_in_view(list, piece, least);
        DrawListUnlockItem(list, i);
    }
    return in;
}

void DrawableStopAnimation(DrawList* list, int32_t index) {
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return;
    if (MarqueePart* m = GetMarqueeData(d)) {
        // Its pending step goes; it keeps running, so coming back into view moves it on.
        if (m->timer) TimerCancel(m->timer);
        m->timer = 0;
    } else if ((d->flags & kDrawAnimationStarted) && !DrawableObjectCodePlays(d)) {
        if (uint32_t instance = DrawableImageContext(d)) ICImagePause(instance);
        d->flags &= uint16_t(~kDrawAnimationStarted);
    }
    DrawListUnlockItem(list, index);
}

void DrawListUpdateVisible(DrawList* list) {
    if (!list) return;
    const int32_t running = (list->flags & kDrawListAnimating) ? 1 : 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        const uint32_t kind = d ? d->type : 0;
        bool inView = d && kind != kKindKeyGroup && box_in_view(list, d, 1);
        DrawListUnlockItem(list, i);
        if (!d || kind == kKindBgsound) continue; // a background sound plays on wherever it is
        if (kind == kKindKeyGroup) inView = DrawableInView(list, i, 0); // through what it covers
        if (!inView) {
            DrawableStopAnimation(list, i);
        } else if (kind == kKindMarquee) {
            if (running) MarqueeStartTimer(list, i);
        } else {
            DrawableStart(list, i, 1, i == list->focus, running);
        }
    }
    DrawListObjectsVisibility(list);
}
