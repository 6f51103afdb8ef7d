// Objects over the life of their card: the instances of a shown list started once (slot 7)
// and stopped when the list is hidden or left (slot 6), an object loaded again, an object
// drawable's parts freed, plug-in events of the top card, and the start of a picture's load
// after layout.
#include <cstring>

#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// The record whose instance a drawable runs: an object box's (not one shown as a picture), or
// a picture's played by a plug-in; 0 otherwise.
uint32_t running_record(Drawable* d) {
    if (!d) return 0;
    if (ObjectPart* op = GetObjectData(d)) return op->showAsImage ? 0 : op->pluginInfo;
    if (d->type != kKindImg) return 0;
    ImagePart* ip = GetImageData_(d);
    return ip ? ip->pluginInfo : 0;
}

// The decoded picture of an object box shown as a picture, or 0.
uint32_t picture_of(Drawable* d) {
    ObjectPart* op = d ? GetObjectData(d) : nullptr;
    if (!op || !op->showAsImage) return 0;
    ImagePart* ip = GetImageData_(d);
    return ip ? ip->context : 0;
}

bool has_instance(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->handle && PluginOpsOf(p);
}

bool is_sound(const PluginInfo* p) {
    const char* type =
        p && p->typeMID ? static_cast<const char*>(NqMidGetPtr(mid(p->typeMID))) : nullptr;
    return type && (ContentTypeGetFlags(ContentTypeFromString(type)) & kFlagSound);
}

// Instances stopped (their page hidden) and not started again, and the card whose layout waits
// for them: a card laid out while its objects are stopped would start them on a page no one
// sees, so its refresh is held until they run again (engine thread only).
int32_t gStopped = 0;
uint32_t gHeldRefresh = 0;

} // namespace

void ObjectCountStop() {
    gStopped++;
}

void ObjectCountStart() {
    if (gStopped > 0) gStopped--;
}

uint32_t ObjectTakeHeldRefresh() {
    if (gStopped > 0 || !gHeldRefresh) return 0;
    const uint32_t held = gHeldRefresh;
    gHeldRefresh = 0;
    return held;
}

void ObjectStartStateClear() {
    gStopped = 0;
    gHeldRefresh = 0;
}

int32_t ObjectStoppedCount() {
    return gStopped;
}

void ObjectHoldRefresh(uint32_t context) {
    if (context) gHeldRefresh = context;
}

uint32_t ObjectHeldRefresh() {
    return gHeldRefresh;
}

int32_t ObjectStart(Drawable* d) {
    if (uint32_t picture = picture_of(d)) return ICImageResume(picture) ? 2 : 1;
    uint32_t record = running_record(d);
    if (!has_instance(record) || PluginInfoGet(record)->suspended) return 0;
    PluginInfoShow(record);
    ObjectCountStart();
    return 1;
}

void ObjectStopPlugin(Drawable* d) {
    if (uint32_t picture = picture_of(d)) return ICImagePause(picture);
    uint32_t record = running_record(d);
    if (!has_instance(record) || PluginInfoGet(record)->suspended) return;
    PluginInfoStop(record);
    ObjectCountStop();
}

void DrawListStartObjects(DrawList* list) {
    // Not while the display is suspended (the browser is not in front): its resume starts them.
    const ShowState* shown = ShowGetState();
    if (shown && !shown->enabled) return;
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        int32_t started = 0;
        if (d && !(d->flags & kDrawObjectStarted)) {
            started = ObjectStart(d);
            if (started) d->flags |= kDrawObjectStarted;
        }
        DrawListUnlockItem(list, i);
        // Its box marked for the page view's next draw: the frame shows now, not at its next step.
        if (started == 2) DrawListPaint(list, i, -1, nullptr, 1);
    }
    if (!list) return;
    DrawListObjectsVisibility(list); // where each stands: the view's scrolling tells them after
    // A refresh held while the instances were stopped: the card, shown again, takes it now
    // (after the walk: the layout replaces this list's drawables).
    if (uint32_t held = ObjectTakeHeldRefresh()) UICardRelayout(held);
}

void DrawListStopObjects(DrawList* list) {
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && (d->flags & kDrawObjectStarted)) {
            d->flags &= uint16_t(~kDrawObjectStarted);
            ObjectStopPlugin(d);
        }
        DrawListUnlockItem(list, i);
    }
}

void DrawListObjectsVisibility(DrawList* list) {
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        const uint32_t record = running_record(d);
        PluginInfo* p = PluginInfoGet(record);
        const char* background = p ? PluginParamListFind(p->params, "background") : nullptr;
        // A background sound plays on whatever part of the page shows.
        if (p && !(background && !strcmp(background, "true"))) {
            const int32_t h = d->height > 0 ? d->height : 1;
            const bool inView = d->y < list->scrollY + list->height && d->y + h > list->scrollY;
            ObjectShowHide(record, inView ? 1 : 0, d->width > 0 && d->height > 0 ? 1 : 0);
        }
        DrawListUnlockItem(list, i);
    }
}

int32_t ObjectReload(Drawable* d) {
    ObjectPart* op = GetObjectData(d);
    uint32_t record = op && !op->showAsImage ? op->pluginInfo : 0;
    PluginInfo* p = PluginInfoGet(record);
    if (!p || !p->srcMID) return 0;
    // The running instance goes (slot 8) with the data it was given; the record starts over.
    if (p->handle) PluginInfoClose(record);
    p = PluginInfoGet(record);
    if (p->dataMID) GlueMemRelease(mid(p->dataMID));
    p->dataMID = 0;
    p->state = kPluginIdle;
    p->length = -1;
    d->flags &= uint16_t(~kDrawObjectStarted);
    const int32_t sound = is_sound(p) ? 1 : 0;
    return ObjectLoad(record, &kObjectStream, 1, sound) ? 1 : 0;
}

void ObjectFree(Drawable* d, int32_t stopInstance) {
    if (!d || (d->type != kKindObject && d->type != kKindImg)) return;
    if (stopInstance) ObjectStopPlugin(d);
    d->flags &= uint16_t(~kDrawObjectStarted);
    if (d->text) GlueMemRelease(mid(d->text)); // the alternative text
    d->text = 0;
    DrawableReleaseParts(d); // the picture, its decoded instance and the plug-in record
}

int32_t ObjectHandleEvent(uint16_t type, uint32_t code, DrawList* card) {
    if (type != 129) return 0;
    for (int32_t i = 0; card && code && i < card->count; i++) {
        Drawable* d = DrawListLockItem(card, i);
        uint32_t record = running_record(d);
        DrawListUnlockItem(card, i);
        PluginInfo* p = PluginInfoGet(record);
        if (p && p->handle == code) {
            p->state = kPluginFailed;
            return 1;
        }
    }
    return 1;
}

int32_t ImageStartLoad(Drawable* d, WBXMLDoc* doc, uint32_t window) {
    if (!d || d->type != kKindImg || !d->element || !doc) return 0;
    ImagePart* ip = GetImageData_(d);
    // Asked for already, holding its picture, or broken: nothing to start.
    if (ip->imageMID || ip->context || ip->loadState == 4 || (d->flags & kDrawLoading) ||
        (d->flags & kDrawSuppressed))
        return 0;
    NqMID* url = BrowserGetSourceUrl(doc, LayoutBaseUrl(), WBXMLDesc(d->element));
    if (!url) return 0;
    ImageSource source{};
    int32_t status = 4;
    char tag[8] = "img";
    const uint32_t data =
        BrowserLoadImage(ptr_word(url), 0, 1, 0, &source, window, &status, tag, 0);
    if (!data) {
        ImageSourceFree(&source);
        if (status != 0 && status != 3) return 0; // refused: the page's budget, no URL
        ip->loadState = 3;
        d->flags |= kDrawLoading; // the page is laid out again when it comes
        return 1;
    }
    const int32_t type = source.contentType;
    if (!(ContentTypeGetFlags(type) & kFlagImage) || UIMemIsLow()) {
        ImageSourceFree(&source);
        return 0;
    }
    GlueMemRetain(mid(data)); // the box's reference (the source record gives its own back)
    ImageSourceFree(&source);
    ip->imageMID = data;
    ip->context = ICImageCreate(data, d->width, d->height, ContentTypeToString(type));
    if (!ip->context) { // a picture that does not decode: broken, never asked for again
        GlueMemRelease(mid(data));
        ip->imageMID = 0;
        ip->loadState = 4;
        d->flags |= kDrawSuppressed;
    } else {
        ip->loadState = 1;
    }
    return 2;
}
