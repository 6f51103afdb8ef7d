// The glue of saved pages over the navigation's page record.
#include "browser/engine/glue/tv_snapshot.h"

#include "browser/apps/snapshot/NaSnapshot.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/browser/events/page_record.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/arm/cpu.h"

namespace {

// A word of the record, read while it is locked.
uint32_t field(TVSnapshotPage* page, uint32_t NavPageRecord::*member) {
    NqMID* record = page ? page->record() : nullptr;
    if (!record || NqMidGetSize(record) < int32_t(sizeof(NavPageRecord))) return 0;
    uint32_t word = static_cast<NavPageRecord*>(NqMidLock(record))->*member;
    NqMidUnlock(record);
    return word;
}

void copy_text(uint32_t word, NqString* out) {
    NqMID* m = word_ptr<NqMID>(word);
    int32_t n = m ? NqMidGetSize(m) : 0;
    if (n <= 0) return out->set("");
    const char* p = static_cast<const char*>(NqMidLock(m));
    int32_t length = 0;
    while (length < n && p[length])
        length++;
    out->setBytes(p, length);
    NqMidUnlock(m);
}

} // namespace

TVSnapshotPage::TVSnapshotPage(NqMID* record) : fContext(record) {
    NQ_ASSERT_MSG(NqMidGetRefs(fContext) == 1, "NqMidGetRefs(fContext) == 1");
}

TVSnapshotPage::~TVSnapshotPage() {
    NavPageRecordFree(fContext);
    GlueMemRelease(fContext);
}

TVSnapshotPage* TVSnapshotCapture() {
    NqMID* record = GlueMemAlloc(int32_t(sizeof(NavPageRecord)), 0);
    if (!record) return nullptr;
    if (!NavFillPageRecord(record)) {
        NavPageRecordFree(record);
        GlueMemRelease(record);
        return nullptr;
    }
    return new TVSnapshotPage(record);
}

bool TVSnapshotSavable(TVSnapshotPage* page) {
    return page && NavPageRecordSavable(page->record());
}

void TVSnapshotGetUrl(TVSnapshotPage* page, NqString* out) {
    copy_text(field(page, &NavPageRecord::url), out);
}

void TVSnapshotGetTitle(TVSnapshotPage* page, NqString* out) {
    copy_text(field(page, &NavPageRecord::title), out);
}

NqMID* TVSnapshotGetRequestData(TVSnapshotPage* page) {
    return word_ptr<NqMID>(field(page, &NavPageRecord::requestData));
}

NqMID* TVSnapshotGetVars(TVSnapshotPage* page) {
    return word_ptr<NqMID>(field(page, &NavPageRecord::variables));
}

void TVSnapshotEstimate(TVSnapshotPage* page, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
    if (page) NavPageRecordEstimate(page->record(), bytes, entries);
}

int32_t TVSnapshotSave(TVSnapshotPage* page, uint32_t sequence) {
    if (!page) return kSnapSaveFailed;
    NqMID* munged = nullptr;
    int32_t status = NavPageRecordSave(page->record(), sequence, &munged);
    if (munged) NqMidUnref(munged);
    return status;
}

namespace {

// The application's page is the glue's record (the only kind it is handed).
TVSnapshotPage* page_of(NqRefCnt* page) {
    return static_cast<TVSnapshotPage*>(page);
}

const NaSnapshotEngine kEngine = {
    [](NqRefCnt* p, NqString* out) { TVSnapshotGetUrl(page_of(p), out); },
    [](NqRefCnt* p, NqString* out) { TVSnapshotGetTitle(page_of(p), out); },
    [](NqRefCnt* p) { return TVSnapshotGetRequestData(page_of(p)); },
    [](NqRefCnt* p) { return TVSnapshotGetVars(page_of(p)); },
    [](NqRefCnt* p, int32_t* bytes, int32_t* entries) {
        TVSnapshotEstimate(page_of(p), bytes, entries);
    },
    [](NqRefCnt* p, uint32_t sequence) { return TVSnapshotSave(page_of(p), sequence); },
    SnapshotReload,
};

} // namespace

void TVSnapshotInstall() {
    NaSnapshotSetEngine(&kEngine);
}
