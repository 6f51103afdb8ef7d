// The launcher's stack of app container ids.
#include "browser/framework/apps/NqAppStack.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/common/nq_array.h"

NqAppStack::~NqAppStack() {
    clear();
}

void NqAppStack::clear() {
    if (!fIDs) return;
    NqAutoMidArrayEditor s(&fIDs, sizeof(uint32_t));
    s.SetCount(0, kNqMemSeverityFatal);
}

int32_t NqAppStack::count() const {
    if (!fIDs) return 0;
    NqAutoMidArray a(fIDs, sizeof(uint32_t));
    return a.count();
}

int32_t NqAppStack::indexOf(uint32_t acID) const {
    if (!fIDs || acID == 0) return -1;
    NqAutoMidArray a(fIDs, sizeof(uint32_t));
    for (int32_t i = a.count() - 1; i >= 0; i--)
        if (a.get<uint32_t>(i) == acID) return i;
    return -1;
}

uint32_t NqAppStack::top() const {
    if (!fIDs) return 0;
    NqAutoMidArray a(fIDs, sizeof(uint32_t));
    return a.count() ? a.get<uint32_t>(a.count() - 1) : 0;
}

bool NqAppStack::contains(uint32_t acID) const {
    return indexOf(acID) >= 0;
}

bool NqAppStack::remove(uint32_t acID) {
    int32_t i = indexOf(acID);
    if (i < 0) return false;
    NqAutoMidArrayEditor a(&fIDs, sizeof(uint32_t));
    a.RemoveAt(i, nullptr);
    return true;
}

uint32_t NqAppStack::pop() {
    uint32_t id = top();
    if (!id) return 0;
    NqAutoMidArrayEditor a(&fIDs, sizeof(uint32_t));
    a.RemoveAt(a.count() - 1, nullptr);
    return id;
}

bool NqAppStack::bringToTop(uint32_t acID) {
    int32_t i = indexOf(acID);
    if (!NQ_CHECK_MSG(i >= 0, "!\"could not find the ac id that wants to be on top\"")) return false;
    NqAutoMidArray a(fIDs, sizeof(uint32_t));
    a.Move(i, a.count() - 1);
    return true;
}

bool NqAppStack::push(uint32_t acID) {
    if (acID == 0) return false;
    NqAutoMidArrayEditor s(&fIDs, sizeof(uint32_t));
    s.Write(-1, 1, &acID, kNqMemSeverityFatal);
    return true;
}

int32_t NqAppStack::copy(uint32_t* ids, int32_t room) const {
    if (!fIDs) return 0;
    NqAutoMidArray a(fIDs, sizeof(uint32_t));
    int32_t n = a.count();
    for (int32_t i = 0; ids && i < n && i < room; i++)
        ids[i] = a.get<uint32_t>(i);
    return n;
}

int32_t NqAppStack::broadcast(const NqEvent* event, Receiver receiver) const {
    if (!NQ_CHECK(event != nullptr)) return 0;
    int32_t posted = 0;
    for (int32_t i = count() - 1; i >= 0; i--) {
        uint32_t id;
        {
            NqAutoMidArray a(fIDs, sizeof(uint32_t));
            id = a.get<uint32_t>(i);
        }
        if (receiver) id = receiver(id);
        if (!id) continue;
        NqEvent::PostTo(new NqEvent(*event), id);
        posted++;
    }
    return posted;
}
