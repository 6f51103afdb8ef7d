// Mark-up folder documents read from any text: the bytes are parsed into a read-only DOM and
// read as a folder (soft-key sets, title, skin, items); every item's label, URL, flag and soft
// keys are read back and the folder is torn down. The heap must stay sound and nothing queued.
#include <cstdint>
#include <cstring>

#include "browser/finder/NqMarkupFolderSource.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(size), nullptr, true);
        NqMarkupFolderSource folder(dom.valid() ? &dom : nullptr);
        size_t n = size_t(folder.getTitle().length()) + size_t(folder.getSkin().length());
        for (int32_t i = 0; i < folder.countItems(); i++) {
            NqFolderEntry* e = folder.itemAt(i);
            if (!e) __builtin_trap();
            n += strlen(e->fName.text()) + strlen(e->fURL.text()) + folder.isDisabled(i);
            if (NqSoftKeys* keys = folder.softKeysAt(i))
                if (keys != folder.getDefaultSoftKeys() && keys->RefCount() < 1) __builtin_trap();
        }
        if (folder.itemAt(folder.countItems()) != nullptr) __builtin_trap();
        (void)n;
    }
    if (gMsgCount != 0) __builtin_trap();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
