// Loading the focused picture again, and attaching pictures as they arrive (see reload_focused.h).
#include "browser/engine/fugu/reload_focused.h"

#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// A picture, or an object box whose content the engine shows as a picture; with objects set,
// any object box too.
bool is_picture(Drawable* d, bool objects) {
    if (!d || !d->element) return false;
    if (d->type == kKindImg) return true;
    if (objects && d->type == kKindObject) return true;
    ObjectPart* op = GetObjectData(d);
    return op && op->showAsImage;
}

// An object box whose content a plug-in instance shows.
bool is_played_object(Drawable* d) {
    ObjectPart* op = GetObjectData(d);
    return op && !op->showAsImage && op->pluginInfo;
}

} // namespace

int32_t DrawListPictureOfFocus(DrawList* list, int32_t index, bool objects) {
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
        const bool hit = is_picture(p, objects);
        DrawListUnlockItem(list, i);
        if (hit) return i;
    }
    return -1;
}

int32_t DrawListReloadFocused(DrawList* list, WBXMLDoc* doc, uint32_t window) {
    if (!list || !doc || list->focus < 0 || list->focus >= list->count) return 0;
    // A focused object played by a plug-in is loaded again through its record.
    Drawable* d = DrawListLockItem(list, list->focus);
    int32_t reloaded = -1;
    if (is_played_object(d)) reloaded = ObjectReload(d);
    DrawListUnlockItem(list, list->focus);
    if (reloaded >= 0) return reloaded;
    const int32_t at = DrawListPictureOfFocus(list, list->focus, false);
    if (at < 0) return 0;
    d = DrawListLockItem(list, at);
    const uint32_t element = d ? d->element : 0;
    const bool object = d && d->type == kKindObject;
    DrawListUnlockItem(list, at);
    NqMID* url = nullptr;
    if (element && object)
        url = word_ptr<NqMID>(ObjectGetSourceUrl(doc, LayoutBaseUrl(), int32_t(element)));
    else if (element)
        url = BrowserGetSourceUrl(doc, LayoutBaseUrl(), WBXMLDesc(element));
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
        if (ObjectPart* op = GetObjectData(d))
            op->loadState = 3; // requested
        else if (ImagePart* ip = GetImageData_(d))
            ip->loadState = 3;
        d->flags |= kDrawLoading;
    }
    DrawListUnlockItem(list, at);
    return 1;
}

namespace {

// The focus holds an input being edited or an open option list: a repaint under it would draw
// over what the user is working in.
bool focus_in_use(DrawList* list) {
    Drawable* f = DrawListLockItem(list, list->focus);
    const bool busy = f && ((f->fieldFlags & kFieldEditing) || f->listOpen);
    DrawListUnlockItem(list, list->focus);
    return busy;
}

} // namespace

int32_t DrawListRefreshImages(DrawList* list, WBXMLDoc* doc, uint32_t window) {
    if (!list || !doc || UILayoutIsBusy()) return UIMemIsLow();
    for (int32_t i = 0; i < list->count && !UIMemIsLow(); i++) {
        Drawable* d = DrawListLockItem(list, i);
        int32_t attached = 0;
        bool visible = false;
        if (d && d->type == kKindImg && (d->flags & kDrawLoading)) {
            ImagePart* ip = GetImageData_(d);
            // The load asks the page's picture records: an arrived picture answers at once,
            // one still on its way keeps the box loading.
            d->flags &= ~kDrawLoading;
            attached = ImageStartLoad(d, doc, window);
            if (attached == 2) {
                ip->iconKind = ip->context ? 0 : 18; // the picture, or the broken one's icon
            } else if (attached == 0 && ip->loadState == 3) {
                d->flags |= kDrawLoading; // still asked for
            }
            visible = d->y < list->scrollY + list->height && d->y + d->height > list->scrollY;
        }
        DrawListUnlockItem(list, i);
        if (attached == 2 && visible && !focus_in_use(list)) DrawListPaint(list, i, i, nullptr, 1);
    }
    return UIMemIsLow();
}
