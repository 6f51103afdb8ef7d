// The cache policy's entry readers over any bytes: the input is cut into up to eight entries
// (a length byte each for the header and the info segment, then their bytes), written straight
// through the browser's cache as a damaged file would hold them, and the policy started over
// them. Every entry left reads as a whole header and info (the others were deleted), the
// records read back write the same fields, and the readers never pass a segment's end. The
// input read as a certificate segment gives a chain that writes the same bytes, or none.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "tests/fuzz/nq_fuzz_core.h"

// The quota values are not read here and the clock is the target's own.
bool NqConfigGetInt(const char*, int32_t*) {
    return false;
}
uint32_t nq_timeutil_GetTimeOfDay() {
    return 1700000000;
}

namespace {

using nq_fuzz::check;

uint32_t fixed_clock() {
    return 1700000000;
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_core();
    CacheSetClockSource(fixed_clock);
}

NqMID* key(int32_t i) {
    char url[32];
    int32_t n = snprintf(url, sizeof url, "http://f/%d", i) + 1;
    NqMID* k = NqMidAlloc(n, 4);
    memcpy(NqMidLock(k), url, size_t(n));
    NqMidUnlock(k);
    return k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    // The records alone.
    CacheHeader h;
    CacheInfo info;
    if (CacheHeaderRead(data, int32_t(size), &h)) {
        uint8_t again[16];
        CacheHeaderWrite(&h, again);
        check(memcmp(again, data, 16) == 0);
    }
    if (CacheInfoRead(data, int32_t(size), &info)) {
        // The fields read are what the bytes hold; writing them back and reading again agrees.
        uint8_t again[72], twice[72];
        CacheInfoWrite(&info, again);
        check(memcmp(again, data, 16) == 0 && again[16] == (data[16] & 3) &&
              memcmp(again + 20, data + 20, 4) == 0 && strlen(info.etag) < 48);
        CacheInfo back;
        check(CacheInfoRead(again, 72, &back));
        CacheInfoWrite(&back, twice);
        check(memcmp(again, twice, 72) == 0);
    }
    // The bytes as a certificate segment: a chain read from them writes the same bytes back.
    NqMID* chain = CacheCertsDecode(data, int32_t(size));
    check(CacheCertsValid(data, int32_t(size)) == (chain != nullptr));
    if (chain) {
        NqMID* again = CacheCertsEncode(chain);
        check(again && size_t(NqMidGetSize(again)) == size &&
              memcmp(NqMidGetPtr(again), data, size) == 0);
        NqMidUnref(again);
        CertInfoListFree(chain);
    }
    // Entries of a damaged file under the policy's start (the second with the whole input as
    // its certificate segment).
    NqFsDelete("/sys/cache");
    NqInitObject::InitToLevel(NqInitObject::kCache);
    NqCache* c = NqCacheGlobal();
    check(c != nullptr);
    size_t at = 0;
    for (int32_t i = 0; i < 8 && at + 2 <= size; i++) {
        size_t hn = data[at], in = data[at + 1];
        at += 2;
        if (at + hn + in > size) break;
        NqCache::Entry* e = c->newEntry(key(i));
        if (!e) break;
        if (hn) c->writeSegment(e, 0, data + at, int32_t(hn));
        if (in) c->writeSegment(e, 3, data + at + hn, int32_t(in));
        c->writeSegment(e, 1, "b", 1);
        if (i == 1) c->writeSegment(e, 4, data, int32_t(size));
        c->flushEntry(e);
        at += hn + in;
    }
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqInitObject::InitToLevel(NqInitObject::kCache);
    c = NqCacheGlobal();
    for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e)) {
        check(CacheEntryIsSound(e));
        NqMID* body = GetCacheData(e);
        check(NqMidGetSize(body) == 1 && *static_cast<char*>(NqMidGetPtr(body)) == 'b');
        CertStoreFree(GetCacheCertificates(e));
    }
    check(CertStoreCount() == 0);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
    return 0;
}
