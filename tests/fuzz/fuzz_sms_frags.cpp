// A "gsmfrags" database of any bytes: the store's file (the input after its first byte) is
// opened by the fragment store's start, which must count, rebuild and clean up without reading
// past a record; then a segment is added and every stored message is read, loaded and deleted.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// No system resources: the time formatter's texts are absent.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {
void drop(NqSMSGSM* sms, uint32_t, void*) {
    delete sms;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    NqDB::Delete("gsmfrags");
    NqFsDelete("/sys/gsmfrags-master.ind");
    int32_t fd = NqFsOpen("/sys/gsmfrags.db", 770);
    if (fd < 0) return 0;
    if (size > 1) NqFsWrite(fd, data + 1, int32_t(size - 1));
    NqFsClose(fd);
    if (data[0] & 1) { // keep an empty master index too, or leave it missing
        int32_t m = NqFsOpen("/sys/gsmfrags-master.ind", 770);
        if (m >= 0) NqFsClose(m);
    }
    int32_t total = NqSMSFragsStart(drop, nullptr);
    if (total < 0 || total != gTotalFragments) __builtin_trap();
    const uint8_t pdu[] = {0x44, 0x04, 0x81, 0x21, 0x43, 0x00, 0x00, 0x62, 0x10, 0x72, 0x61,
                           0x92, 0x45, 0x40, 0x08, 0x05, 0x00, 0x03, 0x01, 0x02, 0x01, 0x82};
    uint32_t head = 0;
    NqSMSFragsAddReceived(&head, pdu, sizeof pdu, 0, 0, 2, nullptr);
    for (int32_t rounds = 0; rounds < 64; rounds++) {
        int32_t slots = 0;
        uint32_t h = NqSMSFragsFind(0xF, &slots);
        if (!h) break;
        for (int32_t s = 1; s <= slots; s++) {
            uint8_t buf[256];
            uint8_t flags;
            NqSMSAddress smsc;
            NqSMSFragsRead(h, s, buf, sizeof buf, &flags, &smsc);
        }
        delete NqSMSFragsLoad(h);
        NqSMSFragsSetFlag(h, 0, kSMSFragMarkIn, nullptr);
        if (!NqSMSFragsDelete(h) && NqSMSFragsIsHead(h)) break;
    }
    NqSMSFragsStop();
    return 0;
}
