// Objects over the life of their card: the instances of a shown list started once (slot 7)
// and stopped when the list is hidden or left (slot 6), an object loaded again, an object
// drawable's parts freed, and plug-in events of the top card.
#include <cstring>

#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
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

bool has_instance(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->handle && PluginOpsOf(p);
}

bool is_sound(const PluginInfo* p) {
    const char* type =
        p && p->typeMID ? static_cast<const char*>(NqMidGetPtr(mid(p->typeMID))) : nullptr;
    return type && (ContentTypeGetFlags(ContentTypeFromString(type)) & kFlagSound);
}

} // namespace

int32_t ObjectStart(Drawable* d) {
    uint32_t record = running_record(d);
    if (!has_instance(record) || PluginInfoGet(record)->suspended) return 0;
    PluginInfoShow(record);
    return 1;
}

void ObjectStopPlugin(Drawable* d) {
    uint32_t record = running_record(d);
    if (has_instance(record)) PluginInfoStop(record);
}

void DrawListStartObjects(DrawList* list) {
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && !(d->flags & kDrawObjectStarted) && ObjectStart(d)) d->flags |= kDrawObjectStarted;
        DrawListUnlockItem(list, i);
    }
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
