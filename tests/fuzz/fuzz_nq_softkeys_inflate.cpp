// Soft-key sets from any mark-up: the bytes become a read-only DOM whose root inflates a set;
// the set is then copied, merged into itself's copy, walked, searched and emptied. The heap
// must stay sound.
#include <cstdint>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
}

class Counter : public NqSoftKeys::Visitor {
  public:
    bool visitEntry(Entry& e) override {
        if (++n % 3 == 0) setIntent(e, uint8_t(n % 25));
        return n < 10000;
    }
    int32_t n = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(size), nullptr, true);
        uint16_t key = 0;
        NqSoftKeys* set = dom.valid() ? NqSoftKeys::inflate(&dom, dom.getRootNode(), 0x08000001,
                                                            nullptr, nullptr, &key)
                                      : nullptr;
        if (set) {
            NqSoftKeys copy(*set);
            if (!copy.equals(*set)) __builtin_trap();
            copy.merge(*set);
            copy.addAll(*set);
            Counter c;
            copy.accept(&c, NqSoftKeys::kALL_EntryTypes);
            for (uint8_t intent = 1; intent < NqSoftKeys::kCountIntents; intent++)
                copy.findByIntent(intent);
            copy.setSinkVisible(0x08000001, false);
            copy.removeSink(0x08000001);
            set->removeAll();
            set->Release();
        }
    }
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
