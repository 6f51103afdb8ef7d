// Choosing an operation table by content type, the image table (whose pictures the image
// drawables draw) and the external table over the glue's plug-in instances.
#include <cstring>

#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/engine/glue/tv_plugin_ops.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

const char* text(uint32_t h) {
    return h ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))) : nullptr;
}

// --- images: every operation does nothing; open, write and end answer success ------------------
uint32_t image_open(uint32_t) {
    return 1;
}
int32_t image_write(uint32_t, uint32_t) {
    return 1;
}
int32_t image_end(uint32_t) {
    return 1;
}
void image_size(uint32_t, uint32_t, int16_t*, int16_t*, int16_t) {}
void image_draw(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void image_record_op(uint32_t, uint32_t, uint32_t) {}
void image_close(uint32_t, uint32_t) {}
void image_focus(uint32_t, int32_t, uint32_t) {}

// --- external plug-ins -------------------------------------------------------------------------
uint32_t external_open(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return 0;
    if (p->loadFlags & kPluginNoStore) PluginParamListAdd(&p->params, "no-store", "true");
    if (p->loadFlags & kPluginNoTransfer) PluginParamListAdd(&p->params, "no-transfer", "true");
    uint32_t array = PluginParamArrayNew(p->params);
    PluginParamArrayFill(p->params, array);
    const PluginDevParam* dev =
        array ? static_cast<const PluginDevParam*>(NqMidGetPtr(word_ptr<NqMID>(array))) : nullptr;
    static const PluginDevParam kNone = {nullptr, nullptr};
    const char* url = text(p->srcMID) ? text(p->srcMID) : text(p->locationMID);
    uint32_t instance = TVPluginNew(p->length, text(p->typeMID) ? text(p->typeMID) : "",
                                    url ? url : "", dev ? dev : &kNone, record);
    p = PluginInfoGet(record);
    PluginParamArrayDone(p->params, array);
    p->handle = instance;
    p->open = instance ? 1 : 0;
    return instance;
}
int32_t external_write(uint32_t record, uint32_t data) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->handle ? TVPluginWriteData(p->handle, data) : 0;
}
int32_t external_end(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    return p && p->handle ? TVPluginEndData(p->handle) : 0;
}
void external_size(uint32_t instance, uint32_t, int16_t* width, int16_t* height, int16_t) {
    TVPluginGetSize(instance, width, height);
}
void external_draw(uint32_t instance, uint32_t, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t, int32_t) {
    TVPluginSetBounds(instance, x, y, width, height);
}
void external_stop(uint32_t instance, uint32_t, uint32_t) {
    TVPluginStop(instance);
}
void external_show(uint32_t instance, uint32_t, uint32_t) {
    TVPluginShow(instance);
}
void external_close(uint32_t instance, uint32_t) {
    TVPluginRelease(instance);
}
void external_activate(uint32_t instance, uint32_t, uint32_t) {
    TVPluginActivate(instance);
}
void external_focus(uint32_t instance, int32_t code, uint32_t) {
    TVPluginSetFocus(instance, code == 1 ? 1 : 0);
}

} // namespace

const PluginOps kPluginExternalOps = {1,
                                      external_open,
                                      external_write,
                                      external_end,
                                      external_size,
                                      external_draw,
                                      external_stop,
                                      external_show,
                                      external_close,
                                      external_activate,
                                      external_focus};
const PluginOps kPluginImageOps = {0,           image_open,      image_write,     image_end,
                                   image_size,  image_draw,      image_record_op, image_record_op,
                                   image_close, image_record_op, image_focus};

const PluginOps* PluginGetOpsForType(NqMID* type) {
    return type ? PluginOpsForTypeText(static_cast<const char*>(NqMidGetPtr(type))) : nullptr;
}

const PluginOps* PluginOpsForTypeText(const char* type) {
    if (!type || !*type) return nullptr;
    uint32_t flags = ContentTypeGetFlags(ContentTypeFromString(type));
    if (flags & (0x1000 | 0x800)) {
        int32_t kind = 0;
        return TVPluginIsSupported(type, &kind) ? &kPluginExternalOps : nullptr;
    }
    if (flags & kFlagImage) return &kPluginImageOps;
    if (!strncmp(type, "text/", 5)) return &kPluginTextOps;
    return nullptr;
}
