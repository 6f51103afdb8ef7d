// The tag list: items {tag, type, value} in a handle array, looked up from the last one.
#include "browser/framework/view/NqMTagList.h"

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

struct Item {
    uint16_t fTag;
    uint16_t fType;
    uint32_t fPad;
    uintptr_t fValue;
};

void take_reference(uint16_t type, uintptr_t value) {
    if (type == NqMTagList::kRefCnt_Type) reinterpret_cast<NqRefCnt*>(value)->AddRef();
    if (type == NqMTagList::kMid_Type) NqMidRef(reinterpret_cast<NqMID*>(value));
}

void drop_reference(uint16_t type, uintptr_t value) {
    if (type == NqMTagList::kRefCnt_Type) reinterpret_cast<NqRefCnt*>(value)->Release();
    if (type == NqMTagList::kMid_Type) NqMidUnref(reinterpret_cast<NqMID*>(value));
}

// The index of the tag's item (searched from the last), -1 when there is none.
int32_t index_of(NqMID* mid, uint16_t tag, Item* out) {
    return NqArrayMid_FindLast<Item>(mid, [&](const Item& item, int32_t) {
        if (item.fTag != tag) return false;
        *out = item;
        return true;
    });
}

} // namespace

NqMTagList::~NqMTagList() {
    clear();
}

int32_t NqMTagList::count() const {
    return NqArrayMid_Count(fMID);
}

uintptr_t NqMTagList::findKept(uint16_t tag, uint16_t type) const {
    Item item;
    if (index_of(fMID, tag, &item) < 0) return 0;
    if (!NQ_CHECK_MSG(type == item.fType, "type == item->fType")) return 0;
    return item.fValue;
}

uintptr_t NqMTagList::set(uint16_t tag, uintptr_t value, uint16_t type) {
    if (!NQ_CHECK(type < kTypeCount)) return 0;
    if (!value) return remove(tag, type);
    Item item;
    int32_t i = index_of(fMID, tag, &item);
    if (i >= 0 && !NQ_CHECK_MSG(type == item.fType, "type == item->fType")) return 0;
    if (i >= 0 && item.fValue == value) return value;
    take_reference(type, value);
    if (i < 0) {
        fTagBits |= tagBit(tag);
        Item added = {tag, type, 0, value};
        NqAutoMidArrayEditor e(&fMID, sizeof(Item));
        e.Write(-1, 1, &added, kNqMemSeverityFatal);
        return 0;
    }
    {
        NqAutoMidArrayEditor e(&fMID, sizeof(Item));
        static_cast<Item*>(e.at(i))->fValue = value;
    }
    drop_reference(item.fType, item.fValue);
    return item.fValue;
}

uintptr_t NqMTagList::remove(uint16_t tag, uint16_t type) {
    Item item;
    int32_t i = index_of(fMID, tag, &item);
    if (i < 0) return 0;
    if (!NQ_CHECK_MSG(type == item.fType, "type == item->fType")) return 0;
    {
        NqAutoMidArrayEditor e(&fMID, sizeof(Item));
        e.Remove(i, 1, nullptr);
    }
    if (!fMID) fTagBits = 0;
    drop_reference(item.fType, item.fValue);
    return item.fValue;
}

void NqMTagList::clear() {
    while (fMID) {
        Item item;
        {
            NqAutoMidArrayEditor e(&fMID, sizeof(Item));
            if (e.count() == 0) break;
            e.RemoveAt(e.count() - 1, &item);
        }
        drop_reference(item.fType, item.fValue);
    }
    if (!fMID) fTagBits = 0;
}
