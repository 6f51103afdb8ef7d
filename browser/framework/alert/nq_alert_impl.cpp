// The alert record: schema, validation of stored records, readers, change-only setters and the
// response logic.
#include "browser/framework/alert/nq_alert_impl.h"

#include <cstring>
#include <initializer_list>

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "browser/framework/text/nq_string.h"

const NqDBField kNqAlertSchema[kNqAlertFieldCount] = {
    {"title", kFieldString},    {"text", kFieldString},      {"prio", kFieldBinary},
    {"notify", kFieldBinary},   {"type", kFieldString},      {"source", kFieldString},
    {"responses", kFieldBinary}, {"expires", kFieldBinary},  {"present", kFieldBinary},
    {"image", kFieldString},    {"timeout", kFieldBinary},   {"details", kFieldString},
    {"summary", kFieldString},  {"combo", kFieldBinary},     {"key", kFieldBinary},
};

namespace {

uint32_t gWrites;

uint8_t* schema_types() {
    static uint8_t types[kNqAlertFieldCount];
    for (int32_t i = 0; i < kNqAlertFieldCount; i++)
        types[i] = uint8_t(kNqAlertSchema[i].type);
    return types;
}

uint32_t read_u32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Walks a response list: each entry's label, flags and action; false when malformed.
template <typename F> bool walk_responses(const uint8_t* p, int32_t n, F fn) {
    int32_t at = 0, index = 0;
    while (at < n) {
        const void* end = memchr(p + at, 0, size_t(n - at));
        if (!end) return false;
        int32_t labelEnd = int32_t(static_cast<const uint8_t*>(end) - p);
        if (labelEnd == at || labelEnd + 1 >= n) return false; // empty label, no flag byte
        uint8_t flags = p[labelEnd + 1];
        if ((flags & 0x70) || (flags & 0x0F) > kNqAlertResponseIntentUnhandle) return false;
        int32_t actionAt = labelEnd + 2;
        if (actionAt >= n) return false;
        end = memchr(p + actionAt, 0, size_t(n - actionAt));
        if (!end) return false;
        int32_t actionEnd = int32_t(static_cast<const uint8_t*>(end) - p);
        if (fn(index++, reinterpret_cast<const char*>(p + at), flags,
               reinterpret_cast<const char*>(p + actionAt)))
            return true;
        at = actionEnd + 1;
    }
    return true;
}

bool valid_text(NqDBRecord* r, int32_t field, bool required) {
    int32_t type = r->getFieldType(field), size = r->getFieldSize(field);
    if (size == 0) return !required;
    if (type != kFieldString || size < 2 || size > kNqAlertMaxText + 1) return false;
    uint8_t* buf = static_cast<uint8_t*>(NqMalloc(size));
    if (!buf) return false;
    int32_t len = size;
    r->getField(field, buf, &len, nullptr);
    // One terminating zero, at the end.
    bool ok = len == size && buf[size - 1] == 0 && memchr(buf, 0, size_t(size - 1)) == nullptr;
    NqFree(buf);
    return ok;
}

bool valid_binary(NqDBRecord* r, int32_t field, int32_t exact, int32_t most) {
    int32_t type = r->getFieldType(field), size = r->getFieldSize(field);
    if (size == 0) return true;
    if (type != kFieldBinary) return false;
    return exact ? size == exact : size <= most;
}

} // namespace

NqAlertImpl::NqAlertImpl() {
    fRecord = new NqDBRecord(kNqAlertFieldCount, schema_types());
}

NqAlertImpl::~NqAlertImpl() {
    detach();
    if (fRecord) fRecord->Release();
}

void NqAlertImpl::Destroy() {
    NqRefCnt::Destroy();
}

uint32_t NqAlertImpl::WriteCount() {
    return gWrites;
}

bool NqAlertImpl::RecordIsValid(NqDBRecord* r) {
    if (!r || r->getNumFields() != kNqAlertFieldCount) return false;
    for (int32_t f : {kNqAlertFieldTitle, kNqAlertFieldText, kNqAlertFieldType,
                      kNqAlertFieldSource})
        if (!valid_text(r, f, true)) return false;
    for (int32_t f : {kNqAlertFieldImage, kNqAlertFieldDetails, kNqAlertFieldSummary})
        if (!valid_text(r, f, false)) return false;
    if (r->getFieldSize(kNqAlertFieldPrio) != 1 || !valid_binary(r, kNqAlertFieldPrio, 1, 0))
        return false;
    if (!valid_binary(r, kNqAlertFieldNotify, 1, 0) || !valid_binary(r, kNqAlertFieldExpires, 4, 0) ||
        !valid_binary(r, kNqAlertFieldPresent, 1, 0) || !valid_binary(r, kNqAlertFieldTimeout, 4, 0) ||
        !valid_binary(r, kNqAlertFieldCombo, 1, 0) ||
        !valid_binary(r, kNqAlertFieldKey, 0, kNqAlertMaxKey) ||
        !valid_binary(r, kNqAlertFieldResponses, 0, kNqAlertMaxResponses))
        return false;
    uint8_t b[4];
    int32_t len = 1;
    r->getField(kNqAlertFieldPrio, b, &len, nullptr);
    if (b[0] < kNqAlertPriorityLow || b[0] > kNqAlertPriorityCritical) return false;
    len = 1;
    if (r->getFieldSize(kNqAlertFieldPresent) == 1) {
        r->getField(kNqAlertFieldPresent, b, &len, nullptr);
        if (b[0] & ~(kNqAlertPresentationTypeMask | kNqAlertPresentationSourceMask)) return false;
        if ((b[0] & kNqAlertPresentationSourceMask) != kNqAlertPresentationInternal &&
            (b[0] & kNqAlertPresentationSourceMask) != kNqAlertPresentationNetwork)
            return false;
    }
    len = 1;
    if (r->getFieldSize(kNqAlertFieldCombo) == 1) {
        r->getField(kNqAlertFieldCombo, b, &len, nullptr);
        if (b[0] > 1) return false;
    }
    int32_t n = r->getFieldSize(kNqAlertFieldResponses);
    if (n == 0) return true;
    uint8_t* p = static_cast<uint8_t*>(NqMalloc(n));
    if (!p) return false;
    len = n;
    r->getField(kNqAlertFieldResponses, p, &len, nullptr);
    bool ok = walk_responses(p, n, [](int32_t, const char*, uint8_t, const char*) { return false; });
    NqFree(p);
    return ok;
}

NqAlertImpl* NqAlertImpl::FromRecord(NqDBRecord* record) {
    if (!RecordIsValid(record)) return nullptr;
    NqAlertImpl* a = new NqAlertImpl();
    a->fRecord->Release();
    record->AddRef();
    a->fRecord = record;
    return a;
}

void NqAlertImpl::attach(NqDB* db) {
    if (db == fDB) return;
    detach();
    if (db) db->AddRef();
    fDB = db;
}

void NqAlertImpl::detach() {
    if (fDB) fDB->Release();
    fDB = nullptr;
}

uint32_t NqAlertImpl::getLUID() const {
    return fRecord ? fRecord->getLUID() : 0;
}

namespace {
uint8_t byte_field(NqDBRecord* r, int32_t field, const char* check, uint8_t absent) {
    int32_t size = r->getFieldSize(field);
    if (size == 0) return absent;
    if (!NQ_CHECK_MSG(size == 1, check)) return absent;
    uint8_t b = 0;
    int32_t len = 1;
    r->getField(field, &b, &len, nullptr);
    return b;
}
bool word_field(NqDBRecord* r, int32_t field, const char* check, uint32_t* out) {
    int32_t size = r->getFieldSize(field);
    if (size == 0) return false;
    if (!NQ_CHECK_MSG(size == 4, check)) return false;
    uint8_t b[4];
    int32_t len = 4;
    r->getField(field, b, &len, nullptr);
    if (out) *out = read_u32(b);
    return true;
}
} // namespace

int32_t NqAlertImpl::getPriority() const {
    return byte_field(fRecord, kNqAlertFieldPrio, "len == sizeof(prio)", 0);
}

uint8_t NqAlertImpl::getNotify() const {
    return byte_field(fRecord, kNqAlertFieldNotify, "len == sizeof(notify)", 0);
}

void NqAlertImpl::setNotify(uint8_t bits) {
    storeField(kNqAlertFieldNotify, kFieldBinary, &bits, 1);
}

bool NqAlertImpl::isCombo() const {
    return byte_field(fRecord, kNqAlertFieldCombo, "len == sizeof(combo)", 0) == 1;
}

bool NqAlertImpl::getExpiry(uint32_t* seconds) const {
    return word_field(fRecord, kNqAlertFieldExpires, "len == sizeof(*pTime)", seconds);
}

bool NqAlertImpl::getTimeout(uint32_t* value) const {
    return word_field(fRecord, kNqAlertFieldTimeout, "len == sizeof(t)", value);
}

uint8_t NqAlertImpl::getPresentation() const {
    return byte_field(fRecord, kNqAlertFieldPresent, "len == sizeof(hint)", 1);
}

bool NqAlertImpl::getText(int32_t field, NqString* out) const {
    return fRecord->getString(field, out);
}

bool NqAlertImpl::textEquals(int32_t field, const char* text) const {
    if (!text) return false;
    return fRecord->fieldEquals(field, text, int32_t(strlen(text)) + 1, kFieldString);
}

bool NqAlertImpl::getKey(void* buffer, int32_t* size) const {
    if (!size) return false;
    int32_t n = fRecord->getFieldSize(kNqAlertFieldKey);
    int32_t room = *size;
    *size = n;
    if (n == 0) return true;
    if (!buffer || room <= 0) return true;
    int32_t len = room < n ? room : n;
    return fRecord->getField(kNqAlertFieldKey, buffer, &len, nullptr);
}

bool NqAlertImpl::getResponse(uint16_t n, NqString* copy, NqAlertResponse* out) const {
    int32_t size = fRecord->getFieldSize(kNqAlertFieldResponses);
    if (size <= 0) return false;
    copy->setLength(size);
    char* p = copy->getWritableText();
    if (!p) return false;
    int32_t len = size;
    fRecord->getField(kNqAlertFieldResponses, p, &len, nullptr);
    bool found = false;
    walk_responses(reinterpret_cast<const uint8_t*>(p), size,
                   [&](int32_t index, const char* label, uint8_t flags, const char* action) {
                       bool isDefault = (flags & 0x80) != 0;
                       if (n == kNqAlertDefaultResponse ? !isDefault : index != n) return false;
                       *out = {label, action, flags & 0x0F, isDefault};
                       found = true;
                       return true;
                   });
    return found;
}

int32_t NqAlertImpl::responseCount() const {
    int32_t size = fRecord->getFieldSize(kNqAlertFieldResponses);
    if (size <= 0) return 0;
    NqString copy;
    copy.setLength(size);
    char* p = copy.getWritableText();
    int32_t len = size;
    fRecord->getField(kNqAlertFieldResponses, p, &len, nullptr);
    int32_t count = 0;
    walk_responses(reinterpret_cast<const uint8_t*>(p), size,
                   [&](int32_t, const char*, uint8_t, const char*) {
                       count++;
                       return false;
                   });
    return count;
}

bool NqAlertImpl::storeField(int32_t field, int32_t type, const void* data, int32_t length) {
    if (length == 0 ? fRecord->getFieldSize(field) == 0
                    : fRecord->fieldEquals(field, data, length, type))
        return true; // nothing changes
    if (!fRecord->setField(field, type, data, length)) return false;
    if (!fDB) return true;
    gWrites++;
    volatile bool ok = false;
    NQ_TRY(frame) {
        ok = fDB->updateRecord(fRecord, true);
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

bool NqAlertImpl::appendResponse(const char* label, int32_t intent, bool isDefault,
                                 const char* action) {
    int32_t old = fRecord->getFieldSize(kNqAlertFieldResponses);
    int32_t labelLen = int32_t(strlen(label)), actionLen = action ? int32_t(strlen(action)) : 0;
    int32_t n = old + labelLen + 1 + 1 + actionLen + 1;
    if (!NQ_CHECK_MSG(n <= kNqAlertMaxResponses, "responses fit")) return false;
    uint8_t* p = static_cast<uint8_t*>(NqMalloc(n));
    if (!p) return false;
    int32_t len = old;
    if (old) fRecord->getField(kNqAlertFieldResponses, p, &len, nullptr);
    uint8_t* at = p + old;
    memcpy(at, label, size_t(labelLen) + 1);
    at += labelLen + 1;
    *at++ = uint8_t((isDefault ? 0x80 : 0) | (intent & 0x0F));
    if (actionLen) memcpy(at, action, size_t(actionLen));
    at[actionLen] = 0;
    bool ok = storeField(kNqAlertFieldResponses, kFieldBinary, p, n);
    NqFree(p);
    return ok;
}
