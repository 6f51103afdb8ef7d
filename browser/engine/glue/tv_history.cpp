// The glue's side of the history: every page shown whose URL is of "http:", "https:", "proxy:"
// or "proxys:" is queued with the shared history (its title and URL), and the browser
// application hears of it (it commits after every tenth); its commit writes the queue.
#include <cstring>
#include <strings.h>

#include "browser/apps/history/NaHistory.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The text of a handle (up to its first NUL or its end).
void text_of(NqMID* mid, NqString* out) {
    out->set("");
    int32_t n = mid ? NqMidGetSize(mid) : 0;
    const char* p = n > 0 ? static_cast<const char*>(NqMidLock(mid)) : nullptr;
    if (!p) return;
    const void* nul = std::memchr(p, 0, size_t(n));
    out->setBytes(p, nul ? int32_t(static_cast<const char*>(nul) - p) : n);
    NqMidUnlock(mid);
}

bool recorded_scheme(const NqString& url) {
    static const char* const kSchemes[] = {"http:", "https:", "proxy:", "proxys:"};
    for (const char* s : kSchemes)
        if (!strncasecmp(url.text(), s, std::strlen(s))) return true;
    return false;
}

} // namespace

void TVHistoryAdd(const RequestParams* params, NqMID*, NqMID* title, NqMID*, NqMID*) {
    if (!params) return;
    NqString url, name;
    text_of(word_ptr<NqMID>(params->urlMID), &url);
    if (!recorded_scheme(url)) return;
    text_of(title, &name);
    NaHistoryRecord* record = new NaHistoryRecord();
    record->setPath(url.text());
    record->setName(name.text());
    NaHistory* history = NaHistory::Get();
    history->queueRecord(record);
    record->Release();
    history->Release();
    TVNoteHistoryChange();
}

void TVHistoryCommit() {
    NaHistory* history = NaHistory::Get();
    history->commit(nullptr);
    history->Release();
}

// The engine's "clear history" setting: the shared history forgets every visit, queued or
// stored, and its store is brought up to date.
void TVHistoryClear() {
    NaHistory* history = NaHistory::Get();
    history->clearAll();
    history->commit(nullptr);
    history->Release();
}
