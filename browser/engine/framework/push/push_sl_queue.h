// The queue of service loadings waiting for their background fetch: at most 10 entries, in
// order of precedence (automatic entries first, then execute-high, execute-low, cache), one
// entry per URL (the URLs normalised, with a root path).
#pragma once

#include <cstdint>

#include "browser/engine/framework/push/push_docs.h"

constexpr int32_t kSlQueueMax = 10;

struct SlEntry {
    char url[kPushUrlMax];
    bool automatic;
    char action; // 'H', 'L' or 'C'
};

struct SlQueue {
    int32_t count;
    SlEntry entries[kSlQueueMax];
};

enum SlInsertResult : int32_t {
    kSlInserted,
    kSlDuplicate, // the same URL stands in front already
    kSlFull,      // ten entries wait: the new one is refused
    kSlBadUrl,    // empty, or too long once normalised
};

void SlQueueClear(SlQueue* q);
// A new entry goes behind the entries of its precedence, a re-inserted one (an interrupted
// fetch) in front of them; an entry of the same URL behind it goes.
SlInsertResult SlQueueInsert(SlQueue* q, const SlEntry& entry, bool reinserted);
bool SlQueueTake(SlQueue* q, SlEntry* out); // the first entry, false when empty
