// The page record of a page to be saved: what the saved pages keep of the current context's page
// (its URL, the card title, the post data it was asked with, its current variables) and what
// saving it stores (the page's document and its content kind, the pictures and style sheets it
// showed), with the two bridges to the saved pages' size estimate and save.
#include "browser/engine/browser/events/page_record.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kTitleChars = 15;

NavPageRecord* lock(NqMID* record) {
    if (!record || NqMidGetSize(record) < int32_t(sizeof(NavPageRecord))) return nullptr;
    return static_cast<NavPageRecord*>(NqMidLock(record));
}

void drop(uint32_t& word) {
    if (word) NqMidUnref(word_ptr<NqMID>(word));
    word = 0;
}

uint32_t retained(uint32_t word) {
    if (word) NqMidRef(word_ptr<NqMID>(word));
    return word;
}

const SnapshotLoad* loads_of(const NavPageRecord* r) {
    return r->loads ? static_cast<const SnapshotLoad*>(NqMidGetPtr(word_ptr<NqMID>(r->loads)))
                    : nullptr;
}

// The pictures and style sheets of the page that card display shows for ctx and that arrived
// whole, as loads holding a reference to their URL and data each: a handle of count records,
// or 0.
uint32_t shown_loads(NqMID* ctx, int32_t* count) {
    *count = 0;
    ShowState* show = ShowGetState();
    if (!show || !ctx || show->shownContext != ptr_word(ctx)) return 0;
    int32_t pictures = 0, sheets = 0;
    NqMID* url;
    NqMID* data;
    int32_t type;
    while (ShowPageItem(pictures, &url, &type, &data))
        pictures++;
    while (ShowPageSheet(sheets, &url, &data))
        sheets++;
    if (pictures + sheets == 0) return 0;
    NqMID* block = NqMidAlloc((pictures + sheets) * int32_t(sizeof(SnapshotLoad)), 0);
    if (!block) return 0;
    auto* loads = static_cast<SnapshotLoad*>(NqMidLock(block));
    const uint16_t css = uint16_t(ContentTypeFromString("text/css"));
    int32_t n = 0;
    for (int32_t i = 0; i < pictures && ShowPageItem(i, &url, &type, &data); i++)
        loads[n++] = SnapshotLoad{url, data, uint16_t(type), 200, 0, true, 0, 0};
    for (int32_t i = 0; i < sheets && ShowPageSheet(i, &url, &data); i++)
        loads[n++] = SnapshotLoad{url, data, css, 200, 0, true, 0, 0};
    for (int32_t i = 0; i < n; i++) {
        NqMidRef(loads[i].url);
        NqMidRef(loads[i].body);
    }
    *count = n;
    NqMidUnlock(block);
    return ptr_word(block);
}

void drop_loads(NavPageRecord* r) {
    if (r->loads) {
        auto* loads = static_cast<SnapshotLoad*>(NqMidLock(word_ptr<NqMID>(r->loads)));
        for (int32_t i = 0; loads && i < r->loadCount; i++) {
            if (loads[i].url) NqMidUnref(loads[i].url);
            if (loads[i].body) NqMidUnref(loads[i].body);
        }
        NqMidUnlock(word_ptr<NqMID>(r->loads));
    }
    drop(r->loads);
    r->loadCount = 0;
}

} // namespace

bool NavFillPageRecord(NqMID* record) {
    NavPageRecord* r = lock(record);
    if (!r) return false;
    NqMID* ctx = NavContextCurrent();
    NqMID* url = ctx ? NavContextGetUrl(ctx) : nullptr;
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (c && url && NqMidGetSize(url) > 0) {
        NavContentSlave* s = &c->slave;
        r->url = retained(ptr_word(url));
        if ((s->contentBits & kContentReaderOpen) && s->currentCard)
            if (NqMID* title = NavCardTitle(&s->reader, s->currentCard, kTitleChars))
                r->title = ptr_word(title);
        r->requestData = retained(s->request.bodyMID);
        r->variables = retained(s->currentVarsMID);
        // The page's document as it was loaded: the compiled deck or the other content.
        if (s->currentRecord.document.entityMID) {
            r->body = retained(s->currentRecord.document.entityMID);
            r->kind = s->currentRecord.document.type;
        }
    }
    if (c) NavContextUnlock(ctx);
    // The pictures the page showed go with it, so its saved copy shows them offline.
    if (r->url && !r->loads) r->loads = shown_loads(ctx, &r->loadCount);
    bool ok = r->url != 0;
    NqMidUnlock(record);
    return ok;
}

// A page with a URL that a saved page can be stored under, a document, and no post data: a page
// that answered a post cannot be asked again without it.
bool NavPageRecordSavable(NqMID* record) {
    NavPageRecord* r = lock(record);
    if (!r) return false;
    bool ok = r->url && r->body && !r->requestData && !r->extra &&
              SnapshotCanMunge(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(r->url))));
    NqMidUnlock(record);
    return ok;
}

void NavPageRecordEstimate(NqMID* record, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
    NavPageRecord* r = lock(record);
    if (!r) return;
    SnapshotEstimate(r->resourcesOnly, word_ptr<NqMID>(r->url), loads_of(r), r->loadCount,
                     word_ptr<NqMID>(r->body), bytes, entries);
    NqMidUnlock(record);
}

int32_t NavPageRecordSave(NqMID* record, uint32_t sequence, NqMID** munged) {
    *munged = nullptr;
    NavPageRecord* r = lock(record);
    if (!r) return kSnapSaveFailed;
    int32_t status = kSnapSaveFailed;
    *munged =
        SnapshotSave(sequence, r->resourcesOnly, word_ptr<NqMID>(r->url), loads_of(r), r->loadCount,
                     word_ptr<NqMID>(r->body), r->kind, r->flags, r->extra, &status);
    NqMidUnlock(record);
    return status;
}

void NavPageRecordFree(NqMID* record) {
    NavPageRecord* r = lock(record);
    if (!r) return;
    drop(r->url);
    drop(r->title);
    drop(r->requestData);
    drop(r->variables);
    drop(r->body);
    drop_loads(r);
    NqMidUnlock(record);
}
