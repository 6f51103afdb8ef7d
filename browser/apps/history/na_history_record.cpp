// One node of the history tree over a record of "browserHistory".
#include <cstring>

#include "browser/apps/history/NaHistory.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbrecord.h"

namespace {
const uint8_t kTypes[NaHistoryRecord::kFieldCount] = {kFieldString, kFieldString, kFieldBinary,
                                                      kFieldBinary};
}

NaHistoryRecord::NaHistoryRecord() : fRecord(new NqDBRecord(kFieldCount, kTypes)) {}

NaHistoryRecord::NaHistoryRecord(NqDBRecord* stored) : fRecord(stored->clone()) {
    if (!fRecord) fRecord = new NqDBRecord(kFieldCount, kTypes);
}

NaHistoryRecord::~NaHistoryRecord() {
    if (fRecord) fRecord->Release();
}

uint32_t NaHistoryRecord::getID() { return fRecord->getLUID(); }

uint32_t NaHistoryRecord::getParentID() {
    if (fRecord->getFieldType(kParent) != kFieldBinary || fRecord->getFieldSize(kParent) != 4)
        return kIDNone;
    uint32_t id = kIDNone;
    int32_t length = 4, type = 0;
    if (!fRecord->getField(kParent, &id, &length, &type) || length != 4) return kIDNone;
    return id;
}

void NaHistoryRecord::setParentID(uint32_t id) {
    if (id == kIDNone)
        fRecord->setField(kParent, kFieldBinary, nullptr, 0);
    else
        fRecord->setField(kParent, kFieldBinary, &id, 4);
}

void NaHistoryRecord::getName(NqString* out) {
    if (!fRecord->getString(kName, out)) out->set("");
}

void NaHistoryRecord::setName(const char* text) {
    fRecord->setString(kName, text ? text : "");
    fDirty = true;
}

void NaHistoryRecord::getPath(NqString* out) {
    if (!fRecord->getString(kPath, out)) out->set("");
}

void NaHistoryRecord::setPath(const char* text) {
    fRecord->setString(kPath, text ? text : "");
    fDirty = true;
}

int32_t NaHistoryRecord::countChildren() {
    if (fRecord->getFieldType(kChildren) != kFieldBinary) return 0;
    int32_t size = fRecord->getFieldSize(kChildren);
    if (size <= 0) return 0;
    NQ_ASSERT_MSG(size % 4 == 0, "validSize");
    return size / 4;
}

bool NaHistoryRecord::getChildren(uint32_t* ids, int32_t count) {
    if (count <= 0) return count == 0;
    int32_t size = fRecord->getFieldSize(kChildren);
    if (size / 4 != count) return false;
    // A ragged field: read it whole into a block of its size, keep the whole ids.
    uint8_t local[64];
    uint8_t* buffer =
        size <= int32_t(sizeof local) ? local : static_cast<uint8_t*>(NqTempAlloc(size, 0));
    if (!buffer) return false;
    int32_t length = size, type = 0;
    bool ok = fRecord->getField(kChildren, buffer, &length, &type) && length == size;
    if (ok) std::memcpy(ids, buffer, size_t(count) * 4);
    if (buffer != local) NqTempFree(buffer);
    return ok;
}

void NaHistoryRecord::setChildren(const uint32_t* ids, int32_t count) {
    fRecord->setField(kChildren, kFieldBinary, count > 0 ? ids : nullptr, count > 0 ? count * 4 : 0);
    fDirty = true;
}
