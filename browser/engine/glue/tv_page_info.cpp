// The page information the browser menu's details show: the shown page's type, its URL (a saved
// page's as the page it was saved from), its document and sizes, and its title.
#include <cstring>
#include <initializer_list>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* text_handle(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(strlen(text)) + 1);
}

// The bytes of the pictures and style sheets that arrived for the page card display shows for
// the context (none for another context's page).
int32_t parts_size(NqMID* context) {
    ShowState* show = ShowGetState();
    if (!show || show->shownContext != ptr_word(context)) return 0;
    int32_t total = 0, type = 0;
    NqMID *url, *data;
    for (int32_t i = 0; ShowPageItem(i, &url, &type, &data); i++)
        total += NqMidGetSize(data);
    for (int32_t i = 0; ShowPageSheet(i, &url, &data); i++)
        total += data ? NqMidGetSize(data) : 0;
    return total;
}

} // namespace

TVPageInfo* TVGetPageInfo(NqMID* context) {
    NqMID* url = context ? NavContextGetUrl(context) : nullptr;
    NavContext* c = url && NqMidGetSize(url) > 0 ? NavContextLock(context) : nullptr;
    if (!c) return nullptr;
    NqMID* body = word_ptr<NqMID>(c->slave.currentRecord.document.entityMID);
    const int32_t type = c->slave.currentRecord.document.type;
    NavContextUnlock(context);
    auto* info = static_cast<TVPageInfo*>(NqMallocEx(int32_t(sizeof(TVPageInfo)), 3));
    if (!info) return nullptr;
    memset(info, 0, sizeof *info);
    info->contentType = text_handle(body ? ContentTypeToString(type) : "");
    info->url = SnapshotUnmungeUrl(url); // a saved page names the page it was saved from
    if (body) {
        GlueMemRetain(body);
        info->body = body;
        info->bodySize = NqMidGetSize(body);
    }
    info->totalSize = info->bodySize + parts_size(context);
    info->title = TVGetPageTitle(context);
    return info;
}

void TVFreePageInfo(TVPageInfo* info) {
    if (!info) return;
    for (NqMID* m : {info->contentType, info->url, info->body, info->title})
        if (m) GlueMemRelease(m);
    NqFree(info);
}
