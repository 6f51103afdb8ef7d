// The name table: chains of entries in a bucket array that doubles when it holds more than
// four entries per bucket. An entry is {next, count, length, bytes, NUL}; the name is the
// bytes' address.
//
// The count is 32 bits wide and saturates: a name interned 4294967295 times stays for good
// instead of wrapping to 0 and being freed while still in use.
#include "jvm/runtime/util/names.h"

#include <cstddef>
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/mem/heap.h"

namespace {

struct NameEntry {
    u32 next;   // NameEntry*
    u32 count;  // uses; 0xFFFFFFFF is saturated
    u32 length; // bytes before the NUL
    char bytes[1];
};

constexpr u32 kStartBuckets = 16384;
constexpr u32 kEntriesPerBucket = 4;
constexpr u32 kSaturated = 0xFFFFFFFFu;

struct NameTable {
    LockWord lock;
    u32 bucket_count;
    u32 entry_count;
    u32* buckets; // chain heads (NameEntry* words)
};

NameTable table;

u32 name_hash(const char* name, u32 length) {
    u32 h = 0;
    for (u32 i = 0; i < length; i++)
        h = h * 37 + u8(name[i]);
    return h;
}

NameEntry* entry_of(u32 word) {
    return word_ptr<NameEntry>(word);
}
NameEntry* entry_of_name(const char* name) {
    return reinterpret_cast<NameEntry*>(const_cast<char*>(name) - offsetof(NameEntry, bytes));
}

NameEntry* find(const char* name, u32 length, u32 h) {
    for (NameEntry* e = entry_of(table.buckets[h % table.bucket_count]); e; e = entry_of(e->next)) {
        // The stored length is compared first, so that neither an interned name passed by its
        // own address with another length nor a longer argument is read past the entry.
        if (e->length != length) continue;
        if (e->bytes == name) return e;
        if (e->bytes[0] == name[0] && memcmp(e->bytes, name, length) == 0) return e;
    }
    return nullptr;
}

bool grow() {
    u32 count = table.bucket_count * 2;
    void* p = emallocz_nogc(count * 4);
    if (!p || is_error_ptr(p)) return false;
    u32* buckets = static_cast<u32*>(p);
    for (u32 b = 0; b < table.bucket_count; b++) {
        NameEntry* e = entry_of(table.buckets[b]);
        while (e) {
            NameEntry* next = entry_of(e->next);
            u32 h = name_hash(e->bytes, e->length) % count;
            e->next = buckets[h];
            buckets[h] = ptr_word(e);
            e = next;
        }
    }
    efree(table.buckets);
    table.buckets = buckets;
    table.bucket_count = count;
    return true;
}

const char* intern_locked(const char* name, u32 length) {
    u32 h = name_hash(name, length);
    if (NameEntry* e = find(name, length, h)) {
        if (e->count != kSaturated) e->count++;
        return e->bytes;
    }
    void* p = emalloc_nogc(length + u32(offsetof(NameEntry, bytes)) + 1);
    if (!p || is_error_ptr(p)) return nullptr;
    NameEntry* e = static_cast<NameEntry*>(p);
    if (table.entry_count + 1 > table.bucket_count * kEntriesPerBucket && !grow()) {
        efree(e);
        return nullptr;
    }
    memcpy(e->bytes, name, length);
    e->bytes[length] = 0;
    e->length = length;
    e->count = 1;
    u32 b = h % table.bucket_count;
    e->next = table.buckets[b];
    table.buckets[b] = ptr_word(e);
    table.entry_count++;
    return e->bytes;
}

} // namespace

const char vm_emptyName[] = "";
WellKnownNames vm_names;

void util_lockNames() {
    lock_acquire(&table.lock);
}
void util_unlockNames() {
    lock_release(&table.lock);
}
bool util_namesLockedByMe() {
    return lock_held_by_me(&table.lock);
}

const char* util_internUtf8(const char* name, u32 length) {
    if (length == 0) return vm_emptyName;
    util_lockNames();
    const char* r = table.buckets ? intern_locked(name, length) : nullptr;
    util_unlockNames();
    return r;
}

const char* util_lookupUtf8(const char* name) {
    if (!name[0]) return vm_emptyName;
    util_lockNames();
    u32 length = u32(strlen(name));
    NameEntry* e = table.buckets ? find(name, length, name_hash(name, length)) : nullptr;
    util_unlockNames();
    return e ? e->bytes : nullptr;
}

void util_lookupNameAndType(const char* name, const char* signature, const char* result[2]) {
    result[0] = util_lookupUtf8(name);
    result[1] = util_lookupUtf8(signature);
}

void util_releaseUtf8(const char* name) {
    if (name == vm_emptyName) return;
    util_lockNames();
    // Found by address alone: the chain is the one its bytes hash to, and only an entry at
    // exactly this address matches.
    NameEntry* found = nullptr;
    u32* link = nullptr;
    if (table.buckets) {
        NameEntry* wanted = entry_of_name(name);
        u32 h = name_hash(name, u32(strlen(name))) % table.bucket_count;
        for (u32* l = &table.buckets[h]; *l; l = &entry_of(*l)->next) {
            if (entry_of(*l) == wanted) {
                found = wanted;
                link = l;
                break;
            }
        }
    }
    if (!found) {
        util_unlockNames();
        panic("jvm/runtime/util", 0, "try to release a nonexistant UTF8 string");
    }
    if (found->count != kSaturated && --found->count == 0) {
        *link = found->next;
        table.entry_count--;
        efree(found);
    }
    util_unlockNames();
}

u32 util_nameUses(const char* name) {
    const char* interned = util_lookupUtf8(name);
    if (!interned || interned == vm_emptyName || interned != name) return 0;
    return entry_of_name(interned)->count;
}

u32 util_nameCount() {
    return table.entry_count;
}

bool util_initNames() {
    if (!table.buckets) {
        void* p = emallocz_nogc(kStartBuckets * 4);
        if (!p || is_error_ptr(p)) return false;
        table.buckets = static_cast<u32*>(p);
        table.bucket_count = kStartBuckets;
        table.entry_count = 0;
    }
    struct Known {
        const char** slot;
        const char* text;
    } known[] = {
        {&vm_names.init, "<init>"},
        {&vm_names.clinit, "<clinit>"},
        {&vm_names.void_signature, "()V"},
        {&vm_names.reference_class, "java/lang/ref/Reference"},
        {&vm_names.finalize, "finalize"},
        {&vm_names.class_class, "java/lang/Class"},
        {&vm_names.object_class, "java/lang/Object"},
        {&vm_names.line_number_table, "LineNumberTable"},
        {&vm_names.coverage_table, "CoverageTable"},
        {&vm_names.local_variable_table, "LocalVariableTable"},
        {&vm_names.constant_value, "ConstantValue"},
        {&vm_names.code, "Code"},
        {&vm_names.exceptions, "Exceptions"},
        {&vm_names.source_file, "SourceFile"},
        {&vm_names.absolute_source_path, "AbsoluteSourcePath"},
        {&vm_names.time_stamp, "TimeStamp"},
        {&vm_names.inner_classes, "InnerClasses"},
        {&vm_names.run, "run"},
        {&vm_names.object_signature, "()Ljava/lang/Object;"},
        {&vm_names.in, "in"},
        {&vm_names.out, "out"},
        {&vm_names.err, "err"},
        {&vm_names.veltra_class_loader, "com/veltra/loader/VeltraClassLoader"},
        {&vm_names.api_attribute, "com.veltra.api"},
        {&vm_names.illegal_access, "java/lang/IllegalAccessException"},
    };
    for (const Known& k : known) {
        *k.slot = util_internUtf8(k.text, u32(strlen(k.text)));
        if (!*k.slot) return false;
    }
    return true;
}
