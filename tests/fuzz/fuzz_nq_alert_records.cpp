// The "alerts" database from arbitrary bytes: the input is split into the data file and the
// master index (a 2-byte length of the data file first); the database is opened with the alert
// schema and every record is read back as an alert. A record that does not pass the field
// checks gives no alert; every alert that does can be read in full (texts, responses, key,
// times, hint) without reading past its fields.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    nq_fuzz::start_core();
}

void put(const char* path, const uint8_t* data, size_t size) {
    int32_t fd = NqFsOpen(path, 770);
    if (fd < 0) __builtin_trap();
    if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
    NqFsClose(fd);
}

void read_alert(NqAlertImpl* a) {
    NqString s;
    for (int32_t f : {kNqAlertFieldTitle, kNqAlertFieldText, kNqAlertFieldType,
                      kNqAlertFieldSource})
        if (!a->getText(f, &s) || s.length() == 0) __builtin_trap(); // checked: non-empty
    a->getText(kNqAlertFieldSummary, &s);
    if (a->getPriority() < kNqAlertPriorityLow || a->getPriority() > kNqAlertPriorityCritical)
        __builtin_trap();
    uint32_t t;
    a->getExpiry(&t);
    a->getTimeout(&t);
    a->getPresentation();
    a->getNotify();
    a->isCombo();
    int32_t n = a->responseCount();
    NqString copy;
    NqAlertResponse r;
    for (int32_t i = 0; i <= n; i++) {
        bool found = a->getResponse(uint16_t(i), &copy, &r);
        if (found != (i < n)) __builtin_trap();
        if (found && (!r.label || !*r.label || !r.action || r.intent > 6)) __builtin_trap();
    }
    a->getResponse(kNqAlertDefaultResponse, &copy, &r);
    uint8_t key[kNqAlertMaxKey];
    int32_t size = int32_t(sizeof key);
    a->getKey(key, &size);
    if (size > kNqAlertMaxKey) __builtin_trap();
}

void walk() {
    NqDB* volatile db = nullptr;
    NQ_TRY(frame) {
        db = NqDB::Open("alerts", kNqAlertFieldCount, kNqAlertSchema, 0, nullptr, 0);
        if (db) {
            for (int32_t i = 0; i < db->getRecordCount(); i++) {
                NqDBRecord* rec = db->getRecordAt(i);
                if (!rec) continue;
                NqAutoRefCnt release(rec);
                if (NqAlertImpl* a = NqAlertImpl::FromRecord(rec)) {
                    read_alert(a);
                    a->Release();
                }
            }
        }
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    if (db) db->Release();
    NqDB::CloseIdle(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 2) return 0;
    size_t first = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (first > size) first = size;
    NqDB::Delete("alerts");
    put("/sys/alerts.db", data, first);
    put("/sys/alerts-master.ind", data + first, size - first);
    walk();
    NqDB::Delete("alerts");
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
