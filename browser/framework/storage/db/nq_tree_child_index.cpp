// The child index of a wide tree node: made from one walk of the chain, searched by name, grown
// by the transaction's insertions.
#include "browser/framework/storage/db/nq_tree_child_index.h"

#include <cstring>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_tree_db.h"
#include "browser/framework/text/nq_string.h"

namespace {

template <typename T> bool grow_to(T** items, int32_t wanted, int32_t* room) {
    if (wanted <= *room) return true;
    int32_t bigger = *room ? *room : 16;
    while (bigger < wanted) bigger *= 2;
    auto* grown = static_cast<T*>(NqMallocEx(int32_t(sizeof(T)) * bigger, 0));
    if (!grown) return false;
    if (*items) {
        std::memcpy(grown, *items, sizeof(T) * size_t(*room));
        NqFree(*items);
    }
    *items = grown;
    *room = bigger;
    return true;
}

// The index being made, freed when a store exception passes.
class Making : public NqStackCleanup {
  public:
    ~Making() override { NqTreeChildIndex::Free(fIndex); }
    NqTreeChildIndex* release() {
        NqTreeChildIndex* i = fIndex;
        fIndex = nullptr;
        return i;
    }
    NqTreeChildIndex* fIndex = nullptr;
};

} // namespace

NqTreeChildIndex* NqTreeChildIndex::Make(NqTreeDB* tree, NqTreeRecordSource* source,
                                         NqDBRecord* parent) {
    uint64_t version = source ? source->version() : 0;
    if (!version || !parent) return nullptr;
    Making making;
    making.fIndex = static_cast<NqTreeChildIndex*>(NqMallocEx(sizeof(NqTreeChildIndex), 0));
    NqTreeChildIndex* index = making.fIndex;
    if (!index) return nullptr;
    *index = NqTreeChildIndex{version, nullptr, 0, 0, nullptr, 0, 0};
    const NqTreeNodeDesc& d = tree->desc();
    NqString name;
    int32_t limit = source->recordCount() + 1;
    for (uint32_t id = NqTreeDB::Link(parent, d.childLink); id;) {
        if (index->count == kMaxChildren || index->count > limit) return nullptr;
        NqDBRecord* r = source->recordById(id);
        if (!r) return nullptr;
        bool named = tree->nameOf(r, &name);
        id = NqTreeDB::Link(r, d.siblingLink);
        uint32_t luid = r->getLUID();
        r->Release();
        if (!named) return nullptr;
        int32_t n = index->count;
        if (n && std::strcmp(index->nameAt(n - 1), name.text()) >= 0) return nullptr; // out of order
        if (!index->insertAt(n, name.text(), luid)) return nullptr;
    }
    if (source->version() != version) return nullptr; // the walk itself changed something
    return making.release();
}

void NqTreeChildIndex::Free(NqTreeChildIndex* index) {
    if (!index) return;
    if (index->entries) NqFree(index->entries);
    if (index->text) NqFree(index->text);
    NqFree(index);
}

int32_t NqTreeChildIndex::search(const char* name, bool* exact) const {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (std::strcmp(nameAt(mid), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *exact = lo < count && std::strcmp(nameAt(lo), name) == 0;
    return lo;
}

bool NqTreeChildIndex::insertAt(int32_t i, const char* name, uint32_t luid) {
    int32_t length = int32_t(std::strlen(name)) + 1;
    if (i < 0 || i > count || !grow_to(&entries, count + 1, &room) ||
        !grow_to(&text, textUsed + length, &textRoom))
        return false;
    std::memcpy(text + textUsed, name, size_t(length));
    std::memmove(entries + i + 1, entries + i, sizeof(Entry) * size_t(count - i));
    entries[i] = Entry{luid, uint32_t(textUsed)};
    textUsed += length;
    count++;
    return true;
}
