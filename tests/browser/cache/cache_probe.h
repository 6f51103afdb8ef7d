// The browser's cache started around a check (the cache layer's level, a fresh cache file), for
// tests of callers of the cache: entries stored as a response would be, and whether each is
// still there.
#pragma once

#include <string>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"

class CacheProbe {
  public:
    CacheProbe() {
        NqFsDelete("/sys/cache");
        NqInitObject::InitToLevel(NqInitObject::kCache);
    }
    ~CacheProbe() {
        NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
        NqFsDelete("/sys/cache");
    }
    CacheProbe(const CacheProbe&) = delete;
    CacheProbe& operator=(const CacheProbe&) = delete;
    bool running() const { return NqCacheGlobal() != nullptr; }
    // An entry of the URL with a body (content kind 1), or a snapped one.
    bool store(const char* url, bool snapped = false) const {
        NqMID* u = NqMidFromCString(url, 0);
        std::string text = std::string("body of ") + url;
        NqMID* b = NqMidFromBytes(text.data(), int32_t(text.size()), 0);
        CacheHandle e = NewCacheHandle(u, 200, 0, b, nullptr, kCachePriorityOther, 600, 1, 106,
                                       nullptr, 0, false, 0, nullptr, nullptr);
        NqMidUnref(u);
        NqMidUnref(b);
        if (e && snapped) SetCacheSnapVar(e, 1);
        return e != nullptr;
    }
    bool has(const char* url) const { return NqCacheGlobal() && NqCacheGlobal()->find(url); }
    uint8_t priority(const char* url) const {
        CacheHandle e = NqCacheGlobal() ? NqCacheGlobal()->find(url) : nullptr;
        return e ? GetCachePriority(e) : 0;
    }
};
