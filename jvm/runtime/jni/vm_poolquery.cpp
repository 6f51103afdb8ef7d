// The names behind constant-pool entries, resolved or not. A resolved Class entry holds the class,
// a resolved member entry its field or method block; an unresolved Class entry holds the index of
// its name, an unresolved member entry the class index (high 16 bits) and the NameAndType index
// (low 16 bits), whose word holds the name index (high) and the signature index (low).
#include "jvm/runtime/jni/vm_poolquery.h"

#include "jvm/runtime/classes/poolresolve.h"

namespace {

struct Entry {
    u8 tag;
    u32 value;
};

Entry read_entry(const VmClass* c, u32 index) {
    if (index == 0 || index >= c->constant_count) return {0, 0};
    const u32* pool = class_pool(c);
    lock_acquire(&vm_poolLock);
    Entry e{pool_tags(pool)[index], pool[index]};
    lock_release(&vm_poolLock);
    return e;
}

const char* utf8_at(const VmClass* c, u32 index) {
    Entry e = read_entry(c, index);
    return (e.tag & 0x7F) == kPoolUtf8 ? word_ptr<const char>(e.value) : nullptr;
}

} // namespace

u8 vm_poolTagAt(const VmClass* c, u32 index) {
    return read_entry(c, index).tag & 0x7F;
}

const char* vm_poolClassNameAt(const VmClass* c, u32 index) {
    Entry e = read_entry(c, index);
    if ((e.tag & 0x7F) != kPoolClass) return nullptr;
    if (e.tag & kPoolResolved) return class_name(word_ptr<ObjHandle>(e.value));
    return utf8_at(c, e.value);
}

bool vm_poolMemberAt(const VmClass* c, u32 index, u32 accepted_tags, const char** class_name_out,
                     const char** name, const char** signature) {
    Entry e = read_entry(c, index);
    u8 tag = e.tag & 0x7F;
    if (!tag || !(accepted_tags & pool_tag_bit(tag))) return false;
    if (tag != kPoolFieldref && tag != kPoolMethodref && tag != kPoolInterfaceMethodref)
        return false;
    if (e.tag & kPoolResolved) {
        if (tag == kPoolFieldref) {
            const VmField* f = word_ptr<const VmField>(e.value);
            *class_name_out = class_name(word_ptr<ObjHandle>(f->clazz));
            *name = word_ptr<const char>(f->name);
            *signature = word_ptr<const char>(f->signature);
        } else {
            const VmMethod* m = word_ptr<const VmMethod>(e.value);
            *class_name_out = class_name(word_ptr<ObjHandle>(m->clazz));
            *name = word_ptr<const char>(m->name);
            *signature = word_ptr<const char>(m->signature);
        }
        return true;
    }
    const char* owner = vm_poolClassNameAt(c, e.value >> 16);
    Entry nat = read_entry(c, e.value & 0xFFFF);
    if (!owner || (nat.tag & 0x7F) != kPoolNameAndType) return false;
    const char* n = utf8_at(c, nat.value >> 16);
    const char* s = utf8_at(c, nat.value & 0xFFFF);
    if (!n || !s) return false;
    *class_name_out = owner;
    *name = n;
    *signature = s;
    return true;
}
