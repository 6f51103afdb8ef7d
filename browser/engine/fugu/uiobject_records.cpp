// Object records on the layout's side: the parameter list of an object element, the record
// kept in a saved card for an element (or its URL), the start of an instance on data at hand,
// and the instance's visibility, size, drawing, focus and activation.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

const char* text(uint32_t h) {
    return h ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))) : nullptr;
}

} // namespace

uint32_t ObjectNewPluginInfo(uint32_t owner) {
    return PluginInfoCreate(owner);
}

uint32_t ObjectFindPluginInfo(uint32_t savedState, uint32_t element, uint32_t url) {
    if (!savedState) return 0;
    const auto* card =
        static_cast<const LayoutSavedCard*>(NqMidGetPtr(word_ptr<NqMID>(savedState)));
    if (!card || !card->plugins) return 0;
    NqMID* list = word_ptr<NqMID>(card->plugins);
    const auto* records = static_cast<const uint32_t*>(NqMidGetPtr(list));
    const char* want = text(url);
    for (int32_t i = 0; i < NqMidGetSize(list) / 4; i++) {
        PluginInfo* p = PluginInfoGet(records[i]);
        if (!p) continue;
        bool same = p->element == element || (want && p->srcMID && !strcmp(want, text(p->srcMID)));
        if (same) {
            PluginInfoRetain(word_ptr<NqMID>(records[i]));
            return records[i];
        }
    }
    return 0;
}

uint32_t ObjectCollectParams(const LayoutState* state, int32_t element, int32_t* declared) {
    WBXMLDoc* doc = word_ptr<WBXMLDoc>(state->doc);
    uint32_t list = 0;
    PluginParamListAdd(&list, "display", "true");
    static const char* const kNames[] = {"classid",        "codetype", "archive", "declare",
                                         "klvn-auto-play", "width",    "height"};
    char value[1024];
    for (const char* n : kNames) {
        WBXMLDesc a = WBXMLFindAttribute(doc, element, n);
        if (!a || WBXMLGetAttributeValue(doc, a, value, sizeof value) < 0) continue;
        PluginParamListAdd(&list, n, value);
        if (!strcmp(n, "declare") || !strcmp(n, "klvn-auto-play")) *declared = 1;
    }
    if (WBXMLDescHasContent(element)) {
        for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c);
             c = WBXMLNextSibling(doc, c)) {
            if (WBXMLDescKind(c) != kWBXMLElement || strcasecmp(LayoutTagName(doc, c), "param"))
                continue;
            char name[256], v[1024];
            WBXMLDesc na = WBXMLFindAttribute(doc, c, "name");
            WBXMLDesc va = WBXMLFindAttribute(doc, c, "value");
            if (!na || WBXMLGetAttributeValue(doc, na, name, sizeof name) < 0 || !name[0]) continue;
            if (!va || WBXMLGetAttributeValue(doc, va, v, sizeof v) < 0) v[0] = 0;
            PluginParamListAdd(&list, name, v);
            if (!strcmp(name, "klvn-auto-play") && !strcmp(v, "true")) *declared = 1;
        }
    }
    return list;
}

int32_t ObjectIsVisible(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->visibility != kPluginHidden ? 1 : 0;
}

void ObjectGetSize(uint32_t record, int16_t* width, int16_t* height, int16_t available) {
    *width = *height = 0;
    PluginInfo* p = PluginInfoGet(record);
    const PluginOps* ops = PluginOpsOf(p);
    if (p && ops && p->handle && !p->suspended)
        ops->size(p->handle, p->owner, width, height, available);
}

int32_t ObjectCanShowInline(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p || !p->typeMID) return 1;
    uint32_t flags = ContentTypeGetFlags(ContentTypeFromString(text(p->typeMID)));
    if (!(flags & (0x800 | 0x1000)) || !p->handle) return 1;
    const PluginOps* ops = PluginOpsOf(p);
    return ops && ops->kind == 1 && !(flags & 0x1000) ? 0 : 1;
}

uint32_t ObjectStartInstance(uint32_t record, NqMID* data) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return 0;
    if (p->handle) return p->handle;
    if (!p->plugin && p->typeMID) {
        const PluginOps* chosen = PluginGetOpsForType(word_ptr<NqMID>(p->typeMID));
        p->plugin = chosen ? ptr_word(chosen) : 0;
    }
    const PluginOps* ops = PluginOpsOf(p);
    if (!ops) {
        p->state = kPluginFailed;
        return 0;
    }
    uint32_t instance = ops->open(record);
    bool ok = instance && ops->write(record, ptr_word(data)) && ops->end(record);
    p = PluginInfoGet(record);
    if (!ok) {
        uint32_t h = p->handle ? p->handle : instance;
        p->handle = 0;
        if (h && h != 1) ops->close(h, p->owner);
        p->state = kPluginFailed;
        return 0;
    }
    if (!p->handle) p->handle = instance;
    p->state = kPluginRunning;
    return p->handle;
}

void ObjectDraw(uint32_t record, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t scrollX, int32_t scrollY) {
    PluginInfo* p = PluginInfoGet(record);
    const PluginOps* ops = PluginOpsOf(p);
    if (!p || !ops) return;
    if (!p->handle) {
        NqAssertFailed("pluginInfo->handle", __FILE__, __LINE__);
        return;
    }
    if (!p->suspended) ops->draw(p->handle, p->owner, x, y, width, height, scrollX, scrollY);
}

namespace {
uint32_t type_flags(const PluginInfo* p) {
    return p && p->typeMID ? ContentTypeGetFlags(ContentTypeFromString(text(p->typeMID))) : 0;
}
} // namespace

uint32_t ObjectGetPluginInfo(Drawable* d) {
    if (!d || (d->type != kKindImg && d->type != kKindObject)) return 0;
    if (ObjectPart* op = GetObjectData(d)) return op->pluginInfo;
    ImagePart* ip = GetImageData_(d);
    return ip ? ip->pluginInfo : 0;
}

int32_t ObjectIsLoading(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->state < kPluginRunning ? 1 : 0;
}

int32_t ObjectShowsMarkup(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->handle && type_flags(p) == 2 ? 1 : 0;
}

int32_t ObjectIsPluginType(uint32_t record) {
    return (type_flags(PluginInfoGet(record)) & 0x800) ? 1 : 0;
}

int32_t ObjectAutoPlays(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && (p->playFlags & kPluginAutoPlay) ? 1 : 0;
}

int32_t ObjectDrawableCanShowInline(Drawable* d) {
    uint32_t record = ObjectGetPluginInfo(d);
    return record ? ObjectCanShowInline(record) : 1;
}

int32_t ObjectShowsInstance(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    const PluginOps* ops = PluginOpsOf(p);
    return p && p->handle && p->state == kPluginRunning && ops && ops != &kPluginImageOps ? 1 : 0;
}

void ObjectShowHide(uint32_t record, int32_t visible, int32_t boxNonEmpty) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return;
    if (p->visibility == kPluginVisibilityUnset) {
        p->visibility = visible ? kPluginShown : kPluginHidden;
        return;
    }
    if (!boxNonEmpty) return;
    if (visible && p->visibility == kPluginHidden) {
        PluginInfoShow(record);
        PluginInfoGet(record)->visibility = kPluginShown;
    } else if (!visible && p->visibility == kPluginShown) {
        PluginInfoStop(record);
        PluginInfoGet(record)->visibility = kPluginHidden;
    }
}

void ObjectNotifyFocus(uint32_t record, int32_t code) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return;
    const PluginOps* ops = PluginOpsOf(p);
    if (!ops) {
        NqAssertFailed("pluginInfo->plugin", __FILE__, __LINE__);
        return;
    }
    if (p->handle && !p->suspended) ops->focus(p->handle, code, p->owner);
}

void ObjectFocusChanged(uint32_t oldRecord, uint32_t newRecord) {
    if (oldRecord) ObjectNotifyFocus(oldRecord, 2);
    if (newRecord) ObjectNotifyFocus(newRecord, 1);
}

void ObjectActivate(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    const PluginOps* ops = PluginOpsOf(p);
    if (p && ops && p->handle && !p->suspended) ops->activate(p->handle, p->owner, record);
}

// The record of an object drawable at the index (kind 89 only), or 0.
static uint32_t object_record_at(DrawList* list, int32_t index) {
    if (!list || index < 0 || index >= list->count) return 0;
    Drawable* d = DrawListLockItem(list, index);
    ObjectPart* op = d && d->type == kKindObject ? GetObjectData(d) : nullptr;
    uint32_t record = op ? op->pluginInfo : 0;
    DrawListUnlockItem(list, index);
    return record;
}

void ObjectFocusChanged(DrawList* list, int32_t oldIndex, int32_t newIndex) {
    if (oldIndex == newIndex) return;
    uint32_t before = object_record_at(list, oldIndex), after = object_record_at(list, newIndex);
    ObjectFocusChanged(PluginInfoGet(before) && PluginInfoGet(before)->handle ? before : 0,
                       PluginInfoGet(after) && PluginInfoGet(after)->handle ? after : 0);
}

int32_t ObjectActivateItem(Drawable* d) {
    ObjectPart* op = d && d->type == kKindObject ? GetObjectData(d) : nullptr;
    if (!op || op->showAsImage || !ObjectShowsInstance(op->pluginInfo)) return 0;
    ObjectActivate(op->pluginInfo);
    return 1;
}

int32_t ObjectTypeFlagged(uint32_t record) {
    return (type_flags(PluginInfoGet(record)) & 0x1000) ? 1 : 0;
}
