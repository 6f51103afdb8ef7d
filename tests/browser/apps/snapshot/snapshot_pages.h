// What the saved-pages tests share: the browser cache on the host file layer (where the engine
// keeps saved pages), a page record as the glue captures it (TVSnapshotPage) made from given
// parts, a stored copy of a saved page, and the engine's fetches answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/browser/events/page_record.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/net/nq_net_timer.h"
#include "ruda/arm/cpu.h"

namespace saved_pages {

inline std::vector<NqMID*>& kept() {
    static std::vector<NqMID*> mids;
    return mids;
}

// The cache over a fresh "/sys/cache", with the budget counted from it, the engine's side of
// the saved pages installed as the glue's start installs it, and the network's timers (a
// fetch's proxy reference ends on one).
inline void start_cache() {
    NetTimerInit();
    TVSnapshotInstall();
    NqFsDelete("/sys/cache");
    NqInitObject::InitToLevel(NqInitObject::kCache);
    ASSERT_NE(NqCacheGlobal(), nullptr);
    NaSnapshotUsage::init();
}

inline void stop_cache() {
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
    for (NqMID* m : kept())
        NqMidUnref(m);
    kept().clear();
    NaSnapshotSetEngine(nullptr);
    NetTimerStop();
}

// A captured page: its URL, title and a document of that many bytes; loads extra resources
// of the same small picture (the estimate counts each).
inline TVSnapshotPage* page_of(const char* url, const char* title, int32_t bytes,
                               int32_t loads = 0) {
    NqMID* record = NqMidAlloc(int32_t(sizeof(NavPageRecord)), 0);
    NavPageRecord* r = static_cast<NavPageRecord*>(NqMidLock(record));
    memset(r, 0, sizeof *r);
    r->url = ptr_word(NqMidFromCString(url, 0));
    if (title) r->title = ptr_word(NqMidFromCString(title, 0));
    std::string body(size_t(bytes > 0 ? bytes : 0), 'd');
    r->body = ptr_word(NqMidFromBytes(body.data(), int32_t(body.size()), 0));
    r->kind = 1; // a document that names no resources
    if (loads > 0) {
        NqMID* picture = NqMidFromCString("http://p.example/i.png", 0);
        NqMID* data = NqMidFromCString("i", 0);
        kept().push_back(picture);
        kept().push_back(data);
        NqMID* list = NqMidAlloc(int32_t(sizeof(SnapshotLoad)) * loads, 0);
        auto* l = static_cast<SnapshotLoad*>(NqMidGetPtr(list));
        for (int32_t i = 0; i < loads; i++)
            l[i] = {picture, data, 2, 200, 0, true, 0, 0};
        r->loads = ptr_word(list);
        r->loadCount = loads;
    }
    NqMidUnlock(record);
    return new TVSnapshotPage(record);
}

// The stored copy of an existing saved page (its record's id): a small document in the cache.
inline void store_copy(uint32_t id, const char* url = "http://x.example/") {
    NqMID* u = NqMidFromCString(url, 0);
    NqMID* body = NqMidFromCString("doc", 0);
    int32_t status = -1;
    NqMID* munged = SnapshotSave(id, false, u, nullptr, 0, body, 1, 0, 0, &status);
    EXPECT_EQ(status, kSnapSaveOk) << id;
    if (munged) NqMidUnref(munged);
    NqMidUnref(u);
    NqMidUnref(body);
}

// The saved document of a page (its cache entry's body), "<none>" without one.
inline std::string copy_of(uint32_t id, const char* url = "http://x.example/") {
    std::string munged = "snap://" + std::to_string(id) + "/?" + url;
    CacheHandle e = SnapshotFindEntryByName(munged.c_str());
    NqMID* b = e ? GetCacheData(e) : nullptr;
    if (!b) return "<none>";
    std::string s(static_cast<const char*>(NqMidGetPtr(b)), size_t(NqMidGetSize(b)));
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

// The engine's fetches, held until the test answers them.
struct Fetch {
    NqMID* action;
    std::string url;
    bool post;
};
inline std::vector<Fetch>& fetches() {
    static std::vector<Fetch> list;
    return list;
}

inline NqMID* hold_fetch(const RequestAction* record) {
    NqMID* action = RequestActionNew();
    {
        ActionLock a(action);
        uint32_t destroy = a->destroyEvent;
        memcpy(a.get(), record, sizeof(RequestAction));
        a->destroyEvent = destroy;
        a->proxy = 0;
    }
    NqMID* url = word_ptr<NqMID>(record->request.urlMID);
    fetches().push_back({action, static_cast<const char*>(NqMidGetPtr(url)),
                         record->request.requestType == kRequestPost});
    return action;
}

inline void hold_fetches(bool on) {
    fetches().clear();
    glue_standin_set_net(on ? hold_fetch : nullptr, nullptr);
}

// Answers the oldest fetch held: a status with a body of a content type from a URL ("" the one
// asked for), or a failure (status < 0).
inline void answer_fetch(int32_t status, const std::string& body = "", std::string from = "",
                         uint8_t type = 1) {
    ASSERT_FALSE(fetches().empty());
    Fetch f = fetches().front();
    fetches().erase(fetches().begin());
    const auto* block = word_ptr<const RequestBlockTable>(
        static_cast<RequestAction*>(NqMidGetPtr(f.action))->block);
    NqMID* headers = MimeHeaderNew();
    if (status < 0) {
        block->failure(f.action, 1, headers);
        return;
    }
    if (from.empty()) from = f.url;
    {
        ActionLock a(f.action);
        a->document.entityMID = ptr_word(NqMidFromBytes(body.data(), int32_t(body.size()), 0));
        a->document.responseUriMID = ptr_word(NqMidFromCString(from.c_str(), 0));
        a->document.type = type;
        a->status = status;
    }
    block->success(f.action, status, headers);
}

} // namespace saved_pages
