// The global cache list and its reclaimer.
#include "browser/framework/common/nq_global_cache_list.h"

#include "browser/framework/core/nq_assert.h"

namespace {
NqGlobalCacheEntry* reverse(NqGlobalCacheEntry* head,
                            NqGlobalCacheEntry* (*next)(NqGlobalCacheEntry*),
                            void (*link)(NqGlobalCacheEntry*, NqGlobalCacheEntry*)) {
    NqGlobalCacheEntry* out = nullptr;
    while (head) {
        NqGlobalCacheEntry* n = next(head);
        link(head, out);
        out = head;
        head = n;
    }
    return out;
}
} // namespace

NqGlobalCacheEntry::~NqGlobalCacheEntry() = default;

NqGlobalCacheList::NqGlobalCacheList(int32_t severity)
    : NqInitObject(kDebug), fSeverity(severity) {}

void NqGlobalCacheList::Init() {
    fReclaimer = NqMemAddReclaimer(Reclaimer, this);
}

void NqGlobalCacheList::Terminate() {
    if (fReclaimer) NqMemRemoveReclaimer(fReclaimer);
    fReclaimer = nullptr;
    fLock.enter();
    NqGlobalCacheEntry* list = fHead;
    fHead = nullptr;
    fLock.leave();
    while (list) {
        NqGlobalCacheEntry* e = list;
        list = e->fNext;
        delete e;
    }
}

void NqGlobalCacheList::add(NqGlobalCacheEntry* entry) {
    if (!NQ_CHECK_MSG(entry != nullptr, "entry")) return;
    fLock.enter();
    entry->fNext = fHead;
    fHead = entry;
    fLock.leave();
}

NqGlobalCacheEntry* NqGlobalCacheList::removeFirst(Predicate predicate, void* data) {
    if (!predicate) return nullptr;
    fLock.enter();
    NqGlobalCacheEntry* found = nullptr;
    for (NqGlobalCacheEntry** p = &fHead; *p; p = &(*p)->fNext)
        if (predicate(*p, data)) {
            found = *p;
            *p = found->fNext;
            found->fNext = nullptr;
            break;
        }
    fLock.leave();
    return found;
}

int32_t NqGlobalCacheList::reclaim(int32_t bytes, int32_t severity) {
    if (severity < fSeverity) return 0;
    auto next = [](NqGlobalCacheEntry* e) { return e->fNext; };
    auto link = [](NqGlobalCacheEntry* e, NqGlobalCacheEntry* n) { e->fNext = n; };
    NqGlobalCacheEntry* oldest = reverse(fHead, next, link);
    int32_t freed = 0;
    for (NqGlobalCacheEntry** p = &oldest; *p && freed < bytes;) {
        NqGlobalCacheEntry* e = *p;
        int32_t n = e->purge();
        if (n > 0) {
            *p = e->fNext;
            delete e;
            freed += n;
        } else {
            p = &e->fNext;
        }
    }
    fHead = reverse(oldest, next, link);
    return freed;
}

int32_t NqGlobalCacheList::Reclaimer(int32_t bytes, int32_t level, void* user) {
    return static_cast<NqGlobalCacheList*>(user)->reclaim(bytes, level);
}
