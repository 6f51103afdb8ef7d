#include "browser/framework/common/nq_metadata.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"

struct NqMetaData::Entry {
    Entry* next;
    int32_t fParamType;
    int32_t fEntrySize;
    uint16_t fEntryCount;
    uint16_t nameLength; // with its NUL
    uint32_t nameHash;   // of the name's characters, so that a lookup compares few names
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    const char* name() const { return reinterpret_cast<const char*>(data() + fEntrySize); }
};

namespace {

using Entry = NqMetaData::Entry;

// Copies a name or a value of a few words: by words (the last one overlapping the one before
// it), without the call and start-up of a block copy, which costs more than the copy itself at
// these sizes. The two areas are apart.
void copy_small(uint8_t* to, const void* from, size_t n) {
    const uint8_t* f = static_cast<const uint8_t*>(from);
    if (n >= 8) {
        uint64_t w;
        for (size_t i = 0; i + 8 < n; i += 8) {
            __builtin_memcpy(&w, f + i, 8);
            __builtin_memcpy(to + i, &w, 8);
        }
        __builtin_memcpy(&w, f + n - 8, 8);
        __builtin_memcpy(to + n - 8, &w, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        __builtin_memcpy(&a, f, 4);
        __builtin_memcpy(&b, f + n - 4, 4);
        __builtin_memcpy(to, &a, 4);
        __builtin_memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; i++)
            to[i] = f[i];
    }
}

// Whether n bytes at a and b are the same: by words (the last one overlapping the one before
// it), inline (names are a few words long).
bool same_bytes(const void* a, const void* b, size_t n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    uint64_t u, v;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            __builtin_memcpy(&u, x + i, 8);
            __builtin_memcpy(&v, y + i, 8);
            if (u != v) return false;
        }
        __builtin_memcpy(&u, x + n - 8, 8);
        __builtin_memcpy(&v, y + n - 8, 8);
        return u == v;
    }
    for (size_t i = 0; i < n; i++)
        if (x[i] != y[i]) return false;
    return true;
}

// A looked-up name, measured and hashed only when it has to be: an entry's name is compared
// only when its length and hash are the name's. Names of one length that hash alike are told
// apart by comparing. A name fixed at build time comes measured.
struct Key {
    const char* name;
    size_t length = 0; // with its NUL, once measured
    uint32_t hash = 0;
    explicit Key(const char* text) : name(text) {}
    explicit Key(const NqParamName& n) : name(n.text()), length(n.length()), hash(n.hash()) {}
    void measure() {
        if (length) return;
        uint32_t h = 0;
        const char* c = name;
        for (; *c; c++)
            h = NqParamNameHashStep(h, *c);
        length = size_t(c - name) + 1;
        hash = h;
    }
    bool names(const Entry* e, int32_t type) const {
        return e->fParamType == type && e->nameHash == hash && e->nameLength == length &&
               same_bytes(e->name(), name, length);
    }
};

// The bits of a list's summary: one per type (types apart by 32 share one) and one of 64 per
// name and type. A list's summary holds the bits of every entry it holds (and perhaps of some
// it held).
uint32_t type_bit(int32_t type) {
    return 1u << (uint32_t(type) & 31);
}
uint64_t name_bit(uint32_t hash, int32_t type) {
    return uint64_t(1) << (((hash ^ (hash >> 11)) + uint32_t(type) * 5) & 63);
}

struct Summary {
    uint32_t types;
    uint64_t names;
};

// The link that holds the entry of the key and type, or null. A list whose summary lacks the
// type answers at once; the key is measured only then, and a list whose summary lacks the name
// answers without a walk.
Entry** find_link(Entry** head, Key& key, int32_t type, Summary held) {
    if (!(held.types & type_bit(type))) return nullptr;
    key.measure();
    if (!(held.names & name_bit(key.hash, type))) return nullptr;
    for (Entry** p = head; *p; p = &(*p)->next)
        if (key.names(*p, type)) return p;
    return nullptr;
}

size_t entry_bytes(int32_t size, size_t nameLength) {
    return (sizeof(Entry) + size_t(size) + nameLength + 7) & ~size_t(7);
}

struct PtrValue {
    void* ptr;
    NqMetaPtrProc proc;
};

char* copy_text(const char* s) {
    if (!s) return nullptr;
    size_t n = strlen(s) + 1;
    char* c = static_cast<char*>(NqOperatorNew(n));
    memcpy(c, s, n);
    return c;
}

void release(Entry* e, bool detaching) {
    if (e->fParamType == NqMetaData::kPtr && !detaching) {
        PtrValue v;
        memcpy(&v, e->data(), sizeof v);
        if (v.proc) v.proc(v.ptr, 0, NqMetaData::kPtr);
    } else if (e->fParamType == NqMetaData::kMetaData) {
        NqMetaData* m;
        memcpy(&m, e->data(), sizeof m);
        delete m;
    }
}

} // namespace

NqMetaData::NqMetaData(const char* name) : fName(copy_text(name)) {}

NqMetaData::NqMetaData(const NqMetaData& other) {
    copyFrom(other);
}

NqMetaData::~NqMetaData() {
    removeAll();
    if (fName) NqOperatorDelete(fName);
}

bool NqMetaData::holds(const Entry* e) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(e);
    return p >= fInline && p < fInline + kInlineBytes;
}

NqMetaData::Entry* NqMetaData::allocEntry(size_t bytes) {
    if (bytes <= kInlineBytes - fInlineUsed) {
        Entry* e = reinterpret_cast<Entry*>(fInline + fInlineUsed);
        fInlineUsed += uint32_t(bytes);
        return e;
    }
    return static_cast<Entry*>(NqOperatorNew(bytes));
}

// The entry is unlinked already. Inline space comes back when the entry was the last one placed
// there, and all of it once the list is empty.
void NqMetaData::freeEntry(Entry* e) {
    if (!holds(e)) {
        NqOperatorDelete(e);
    } else if (reinterpret_cast<uint8_t*>(e) + entry_bytes(e->fEntrySize, e->nameLength) ==
               fInline + fInlineUsed) {
        fInlineUsed = uint32_t(reinterpret_cast<uint8_t*>(e) - fInline);
    }
    if (!fHead) {
        fInlineUsed = 0;
        fTypes = 0;
        fNames = 0;
    }
}

// Moves the entries of `from` into this empty list, in their order and without their procedures
// (the pointers change owner, not count). Inline entries are copied, heap entries relinked.
void NqMetaData::takeEntries(NqMetaData& from) {
    Entry** tail = &fHead;
    for (Entry* e = from.fHead; e;) {
        Entry* next = e->next;
        Entry* moved = e;
        if (from.holds(e)) {
            size_t bytes = entry_bytes(e->fEntrySize, e->nameLength);
            moved = allocEntry(bytes);
            memcpy(static_cast<void*>(moved), e, bytes);
        }
        *tail = moved;
        tail = &moved->next;
        e = next;
    }
    *tail = nullptr;
    fTypes = from.fTypes;
    fNames = from.fNames;
    from.fHead = nullptr;
    from.fInlineUsed = 0;
    from.fTypes = 0;
    from.fNames = 0;
}

void NqMetaData::copyFrom(const NqMetaData& other) {
    fName = copy_text(other.fName);
    for (const Entry* e = other.fHead; e; e = e->next) {
        if (e->fParamType == kPtr) {
            PtrValue v;
            memcpy(&v, e->data(), sizeof v);
            if (v.proc) v.ptr = v.proc(v.ptr, 1, kPtr);
            addEntry(e->name(), kPtr, 1, &v, int32_t(sizeof v));
        } else if (e->fParamType == kMetaData) {
            const NqMetaData* m;
            memcpy(&m, e->data(), sizeof m);
            addMetaData(e->name(), *m);
        } else {
            addEntry(e->name(), e->fParamType, e->fEntryCount, e->data(), e->fEntrySize);
        }
    }
}

void NqMetaData::assign(const NqMetaData& other) {
    if (&other == this) return;
    NqMetaData tmp(other);
    swap(tmp);
}

void NqMetaData::swap(NqMetaData& other) {
    char* n = fName;
    fName = other.fName;
    other.fName = n;
    if (&other == this) return;
    NqMetaData held;
    held.takeEntries(*this);
    takeEntries(other);
    other.takeEntries(held);
}

void NqMetaData::setName(const char* name) {
    char* n = copy_text(name);
    if (fName) NqOperatorDelete(fName);
    fName = n;
}

bool NqMetaData::isNamed(const char* name) const {
    return name && strcmp(this->name(), name) == 0;
}

NqMetaData::Entry* NqMetaData::find(const char* name, int32_t type) const {
    if (!name || !fHead) return nullptr;
    Key key(name);
    Entry** p = find_link(const_cast<Entry**>(&fHead), key, type, {fTypes, fNames});
    return p ? *p : nullptr;
}

NqMetaData::Entry* NqMetaData::find(const NqParamName& name, int32_t type) const {
    if (!fHead) return nullptr;
    Key key(name);
    Entry** p = find_link(const_cast<Entry**>(&fHead), key, type, {fTypes, fNames});
    return p ? *p : nullptr;
}

void* NqMetaData::addEntry(const char* name, int32_t type, int32_t count, const void* data,
                           int32_t size) {
    if (!NQ_CHECK(name != nullptr && count > 0)) return nullptr;
    return addMeasured(NqParamName(name), type, count, data, size);
}

void* NqMetaData::addMeasured(const NqParamName& name, int32_t type, int32_t count,
                              const void* data, int32_t size) {
    if (count <= 0 || size < 0 || count > 0xFFFF) return nullptr;
    Key key(name);
    size_t nameLen = key.length;
    if (nameLen > 0xFFFF) return nullptr;
    Entry* e = allocEntry(entry_bytes(size, nameLen));
    e->fParamType = type;
    e->fEntrySize = size;
    e->fEntryCount = uint16_t(count);
    e->nameLength = uint16_t(nameLen);
    e->nameHash = key.hash;
    // Name and value are copied before the entry they replace goes: either may be that entry's.
    copy_small(e->data() + size, key.name, nameLen);
    if (data && size) copy_small(e->data(), data, size_t(size));
    Entry* old = nullptr;
    if (Entry** p = find_link(&fHead, key, type, {fTypes, fNames})) {
        old = *p;
        *p = old->next;
    }
    e->next = fHead;
    fHead = e;
    fTypes |= type_bit(type);
    fNames |= name_bit(key.hash, type);
    if (old) {
        release(old, false);
        freeEntry(old);
    }
    return e->data();
}

void NqMetaData::addInt(const NqParamName& name, int32_t value) {
    addMeasured(name, kInt, 1, &value, 4);
}
void NqMetaData::addPtrWithProc(const NqParamName& name, void* ptr, NqMetaPtrProc proc,
                                bool reference) {
    if (reference && proc) ptr = proc(ptr, 1, kPtr);
    PtrValue v = {ptr, proc};
    addMeasured(name, kPtr, 1, &v, int32_t(sizeof v));
}

void NqMetaData::addBool(const char* name, bool value) {
    uint8_t b = value ? 1 : 0;
    addEntry(name, kBool, 1, &b, 1);
}
void NqMetaData::addInt(const char* name, int32_t value) {
    addEntry(name, kInt, 1, &value, 4);
}
void NqMetaData::addIntArray(const char* name, int32_t count, const int32_t* values) {
    if (count > 0x3FFFFFFF) return;
    addEntry(name, kInt, count, values, count * 4);
}
void NqMetaData::addScalar(const char* name, int32_t value) {
    addEntry(name, kScalar, 1, &value, 4);
}
void NqMetaData::addScalarArray(const char* name, int32_t count, const int32_t* values) {
    if (count > 0x3FFFFFFF) return;
    addEntry(name, kScalar, count, values, count * 4);
}
void NqMetaData::addPtr(const char* name, void* ptr) {
    PtrValue v = {ptr, nullptr};
    addEntry(name, kPtr, 1, &v, int32_t(sizeof v));
}
void NqMetaData::addPtrWithProc(const char* name, void* ptr, NqMetaPtrProc proc, bool reference) {
    if (reference && proc) ptr = proc(ptr, 1, kPtr);
    PtrValue v = {ptr, proc};
    addEntry(name, kPtr, 1, &v, int32_t(sizeof v));
}
void NqMetaData::addBinary(const char* name, const void* bytes, int32_t size) {
    addEntry(name, kBinary, 1, bytes, size);
}
void NqMetaData::addString(const char* name, const char* text) {
    if (!text) return;
    addEntry(name, kString, 1, text, int32_t(strlen(text) + 1));
}
void NqMetaData::addMetaData(const char* name, const NqMetaData& list) {
    NqMetaData* copy = new NqMetaData(list);
    if (!addEntry(name, kMetaData, 1, &copy, int32_t(sizeof copy))) delete copy;
}

namespace {
bool bool_of(const Entry* e, bool* value) {
    if (!e || e->fEntryCount != 1) return false;
    if (value) *value = e->data()[0] != 0;
    return true;
}
bool int_of(const Entry* e, int32_t* value) {
    if (!e || e->fEntryCount != 1) return false;
    if (value) memcpy(value, e->data(), 4);
    return true;
}
bool ptr_of(const Entry* e, void** ptr, NqMetaPtrProc* proc) {
    if (!e || e->fEntryCount != 1) return false;
    PtrValue v;
    memcpy(&v, e->data(), sizeof v);
    if (ptr) *ptr = v.ptr;
    if (proc) *proc = v.proc;
    return true;
}
} // namespace

bool NqMetaData::findBool(const char* name, bool* value) const {
    return bool_of(find(name, kBool), value);
}
bool NqMetaData::findBool(const NqParamName& name, bool* value) const {
    return bool_of(find(name, kBool), value);
}
bool NqMetaData::findInt(const char* name, int32_t* value) const {
    return int_of(find(name, kInt), value);
}
bool NqMetaData::findInt(const NqParamName& name, int32_t* value) const {
    return int_of(find(name, kInt), value);
}
bool NqMetaData::findScalar(const char* name, int32_t* value) const {
    Entry* e = find(name, kScalar);
    if (!e || e->fEntryCount != 1) return false;
    if (value) memcpy(value, e->data(), 4);
    return true;
}

static const int32_t* find_array(const Entry* e, int32_t* count, int32_t* copy) {
    if (!e) return nullptr;
    if (count) *count = e->fEntryCount;
    if (copy) memcpy(copy, e->data(), size_t(e->fEntrySize));
    return reinterpret_cast<const int32_t*>(e->data());
}
const int32_t* NqMetaData::findIntArray(const char* name, int32_t* count, int32_t* copy) const {
    return find_array(find(name, kInt), count, copy);
}
const int32_t* NqMetaData::findScalarArray(const char* name, int32_t* count, int32_t* copy) const {
    return find_array(find(name, kScalar), count, copy);
}

bool NqMetaData::findPtr(const char* name, void** ptr, NqMetaPtrProc* proc) const {
    return ptr_of(find(name, kPtr), ptr, proc);
}
bool NqMetaData::findPtr(const NqParamName& name, void** ptr, NqMetaPtrProc* proc) const {
    return ptr_of(find(name, kPtr), ptr, proc);
}

const void* NqMetaData::findBinary(const char* name, int32_t* size, void* copy) const {
    Entry* e = find(name, kBinary);
    if (!e) return nullptr;
    if (size) *size = e->fEntrySize;
    if (copy) memcpy(copy, e->data(), size_t(e->fEntrySize));
    return e->data();
}

const char* NqMetaData::findString(const char* name, int32_t* length) const {
    Entry* e = find(name, kString);
    if (!e) return nullptr;
    if (!NQ_CHECK(e->fEntrySize > 0)) return nullptr;
    if (length) *length = e->fEntrySize - 1;
    return reinterpret_cast<const char*>(e->data());
}

bool NqMetaData::isString(const char* name, const char* text) const {
    const char* s = findString(name, nullptr);
    return s && text && strcmp(s, text) == 0;
}

const NqMetaData* NqMetaData::findMetaData(const char* name, NqMetaData* copy) const {
    Entry* e = find(name, kMetaData);
    if (!e) return nullptr;
    if (!NQ_CHECK(e->fEntryCount == 1) || !NQ_CHECK(e->fEntrySize == sizeof(void*))) return nullptr;
    const NqMetaData* m;
    memcpy(&m, e->data(), sizeof m);
    if (copy) copy->assign(*m);
    return m;
}

bool NqMetaData::remove(const char* name, int32_t type) {
    if (!name || !fHead) return false;
    Key key(name);
    Entry** p = find_link(&fHead, key, type, {fTypes, fNames});
    if (!p) return false;
    Entry* e = *p;
    *p = e->next;
    release(e, false);
    freeEntry(e);
    return true;
}

void NqMetaData::removeAll() {
    while (fHead) {
        Entry* e = fHead;
        fHead = e->next;
        release(e, false);
        freeEntry(e);
    }
}

namespace {
// Unlinks the pointer entry of the key; its pointer goes to *ptr, its procedure is not run.
Entry* unlink_ptr(Entry** head, Key& key, void** ptr, Summary held) {
    Entry** p = find_link(head, key, NqMetaData::kPtr, held);
    if (!p) return nullptr;
    Entry* e = *p;
    PtrValue v;
    memcpy(&v, e->data(), sizeof v);
    if (ptr) *ptr = v.ptr;
    *p = e->next;
    return e;
}
} // namespace

bool NqMetaData::detachPtr(const char* name, void** ptr) {
    if (!name || !fHead) return false;
    Key key(name);
    Entry* e = unlink_ptr(&fHead, key, ptr, {fTypes, fNames});
    if (e) freeEntry(e);
    return e != nullptr;
}

bool NqMetaData::detachPtr(const NqParamName& name, void** ptr) {
    if (!fHead) return false;
    Key key(name);
    Entry* e = unlink_ptr(&fHead, key, ptr, {fTypes, fNames});
    if (e) freeEntry(e);
    return e != nullptr;
}

int32_t NqMetaData::count() const {
    int32_t n = 0;
    for (Entry* e = fHead; e; e = e->next)
        n++;
    return n;
}

const char* NqMetaData::getAt(int32_t index, int32_t* type, int32_t* count, const void** value,
                              void** ptr, NqMetaPtrProc* proc) const {
    Entry* e = fHead;
    for (int32_t i = 0; e && i < index; i++)
        e = e->next;
    if (!e || index < 0) {
        NQ_ASSERT(index == 0);
        return nullptr;
    }
    if (type) *type = e->fParamType;
    if (count) *count = e->fEntryCount;
    if (e->fParamType == kPtr) {
        PtrValue v;
        memcpy(&v, e->data(), sizeof v);
        if (ptr) *ptr = v.ptr;
        if (proc) *proc = v.proc;
        if (value) *value = nullptr;
    } else if (value) {
        *value = e->data();
    }
    return e->name();
}

// Nested lists compare by their contents (a copy holds its own nested copies).
bool NqMetaData::equals(const NqMetaData& other) const {
    if (strcmp(name(), other.name()) != 0 || count() != other.count()) return false;
    for (Entry* e = fHead; e; e = e->next) {
        Entry* o = other.find(e->name(), e->fParamType);
        if (!o || o->fEntrySize != e->fEntrySize || o->fEntryCount != e->fEntryCount) return false;
        if (e->fParamType == kMetaData) {
            const NqMetaData *a, *b;
            memcpy(&a, e->data(), sizeof a);
            memcpy(&b, o->data(), sizeof b);
            if (!a->equals(*b)) return false;
        } else if (memcmp(e->data(), o->data(), size_t(e->fEntrySize)) != 0) {
            return false;
        }
    }
    return true;
}
