// Dialogs from any mark-up: the bytes become a read-only DOM whose root inflates a dialog; its
// entries named in the id dictionary are updated, its actions collected into an event, and it
// is deleted. The heap must stay sound and nothing may stay registered.
#include <cstdint>

#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {
void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_events(nq_fuzz::kSystemEvents);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqMDict* ids = nullptr;
    NqDialog* d =
        NqDialog::InflateText(&ids, reinterpret_cast<const char*>(data), int32_t(size), 0x08000001);
    if (d) {
        for (int32_t i = 0; ids && i < ids->Count(); i++) {
            int32_t id = 0;
            ids->GetAt(i, nullptr, &id);
            d->setEntryText(id, "x");
            d->setEntryProgress(id, 5, i % 3 - 1);
            d->setEntryInputMode(id, 2);
        }
        NqEvent e(kCustom_NqEvent, 0);
        d->collectEntries(&e);
        d->setTitle(nullptr);
        delete d;
    }
    NqDialog::DestroyIdDict(&ids);
    if (NqDialogMgr::Count() != 0) __builtin_trap();
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
