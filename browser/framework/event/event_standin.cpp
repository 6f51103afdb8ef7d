// Stand-in for the event module's neighbour until it exists: the toolkit's tag list (an array
// of {tag, kind, value} in a handle).
#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/devlayer/devlayer.h"

// --- the tag list -----------------------------------------------------------------------------

namespace {
struct Tag {
    int32_t tag;
    int32_t kind;
    uintptr_t value;
};

void release(const Tag& t) {
    if (t.kind == NqMTagList::kRefCnt && t.value) reinterpret_cast<NqRefCnt*>(t.value)->Release();
    if (t.kind == NqMTagList::kMid && t.value) NqMidUnref(reinterpret_cast<NqMID*>(t.value));
}

int32_t index_of(NqMID* mid, int32_t tag, Tag* out) {
    if (!mid) return -1;
    NqAutoMidArray a(mid, sizeof(Tag));
    for (int32_t i = 0; i < a.count(); i++)
        if (a.get<Tag>(i).tag == tag) {
            if (out) *out = a.get<Tag>(i);
            return i;
        }
    return -1;
}
} // namespace

NqMTagList::~NqMTagList() {
    clear();
}

bool NqMTagList::find(int32_t tag, uintptr_t* value) const {
    Tag t;
    if (index_of(fMID, tag, &t) < 0) return false;
    if (value) *value = t.value;
    return true;
}

NqRefCnt* NqMTagList::findRefCnt(int32_t tag) const {
    Tag t;
    return index_of(fMID, tag, &t) >= 0 && t.kind == kRefCnt ? reinterpret_cast<NqRefCnt*>(t.value)
                                                              : nullptr;
}

NqMID* NqMTagList::findMid(int32_t tag) const {
    Tag t;
    return index_of(fMID, tag, &t) >= 0 && t.kind == kMid ? reinterpret_cast<NqMID*>(t.value)
                                                           : nullptr;
}

void NqMTagList::add(int32_t tag, int32_t kind, uintptr_t value) {
    remove(tag);
    Tag t = {tag, kind, value};
    NqAutoMidArrayEditor e(&fMID, sizeof(Tag));
    e.Write(-1, 1, &t, kNqMemSeverityFatal);
}

void NqMTagList::addWord(int32_t tag, uintptr_t value) {
    add(tag, kWord, value);
}

void NqMTagList::addRefCnt(int32_t tag, NqRefCnt* object) {
    if (object) object->AddRef();
    add(tag, kRefCnt, reinterpret_cast<uintptr_t>(object));
}

void NqMTagList::addMid(int32_t tag, NqMID* mid) {
    if (mid) NqMidRef(mid);
    add(tag, kMid, reinterpret_cast<uintptr_t>(mid));
}

bool NqMTagList::remove(int32_t tag) {
    Tag t;
    int32_t i = index_of(fMID, tag, &t);
    if (i < 0) return false;
    {
        NqAutoMidArrayEditor e(&fMID, sizeof(Tag));
        e.RemoveAt(i, nullptr);
    }
    release(t);
    return true;
}

void NqMTagList::clear() {
    while (fMID) {
        Tag t;
        {
            NqAutoMidArrayEditor e(&fMID, sizeof(Tag));
            if (e.count() == 0) break;
            e.RemoveAt(e.count() - 1, &t);
        }
        release(t);
    }
    if (fMID) NqMidUnref(fMID); // an emptied list the editor kept
    fMID = nullptr;
}
