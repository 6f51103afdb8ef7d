// Folder documents from any bytes, read as the folder content reads a "file:" document: written
// to a file, loaded (at most 256 KB; a document that does not parse leaves an empty DOM) and
// turned into rows, each row's strings, integers and images asked for. A row always has a
// source and a name; the heap must stay sound and nothing may stay queued.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

constexpr char kPath[] = "/Other/fuzz-folder.xml";

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_events(nq_fuzz::kSystemEvents);
}

class Folder : public NqFolderContent {
  public:
    const char* getDocumentURL(NqRODom*, int32_t) override { return "file:/Other/fuzz-folder.xml"; }
    NqDataSource* getEntries() override { return &fList; }
    NqFolderEntryList fList;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > 4096) return 0;
    NqFsDelete(kPath);
    int32_t fd = NqFsOpen(kPath, kNqFsCreate | kNqFsWriteOnly);
    if (fd < 0) return 0;
    if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
    NqFsClose(fd);

    Folder* folder = new Folder;
    NqRODom dom;
    bool loaded = folder->loadDocument(&dom, 0);
    if (loaded != dom.valid()) __builtin_trap();
    if (!loaded && folder->getLoadError() == NqFolderContent::kLoadOk) __builtin_trap();
    bool rows = folder->fList.load(&dom);
    if (!loaded && (rows || folder->fList.getRowCount() != 0)) __builtin_trap();
    for (int32_t row = 0; row < folder->fList.getRowCount(); row++) {
        NqString text;
        if (!folder->getEntryURL(&text, row) || text.isEmpty()) __builtin_trap();
        if (!folder->fList.getString(&text, 0, row)) __builtin_trap();
        for (int32_t n = 0; n < 10; n++) {
            folder->fList.getString(&text, n, row);
            folder->fList.getInteger(n, row);
            if (NqImage* image = folder->fList.getImage(n % 5, row)) image->Release();
        }
        folder->entryFlag1(row);
        folder->entryFlag6(row);
    }
    folder->Release();
    NqFsDelete(kPath);
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
