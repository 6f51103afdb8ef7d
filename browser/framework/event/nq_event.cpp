// The event record: construction, copy, equality and the parameters by kind.
#include "browser/framework/event/nq_event.h"

#include <new>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"

NqEvent::NqEvent(uint16_t type, uint32_t target)
    : fSinkID(target), fFast32(0), fParams(nullptr), fNext(nullptr), fType(type), fFast16(0),
      fParamsInPlace(false) {}

NqEvent::NqEvent(const NqEvent& other)
    : fSinkID(other.fSinkID), fFast32(other.fFast32), fParams(nullptr), fNext(nullptr),
      fType(other.fType), fFast16(other.fFast16), fParamsInPlace(false) {
    if (other.fParams) fParams = new NqMetaData(*other.fParams);
}

NqEvent::~NqEvent() {
    NQ_ASSERT_MSG(!hasBool(kNqEventBusyName, true), "event destroyed while busy");
    if (fParamsInPlace)
        fParams->~NqMetaData();
    else
        delete fParams;
}

void NqEvent::useParamStore(void* store, size_t size) {
    NQ_ASSERT(fParams == nullptr && size >= sizeof(NqMetaData));
    if (fParams || size < sizeof(NqMetaData)) return;
    fParams = ::new (store) NqMetaData();
    fParamsInPlace = true;
}

bool NqEvent::Equals(const NqEvent& other) const {
    if (fType != other.fType || fSinkID != other.fSinkID || fFast32 != other.fFast32 ||
        fFast16 != other.fFast16)
        return false;
    if (fParams == other.fParams) return true;
    // An absent list and an emptied one hold the same parameters.
    int32_t a = fParams ? fParams->count() : 0, b = other.fParams ? other.fParams->count() : 0;
    if (a == 0 || b == 0) return a == b;
    return fParams->equals(*other.fParams);
}

NqMetaData* NqEvent::params() {
    if (!fParams) fParams = new NqMetaData();
    return fParams;
}

// --- the procedures of the pointer kinds ------------------------------------------------------

void* NqEvent::EventParamProc(void* ptr, int32_t copy, int32_t) {
    NqEvent* e = static_cast<NqEvent*>(ptr);
    if (copy) return e ? new NqEvent(*e) : nullptr;
    delete e;
    return nullptr;
}

void* NqEvent::MetaDataParamProc(void* ptr, int32_t copy, int32_t) {
    NqMetaData* m = static_cast<NqMetaData*>(ptr);
    if (copy) return m ? new NqMetaData(*m) : nullptr;
    delete m;
    return nullptr;
}

void* NqEvent::MidParamProc(void* ptr, int32_t copy, int32_t) {
    NqMID* m = static_cast<NqMID*>(ptr);
    if (!m) return nullptr;
    if (copy) {
        NqMidRef(m);
        return m;
    }
    NqMidUnref(m);
    return nullptr;
}

void* NqEvent::RefCntParamProc(void* ptr, int32_t copy, int32_t) {
    NqRefCnt* r = static_cast<NqRefCnt*>(ptr);
    if (!r) return nullptr;
    if (copy) {
        r->AddRef();
        return r;
    }
    r->Release();
    return nullptr;
}

void* NqEvent::findKindPtr(const char* name, NqMetaPtrProc proc) const {
    void* p;
    NqMetaPtrProc stored;
    if (!fParams || !fParams->findPtr(name, &p, &stored) || stored != proc) return nullptr;
    return p;
}

void* NqEvent::detachKindPtr(const char* name, NqMetaPtrProc proc) {
    void* p;
    NqMetaPtrProc stored;
    if (!fParams || !fParams->findPtr(name, &p, &stored) || stored != proc) return nullptr;
    fParams->detachPtr(name, &p);
    return p;
}

void* NqEvent::detachKindPtr(const NqParamName& name, NqMetaPtrProc proc) {
    void* p;
    NqMetaPtrProc stored;
    if (!fParams || !fParams->findPtr(name, &p, &stored) || stored != proc) return nullptr;
    fParams->detachPtr(name, &p);
    return p;
}

// --- parameters by kind -----------------------------------------------------------------------

void NqEvent::addBool(const char* name, bool value) {
    params()->addBool(name, value);
}
bool NqEvent::findBool(const char* name, bool* value) const {
    return fParams && fParams->findBool(name, value);
}
bool NqEvent::hasBool(const char* name, bool value) const {
    bool v;
    return findBool(name, &v) && v == value;
}

void NqEvent::addEvent(const char* name, NqEvent* event) {
    if (!NQ_CHECK(event != nullptr)) return;
    params()->addPtrWithProc(name, event, EventParamProc, false);
}
NqEvent* NqEvent::findEvent(const char* name) const {
    return static_cast<NqEvent*>(findKindPtr(name, EventParamProc));
}
NqEvent* NqEvent::detachEvent(const char* name) {
    return static_cast<NqEvent*>(detachKindPtr(name, EventParamProc));
}

void NqEvent::addEvent(const NqParamName& name, NqEvent* event) {
    if (!NQ_CHECK(event != nullptr)) return;
    params()->addPtrWithProc(name, event, EventParamProc, false);
}
NqEvent* NqEvent::detachEvent(const NqParamName& name) {
    return static_cast<NqEvent*>(detachKindPtr(name, EventParamProc));
}
void NqEvent::addInt(const NqParamName& name, int32_t value) {
    params()->addInt(name, value);
}
bool NqEvent::findInt(const NqParamName& name, int32_t* value) const {
    return fParams && fParams->findInt(name, value);
}
void NqEvent::addPtr(const NqParamName& name, void* ptr) {
    params()->addPtrWithProc(name, ptr, nullptr, false);
}
bool NqEvent::findPtr(const NqParamName& name, void** ptr, NqMetaPtrProc* proc) const {
    return fParams && fParams->findPtr(name, ptr, proc);
}
bool NqEvent::hasBool(const NqParamName& name, bool value) const {
    bool v;
    return fParams && fParams->findBool(name, &v) && v == value;
}

void NqEvent::addInt(const char* name, int32_t value) {
    params()->addInt(name, value);
}
bool NqEvent::findInt(const char* name, int32_t* value) const {
    return fParams && fParams->findInt(name, value);
}
bool NqEvent::hasInt(const char* name, int32_t value) const {
    int32_t v;
    return findInt(name, &v) && v == value;
}

void NqEvent::addMetaData(const char* name, NqMetaData* list) {
    if (!NQ_CHECK(list != nullptr)) return;
    params()->addPtrWithProc(name, list, MetaDataParamProc, false);
}
NqMetaData* NqEvent::findMetaData(const char* name) const {
    return static_cast<NqMetaData*>(findKindPtr(name, MetaDataParamProc));
}
NqMetaData* NqEvent::detachMetaData(const char* name) {
    return static_cast<NqMetaData*>(detachKindPtr(name, MetaDataParamProc));
}

void NqEvent::addMid(const char* name, NqMID* mid) {
    if (!NQ_CHECK(mid != nullptr)) return;
    params()->addPtrWithProc(name, mid, MidParamProc, true);
}
NqMID* NqEvent::findMid(const char* name) const {
    return static_cast<NqMID*>(findKindPtr(name, MidParamProc));
}
NqMID* NqEvent::detachMid(const char* name) {
    return static_cast<NqMID*>(detachKindPtr(name, MidParamProc));
}

void NqEvent::addPtr(const char* name, void* ptr) {
    params()->addPtr(name, ptr);
}
void NqEvent::addPtrWithProc(const char* name, void* ptr, NqMetaPtrProc proc, bool reference) {
    params()->addPtrWithProc(name, ptr, proc, reference);
}
bool NqEvent::findPtr(const char* name, void** ptr, NqMetaPtrProc* proc) const {
    return fParams && fParams->findPtr(name, ptr, proc);
}
bool NqEvent::hasPtr(const char* name) const {
    return findPtr(name, nullptr, nullptr);
}
void* NqEvent::detachPtr(const char* name) {
    void* p = nullptr;
    if (fParams) fParams->detachPtr(name, &p);
    return p;
}

void NqEvent::addRefCnt(const char* name, NqRefCnt* object) {
    if (!NQ_CHECK(object != nullptr)) return;
    params()->addPtrWithProc(name, object, RefCntParamProc, true);
}
NqRefCnt* NqEvent::findRefCnt(const char* name) const {
    return static_cast<NqRefCnt*>(findKindPtr(name, RefCntParamProc));
}
NqRefCnt* NqEvent::detachRefCnt(const char* name) {
    return static_cast<NqRefCnt*>(detachKindPtr(name, RefCntParamProc));
}

void NqEvent::addScalar(const char* name, int32_t value) {
    params()->addScalar(name, value);
}
void NqEvent::addScalarArray(const char* name, int32_t count, const int32_t* values) {
    if (!NQ_CHECK(count > 0 && values != nullptr)) return;
    params()->addScalarArray(name, count, values);
}
bool NqEvent::findScalar(const char* name, int32_t* value, int32_t* count,
                         const int32_t** values) const {
    int32_t n = 0;
    const int32_t* v = fParams ? fParams->findScalarArray(name, &n, nullptr) : nullptr;
    if (!v || n < 1) return false;
    if (value) *value = v[0];
    if (count) *count = n;
    if (values) *values = v;
    return true;
}

void NqEvent::addString(const char* name, const char* text) {
    if (!text) return;
    params()->addString(name, text);
}
void NqEvent::addStringFromNqString(const char* name, const NqString& text) {
    params()->addString(name, text.text());
}
const char* NqEvent::findString(const char* name) const {
    return fParams ? fParams->findString(name, nullptr) : nullptr;
}
const char* NqEvent::findStringLen(const char* name, int32_t* length) const {
    return fParams ? fParams->findString(name, length) : nullptr;
}
bool NqEvent::findStringAsNqString(const char* name, NqString* text) const {
    int32_t n;
    const char* s = findStringLen(name, &n);
    if (!s) return false;
    if (text) text->setBytes(s, n);
    return true;
}
bool NqEvent::hasString(const char* name, const char* text) const {
    return fParams && fParams->isString(name, text);
}

bool NqEvent::removeParam(const char* name, ParamKind kind) {
    if (!fParams) return false;
    switch (kind) {
    case kBoolParam:
        return fParams->remove(name, NqMetaData::kBool);
    case kIntParam:
        return fParams->remove(name, NqMetaData::kInt);
    case kScalarParam:
        return fParams->remove(name, NqMetaData::kScalar);
    case kStringParam:
        return fParams->remove(name, NqMetaData::kString);
    case kEventParam:
    case kMetaDataParam:
    case kMidParam:
    case kPtrParam:
    case kRefCntParam:
        return fParams->remove(name, NqMetaData::kPtr);
    }
    return false;
}

// --- the iterator -----------------------------------------------------------------------------

NqEvent::ParamIterator::ParamIterator(const NqEvent& event)
    : fList(event.fParams), fCount(event.fParams ? event.fParams->count() : 0), fPosition(0) {}

const char* NqEvent::ParamIterator::Next(ParamKind* kind) {
    if (fPosition >= fCount) return nullptr;
    int32_t type;
    NqMetaPtrProc proc = nullptr;
    const char* name = fList->getAt(fPosition, &type, nullptr, nullptr, nullptr, &proc);
    if (!name) {
        fPosition = fCount;
        return nullptr;
    }
    ParamKind k;
    switch (type) {
    case NqMetaData::kBool:
        k = kBoolParam;
        break;
    case NqMetaData::kInt:
        k = kIntParam;
        break;
    case NqMetaData::kScalar:
        k = kScalarParam;
        break;
    case NqMetaData::kString:
        k = kStringParam;
        break;
    case NqMetaData::kPtr:
        k = proc == EventParamProc      ? kEventParam
            : proc == MetaDataParamProc ? kMetaDataParam
            : proc == MidParamProc      ? kMidParam
            : proc == RefCntParamProc   ? kRefCntParam
                                        : kPtrParam;
        break;
    case NqMetaData::kBinary:
        NqAssertFailed("unexpected kBinary metadata type in event", __FILE__, __LINE__);
        fPosition = fCount;
        return nullptr;
    case NqMetaData::kMetaData:
        NqAssertFailed("unexpected kMetaData metadata type in event", __FILE__, __LINE__);
        fPosition = fCount;
        return nullptr;
    default:
        NqAssertFailed("unexpected metadata type in event", __FILE__, __LINE__);
        fPosition = fCount;
        return nullptr;
    }
    fPosition++;
    if (kind) *kind = k;
    return name;
}
