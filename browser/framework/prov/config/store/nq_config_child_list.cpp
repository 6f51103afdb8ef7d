// The child list of a manager store's listing.
#include "browser/framework/prov/config/store/nq_config_child_list.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config_sink.h"
#include "ruda/arm/cpu.h"

NqConfigChildList::~NqConfigChildList() {
    if (!fNames) return;
    {
        NqAutoMidArrayEditor names(&fNames, 4);
        for (int32_t i = 0; i < names.count(); i++)
            NqFree(word_ptr(*static_cast<uint32_t*>(names.at(i))));
    }
    if (!fNames) return;
    NQ_ASSERT_MSG(NqMidGetRefs(fNames) == 1, "NqMidGetRefs(fMID) == 1");
    NqMidUnref(fNames);
}

void NqConfigChildList::Collect(const char* child, void* user) {
    auto* c = static_cast<NqConfigChildList*>(user);
    if (!child) return;
    size_t n = strlen(child) + 1;
    auto* copy = static_cast<char*>(NqMalloc(int32_t(n)));
    if (!copy) return; // without memory the name is left out
    memcpy(copy, child, n);
    uint32_t word = ptr_word(copy);
    NqAutoMidArrayEditor names(&c->fNames, 4);
    if (!names.Write(-1, 1, &word, 3)) NqFree(copy);
}

int32_t NqConfigChildList::Count() {
    return fNames ? NqArrayMid_Count(fNames) : 0;
}

int32_t NqConfigChildList::Next(NqConfigValueSink* sink) {
    int32_t count = Count();
    if (fIndex < count) fIndex++;
    if (fIndex >= count) return 0;
    uint32_t word = 0;
    {
        NqAutoMidArrayEditor names(&fNames, 4);
        word = *static_cast<uint32_t*>(names.at(fIndex));
    }
    const char* name = word_ptr<const char>(word);
    int32_t n = int32_t(strlen(name));
    int32_t room = 0;
    void* p = sink->Reserve(n + 1, &room);
    if (p && room > 0) memcpy(p, name, size_t(room < n + 1 ? room : n + 1));
    sink->Done();
    return n;
}
