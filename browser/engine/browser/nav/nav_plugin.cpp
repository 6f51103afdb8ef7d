// The plug-in documents of the contexts: a go's reply of a type a plug-in plays (streamed,
// content flag 0x800, or an object type, 0x1000, with a service registered for it) is handed to
// the plug-in host as the context's current plug-in document: an information record of the
// reply's type, URL and length, opened through the external table, given the data and its end,
// then shown. The document before it is closed first; the page stays.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint32_t kFlagStreamed = 0x800, kFlagObject = 0x1000;
constexpr int32_t kSlots = 8;

// A context's plug-in slot: the owner block whose current record is its plug-in document.
struct PluginSlot {
    NqMID* ctx;
    NqMID* owner;
};
PluginSlot gSlots[kSlots];

PluginSlot* slot_of(NqMID* ctx, bool make) {
    for (PluginSlot& s : gSlots)
        if (s.ctx == ctx) return &s;
    if (!make) return nullptr;
    for (PluginSlot& s : gSlots)
        if (!s.ctx) {
            PluginOwner none{0};
            s.owner = GlueMemNewFromBytes(&none, int32_t(sizeof none));
            if (!s.owner) return nullptr;
            GlueMemFix(s.owner);
            s.ctx = ctx;
            return &s;
        }
    return nullptr;
}

PluginOwner* owner_of(const PluginSlot* s) {
    return static_cast<PluginOwner*>(NqMidGetPtr(s->owner));
}

NqMID* text_mid(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

} // namespace

bool NavPluginType(int32_t type) {
    uint32_t flags = ContentTypeGetFlags(type);
    if (!(flags & (kFlagStreamed | kFlagObject)) || (flags & kFlagImage)) return false;
    return PluginOpsForTypeText(ContentTypeToString(type)) == &kPluginExternalOps;
}

int32_t NavPluginPlay(NqMID* ctx, NqMID* action) {
    int32_t type;
    NqMID *entity, *url;
    {
        ActionLock a(action);
        type = a->document.type;
        entity = word_ptr<NqMID>(a->document.entityMID);
        url = word_ptr<NqMID>(a->document.responseUriMID);
        if (!url) url = word_ptr<NqMID>(a->request.urlMID);
    }
    const char* typeText = ContentTypeToString(type);
    const PluginOps* ops = PluginOpsForTypeText(typeText);
    PluginSlot* s = ctx && ops ? slot_of(ctx, true) : nullptr;
    if (!s) return 0;
    NavPluginClose(ctx); // one plug-in document per context
    uint32_t record = PluginInfoCreate(ptr_word(s->owner));
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return 0;
    char where[kNavTargetMax + 1];
    GlueMemGetText(url, where, int32_t(sizeof where));
    p->typeMID = ptr_word(text_mid(typeText));
    p->srcMID = ptr_word(text_mid(where));
    p->length = entity ? GlueGetMIDSize(entity) : -1;
    p->plugin = ptr_word(ops);
    bool played = ops->open(record) != 0;
    played = played && (!entity || ops->write(record, ptr_word(entity)));
    played = played && ops->end(record);
    p = PluginInfoGet(record);
    if (!played) { // the instance goes, and so does the record
        p->state = kPluginFailed;
        PluginInfoRelease(word_ptr<NqMID>(record));
        return 0;
    }
    p->state = kPluginRunning;
    owner_of(s)->current = record; // the owner keeps the record's first reference
    PluginInfoShow(record);
    return 1;
}

uint32_t NavPluginCurrent(NqMID* ctx) {
    PluginSlot* s = slot_of(ctx, false);
    return s ? owner_of(s)->current : 0;
}

void NavPluginClose(NqMID* ctx) {
    PluginSlot* s = slot_of(ctx, false);
    if (!s) return;
    if (uint32_t current = owner_of(s)->current) PluginInfoClose(current);
}

void NavPluginForget(NqMID* ctx) {
    PluginSlot* s = slot_of(ctx, false);
    if (!s) return;
    NavPluginClose(ctx);
    GlueMemUnlock(s->owner); // fixed when the slot was made
    GlueMemRelease(s->owner);
    *s = PluginSlot{};
}

void NavPluginForgetAll() {
    for (PluginSlot& s : gSlots)
        if (s.ctx) NavPluginForget(s.ctx);
}
