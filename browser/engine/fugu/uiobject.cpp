// Object boxes: an object element as one box of kind 89. LayoutObjectElement resolves the data
// URL, attaches or creates the object's plug-in record (rebuilding its parameter list at every
// preparation), decides whether the engine draws the content itself as a picture or hands it
// to a plug-in, gives the box its label, starts the data transfer once, and sizes the box.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

PluginInfo* record_of(uint32_t h) {
    return PluginInfoGet(h);
}

const LayoutWindow* window_of(const LayoutState* state) {
    return state->window ? static_cast<const LayoutWindow*>(NqMidGetPtr(mid(state->window)))
                         : nullptr;
}

uint32_t copy_handle(uint32_t h) {
    if (!h) return 0;
    GlueMemRetain(mid(h));
    return h;
}

uint32_t text_handle(const char* text) {
    NqMID* m = GlueMemNewFromBytes(text ? text : "", int32_t(strlen(text ? text : "")) + 1);
    return m ? ptr_word(m) : 0;
}

// The standby text: CSS "standby", else the object's own fallback label.
uint32_t standby_text(const LayoutState* state, int32_t element) {
    char v[256];
    if (LayoutProperty(state, element, kPropStandby, v, sizeof v)) return text_handle(v);
    return ptr_word(BrowserGetObjectLabel(LayoutDoc(state), element));
}

uint32_t new_record(const LayoutState* state, Drawable* box, int32_t element, uint32_t url) {
    const LayoutWindow* window = window_of(state);
    uint32_t owner = window ? window->objects : 0;
    uint32_t h = ObjectNewPluginInfo(owner);
    if (!h) return 0;
    PluginInfo* p = record_of(h);
    if (owner) {
        GlueMemRetain(mid(owner)); // the record's reference
        p->ownerHeld = 1;
    }
    p->element = box->element;
    p->state = 0;
    int32_t declared = 0;
    uint32_t params = ObjectCollectParams(state, element, &declared);
    p = record_of(h);
    p->params = params;
    p->extraMID = standby_text(state, element);
    char v[128];
    if (LayoutProperty(state, element, kPropType, v, sizeof v)) p->typeMID = text_handle(v);
    p->srcMID = url; // the reference passes to the record
    const LayoutWindow* w = window_of(state);
    p->playFlags =
        uint8_t((declared ? 1 : 0) | (w && (w->pictureFlags & kWindowAlwaysLoadPictures) ? 2 : 0));
    return h;
}

// One more reference for this preparation (the box releases as many as it took).
void retain(ObjectPart* op) {
    if (op->prepared == 255) return;
    PluginInfoRetain(mid(op->pluginInfo));
    op->prepared++;
}

} // namespace

int16_t SizeObjectElement(Drawable* box, LayoutState* state, LayoutNode* element) {
    const uint8_t kept = state->flagsB & kFlagsBOptionB;
    ObjectPart* op = GetObjectData(box);
    PluginInfo* p = record_of(op ? op->pluginInfo : 0);
    if ((p && p->handle) || !op || !op->showAsImage) state->flagsB &= uint8_t(~kFlagsBOptionB);
    const LayoutWindow* w = window_of(state);
    if (!(w && (w->pictureFlags & kWindowAlwaysLoadPictures)) &&
        LayoutSettingOn("browser:disable.objects"))
        state->flagsB &= uint8_t(~kFlagsBOptionB);
    int16_t r = SizeObject(box, 0, state, element, nullptr, 0);
    state->flagsB = uint8_t((state->flagsB & ~kFlagsBOptionB) | kept);
    return r;
}

uint32_t ObjectGetSourceUrl(WBXMLDoc* doc, const char* base, int32_t element) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement) return 0;
    // The codebase (below 1023 characters) resolved against the page base becomes the base.
    char codebase[kUrlMax], resolved[kUrlMax], data[kUrlMax];
    WBXMLDesc cb = WBXMLFindAttribute(doc, element, "codebase");
    if (cb && WBXMLGetAttributeValue(doc, cb, nullptr, 0) <= kUrlMax - 1) {
        WBXMLGetAttributeValue(doc, cb, codebase, sizeof codebase);
        if (codebase[0] && base && *base && UrlIsRelative(codebase)) {
            if (UrlResolve(resolved, base, codebase) == 1) base = resolved;
        } else if (codebase[0]) {
            base = codebase;
        }
    }
    WBXMLDesc a = WBXMLFindAttribute(doc, element, "data");
    if (!a || WBXMLGetAttributeValue(doc, a, nullptr, 0) > kUrlMax) return 0;
    WBXMLGetAttributeValue(doc, a, data, sizeof data);
    if (!data[0]) return 0;
    char url[kUrlMax];
    if (base && *base && UrlIsRelative(data)) {
        if (UrlResolve(url, base, data) != 1) return 0;
        return text_handle(url);
    }
    return text_handle(data);
}

int16_t LayoutObjectElement(Drawable* box, LayoutState* state, LayoutNode* element, int32_t reuse) {
    ObjectPart* op = GetObjectData(box);
    ImagePart* ip = GetImageData_(box);
    if (!op || !ip) return 0;
    WBXMLDoc* doc = LayoutDoc(state);
    uint32_t url = ObjectGetSourceUrl(doc, LayoutBaseUrl(), element->desc);
    if (!url) return 0;
    const LayoutWindow* w = window_of(state);
    if (w && w->pagePlugin && !op->pluginInfo) {
        PluginInfoRetain(mid(w->pagePlugin));
        op->pluginInfo = w->pagePlugin;
        op->prepared = 1;
    }
    if (reuse) {
        if (!op->pluginInfo) {
            op->pluginInfo = ObjectFindPluginInfo(state->savedState, box->element, url);
            op->prepared = op->pluginInfo ? 1 : 0;
        } else {
            retain(op);
        }
        GlueMemRelease(mid(url));
        return SizeObjectElement(box, state, element);
    }
    DrawList* list = LayoutList(state);
    ip->frameColor = list ? TVWidgetColorForFlags(8) : 0;
    bool found = false;
    if (!op->pluginInfo) {
        op->pluginInfo = ObjectFindPluginInfo(state->savedState, box->element, url);
        found = op->pluginInfo != 0;
        op->prepared = found ? 1 : 0;
    }
    if (!op->pluginInfo) {
        op->pluginInfo = new_record(state, box, element->desc, url);
        op->prepared = op->pluginInfo ? 1 : 0;
        if (!op->pluginInfo) {
            NqAssertFailed("pluginInfoMID", "src/tovaro/src/fugu/uiobject", 1287);
            GlueMemRelease(mid(url));
            return SizeObjectElement(box, state, element); // a placeholder without a record
        }
    } else {
        // A record kept from an earlier preparation: its parameter list is rebuilt, and this
        // preparation holds one more reference.
        GlueMemRelease(mid(url));
        PluginInfo* p = record_of(op->pluginInfo);
        PluginParamListRelease(p->params);
        p->params = 0;
        int32_t declared = 0;
        uint32_t params = ObjectCollectParams(state, element->desc, &declared);
        record_of(op->pluginInfo)->params = params;
        if (!found) retain(op);
    }
    PluginInfo* p = record_of(op->pluginInfo);
    const char* mimeType = p->typeMID ? static_cast<const char*>(NqMidGetPtr(mid(p->typeMID))) : "";
    const char* dataUrl = p->srcMID ? static_cast<const char*>(NqMidGetPtr(mid(p->srcMID))) : "";
    int32_t type = ContentTypeFromString(mimeType);
    uint32_t flags = ContentTypeGetFlags(type);
    if (box->text) GlueMemRelease(mid(box->text));
    box->text = 0;
    if (!(flags & 0x1000) && ((flags & 0x4) || !strncmp(dataUrl, "pict:", 5))) {
        box->text = copy_handle(p->extraMID);
        op->showAsImage = 1;
        op->cleared = 0;
        op->anchor = state->linkElement;
        if (ip->imageMID) GlueMemRelease(mid(ip->imageMID));
        ip->imageMID = 0;
        if (ip->context) ICImageRelease(ip->context);
        ip->context = 0;
        bool objectsAllowed = (w && (w->pictureFlags & kWindowAlwaysLoadPictures)) ||
                              !LayoutSettingOn("browser:disable.objects");
        if (p->srcMID && !(p->playFlags & kPluginAutoPlay) && objectsAllowed)
            box->flags |= kDrawFocusable;
    } else {
        box->text = p->extraMID ? copy_handle(p->extraMID) : text_handle(TVGetResource(5142));
        op->showAsImage = 0;
        op->cleared = 0;
        op->inLink = uint8_t(state->cellOpen && state->noWrap == 0 ? 1 : 0);
        op->attrCopy = state->textAttr;
        op->anchor = box->element;
        if (ip->imageMID)
            NqAssertFailed("!GetImageData(draw)->m_imageMID", "src/tovaro/src/fugu/uiobject", 1307);
        if (ip->context)
            NqAssertFailed("!GetImageData(draw)->m_context", "src/tovaro/src/fugu/uiobject", 1308);
    }
    if (p->state == 0) {
        ObjectStartTransfer(op->pluginInfo, w && (w->pictureFlags & kWindowForceReload), list);
        p = record_of(op->pluginInfo);
        if (p->handle && flags != 2) box->flags |= kDrawFocusable;
    }
    return SizeObjectElement(box, state, element);
}
