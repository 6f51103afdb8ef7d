// The configuration's stored forms from any bytes. The first byte chooses: 2 modulo 4, the rest
// is a commit staged for the bookmarks: the next start finishes or drops it, never keeps it,
// and the bookmarks still answer; 0 modulo 4, the rest is
// the "val" value of an entry history (a "u5u5" string bag): the history that reads it is
// valid only with one whole bag, and its entries and predictions lie within the value; odd,
// the rest is the default store's tree database file: the service starts over it (a database
// that will not open begins afresh), reads and lists keys, and a key written after that reads
// back. The heap and handles stay sound.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/mark/nq_config_mark.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// The time formats read no system texts here.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
}

void bag_case(const uint8_t* data, size_t size) {
    if (!NqConfigSetBinary("browser:autofill.f_x.val", data, int32_t(size))) return;
    NqEntryHistory* h = new NqEntryHistory("x", "f", 10);
    const NqStringBag& bag = h->Entries();
    if (!h->IsValid() && bag.count()) __builtin_trap(); // a refused bag leaves nothing
    if (bag.size() + 8 > int32_t(size) && bag.count()) __builtin_trap();
    NqStringBag::Iterator it(bag);
    int32_t offset = 0, length = 0, n = 0;
    std::string first;
    while (const char* t = it.next(&offset, &length)) {
        if (length < 0 || offset + length > bag.size()) __builtin_trap();
        if (n++ == 0) first.assign(t, size_t(length));
    }
    if (n != bag.count()) __builtin_trap();
    auto* p = new NqAutofillTextPredictor(h);
    NqStringBag out;
    p->Predict(first.c_str(), int32_t(first.size()), &out);
    if (n && !first.empty() && out.count() == 0) __builtin_trap(); // the first offers itself
    p->Release();
    h->Release();
}

void walk(const std::string& key, int32_t depth, int32_t* budget) {
    NqConfigCursor* c = NqConfigOpenCursor(key.c_str());
    if (!c) return;
    char name[64];
    while (--*budget > 0 && NqConfigCursorNext(c, name, int32_t(sizeof name)) > 0) {
        std::string child = key + name;
        NqConfigGetType(child.c_str());
        char text[16];
        int32_t length = int32_t(sizeof text);
        NqConfigGetStringBuf(child.c_str(), text, &length);
        if (depth < 4) walk(child, depth + 1, budget);
    }
    NqConfigCloseCursor(c);
}

void database_case(const uint8_t* data, size_t size) {
    int32_t fd = NqFsOpen("/sys/NqConfigT.db", kNqFsWriteOnly | kNqFsCreate, 0);
    if (fd < 0) return;
    NqFsWrite(fd, data, int32_t(size));
    NqFsClose(fd);
    NqConfigAdminStart();
    for (const char* ns : {"browser", "ui", "app", "cookie"}) {
        int32_t budget = 200;
        walk(ns, 0, &budget);
    }
    if (NqConfigSetInt("browser:fuzz.after", 41)) {
        int32_t v = 0;
        if (!NqConfigGetInt("browser:fuzz.after", &v) || v != 41) __builtin_trap();
    }
    NqConfigDelete("browser");
    NqConfigAdminStop();
}

void staged_case(const uint8_t* data, size_t size) {
    NqConfigAdminStart();
    NqConfigSetString("mark:folders..1.title", "kept");
    bool set = NqConfigSetBinary(kNqConfigMarkPendingKey, data, int32_t(size));
    NqConfigAdminStop();
    NqConfigAdminStart();
    if (set && NqConfigGetType(kNqConfigMarkPendingKey) != kNqConfigUndefined) __builtin_trap();
    int32_t n = -1;
    if (!NqConfigGetInt("mark:totalFolders", &n) || n < 0) __builtin_trap();
    NqConfigAdminStop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqEvent_Start();
    if (size && (data[0] & 1)) {
        database_case(data + 1, size - 1);
    } else if (size && (data[0] & 3) == 2) {
        staged_case(data + 1, size - 1);
    } else {
        NqConfigAdminStart();
        bag_case(size ? data + 1 : data, size ? size - 1 : 0);
        NqConfigAdminStop();
    }
    // Each input begins with no database and no files.
    NqDB::CloseIdle(false);
    NqFsHostDropAll();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
