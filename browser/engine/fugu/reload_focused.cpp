// Loading the focused picture again (see reload_focused.h).
#include "browser/engine/fugu/reload_focused.h"

#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

int32_t DrawListPictureOfFocus(DrawList* list, int32_t index, bool objects) {
    auto is_picture = [objects](const Drawable* d) {
        return d && d->element && (d->type == kKindImg || (objects && d->type == kKindObject));
    };
    if (!list || index < 0 || index >= list->count) return -1;
    Drawable* d = DrawListLockItem(list, index);
    if (!d) {
        DrawListUnlockItem(list, index);
        return -1;
    }
    const uint32_t type = d->type;
    int32_t from = index, to = index;
    if (type == kKindHighlight) {
        from = index - (d->size > 0 ? d->size : 0);
        to = index - 1;
    } else if (const KeyGroupData* k = DrawableKeyGroup(d)) {
        from = index + 1;
        to = index + k->count;
    }
    DrawListUnlockItem(list, index);
    if (from < 0) from = 0;
    if (to >= list->count) to = list->count - 1;
    for (int32_t i = from; i <= to; i++) {
        Drawable* p = DrawListLockItem(list, i);
        const bool hit = is_picture(p);
        DrawListUnlockItem(list, i);
        if (hit) return i;
    }
    return -1;
}

int32_t DrawListReloadFocused(DrawList* list, WBXMLDoc* doc, uint32_t window) {
    if (!list || !doc || list->focus < 0 || list->focus >= list->count) return 0;
    const int32_t at = DrawListPictureOfFocus(list, list->focus, false);
    if (at < 0) return 0;
    Drawable* d = DrawListLockItem(list, at);
    const uint32_t element = d ? d->element : 0;
    DrawListUnlockItem(list, at);
    NqMID* url = element ? BrowserGetSourceUrl(doc, LayoutBaseUrl(), WBXMLDesc(element)) : nullptr;
    if (!url) return 0; // a built-in icon, or no source at all
    char tag[32] = "img";
    ImageSource source{};
    int32_t status = 4;
    // Fetched now and past the cache; the record takes the URL over.
    const uint32_t data =
        BrowserLoadImage(ptr_word(url), 0, 1, 1, &source, window, &status, tag, 0);
    ImageSourceFree(&source);
    if (status == 4 || status == 7) return 0; // refused: no URL, or the page's picture budget
    if (data) return 2;                       // there at once: the page is laid out again with it
    d = DrawListLockItem(list, at);
    if (d) {
        if (ImagePart* ip = GetImageData_(d)) ip->loadState = 3; // requested
        d->flags |= kDrawLoading;
    }
    DrawListUnlockItem(list, at);
    return 1;
}
