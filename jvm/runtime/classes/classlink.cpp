// Linking of a resolved class under its class-object monitor. The layout, method-table and
// interface-table bits let a retried link skip the steps that were done.
#include "jvm/runtime/classes/classlink.h"

#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/verifier.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kTableAlign = 32;
constexpr u32 kLimit = 65536;
constexpr u8 kOpReturn = 0xB1;
constexpr u32 kMissingHidden = 0xFFFFFFFFu; // a non-public or private method of that name
constexpr u32 kMissing = 0;

VmInterfaceTable empty_interface_table = {0, {}};

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

ObjHandle* super_of(ObjHandle* clazz) {
    return word_ptr<ObjHandle>(class_of_handle(clazz)->superclass);
}

ObjHandle* interface_at(VmClass* c, u32 i) {
    return word_ptr<ObjHandle>(class_pool(c)[word_ptr<u16>(c->interfaces)[i]]);
}

u8 terse_code(char c) {
    switch (c) {
    case 'L':
    case '[':
        return 1;
    case 'J':
        return 2;
    case 'D':
        return 3;
    case 'Z':
        return 4;
    case 'B':
        return 5;
    case 'S':
        return 6;
    case 'C':
        return 7;
    case 'I':
        return 8;
    case 'F':
        return 9;
    case 'V':
        return 10;
    default:
        return 0;
    }
}

const char* skip_type(const char* d) {
    while (*d == '[')
        d++;
    if (*d == 'L') {
        const char* end = strchr(d, ';');
        return end ? end + 1 : d + strlen(d);
    }
    return *d ? d + 1 : d;
}

bool is_reference(const char* descriptor) {
    return descriptor[0] == 'L' || descriptor[0] == '[';
}

void release_terse(VmClass* c) {
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (m->terse_signature) util_releaseUtf8(word_ptr<const char>(m->terse_signature));
        m->terse_signature = 0;
    }
}

bool lay_out(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    ObjHandle* super = super_of(clazz);
    VmClass* s = super ? class_of_handle(super) : nullptr;
    u32 offset = s ? s->instance_size : 0;
    u32 own_refs = 0;
    for (u32 i = 0; i < c->field_count; i++) {
        VmField* f = &class_fields(c)[i];
        if (f->access & kAccStatic) continue;
        const char* d = word_ptr<const char>(f->signature);
        f->position = u16(offset);
        offset += (d[0] == 'J' || d[0] == 'D') ? 8 : 4;
        if (is_reference(d)) own_refs++;
    }
    if (offset >= kLimit) {
        vm_throwInternalError("exceeding the 64K byte object size limit");
        return false;
    }
    c->instance_size = u16(offset);
    const u16* super_map = s ? word_ptr<const u16>(s->reference_map) : nullptr;
    u32 super_refs = 0;
    while (super_map && super_map[super_refs])
        super_refs++;
    if (super_refs + own_refs) {
        auto* map = static_cast<u16*>(emalloc_nogc((super_refs + own_refs + 1) * 2));
        if (failed(map)) {
            vm_throwOutOfMemoryError();
            return false;
        }
        u32 at = 0;
        for (; at < super_refs; at++)
            map[at] = super_map[at];
        for (u32 i = 0; i < c->field_count; i++) {
            VmField* f = &class_fields(c)[i];
            if (!(f->access & kAccStatic) && is_reference(word_ptr<const char>(f->signature)))
                map[at++] = u16(f->position + 1);
        }
        map[at] = 0;
        c->reference_map = ptr_word(map);
    }
    c->state |= kClassLaidOut;
    return true;
}

bool is_package_private(u16 flags) {
    return !(flags & (kAccPublic | kAccProtected | kAccPrivate));
}

// The finalizer rule for a declared method m.
void apply_finalizer(VmClass* c, VmMethod* m) {
    if (m->name != ptr_word(vm_names.finalize) || m->signature != ptr_word(vm_names.void_signature))
        return;
    if (word_ptr<const char>(c->name) == vm_names.object_class) return;
    // A native finalize bound here (a stack native) is marked by bit 0 of the finalizer word.
    if (m->access & kAccNative) {
        c->finalizer = vm_bindNativeAtLink(m);
        return;
    }
    bool trivial = m->code_length == 1 && word_ptr<const u8>(m->code)[0] == kOpReturn;
    c->finalizer = trivial ? 0 : ptr_word(m);
}

u32 interface_method_count(ObjHandle* iface) {
    return class_of_handle(iface)->method_count;
}

// The slot for interface method im in class C, or a mark (kMissing, kMissingHidden).
u32 implementing_slot(VmClass* c, VmMethod* im) {
    auto* table = word_ptr<u32>(c->method_table);
    for (u32 slot = c->method_table_size; slot-- > 1;) {
        auto* m = word_ptr<VmMethod>(table[1 + slot]);
        if (m && m->name == im->name && m->signature == im->signature)
            return (m->access & kAccPublic) ? slot : kMissingHidden;
    }
    for (u32 i = c->method_count; i-- > 0;) {
        VmMethod* m = &class_methods(c)[i];
        if (!(m->access & kAccStatic) && m->name == im->name && m->signature == im->signature)
            return kMissingHidden;
    }
    return kMissing;
}

// Stubs for the marked slots; the method table grows by their number.
bool make_stubs(ObjHandle* clazz, VmInterfaceTable* table, u32 first, u32 missing) {
    VmClass* c = class_of_handle(clazz);
    auto* stubs = static_cast<VmMethod*>(emallocz_nogc(missing * sizeof(VmMethod)));
    if (failed(stubs)) return false;
    u32 old_size = c->method_table_size;
    u32 old_alloc = c->method_table_alloc;
    u32* old_table = word_ptr<u32>(c->method_table);
    u32* new_table = vm_allocMethodTable(clazz, old_size + missing, old_table + 1, old_size);
    if (!new_table) {
        efree(stubs);
        return false;
    }
    efree(word_ptr<void>(old_alloc));
    u32 next_slot = old_size;
    u32 next_stub = missing; // records are used from the last backwards
    for (u32 e = first; e < table->count; e++) {
        auto* iface = word_ptr<ObjHandle>(table->entries[e].interface_class);
        VmClass* ic = class_of_handle(iface);
        auto* slots = word_ptr<u32>(table->entries[e].slots);
        for (u32 i = 0; i < ic->method_count; i++) {
            VmMethod* im = &class_methods(ic)[i];
            if (im->access & kAccStatic) continue;
            if (slots[i] != kMissing && slots[i] != kMissingHidden) continue;
            VmMethod* stub = &stubs[--next_stub];
            const char* name = word_ptr<const char>(im->name);
            const char* stub_name;
            if (slots[i] == kMissingHidden) {
                u32 length = u32(strlen(name));
                char stack[128];
                char* plus =
                    length + 2 <= sizeof stack ? stack : static_cast<char*>(emalloc_nogc(length + 2));
                if (failed(plus)) return false;
                plus[0] = '+';
                memcpy(plus + 1, name, length + 1);
                stub_name = util_internUtf8(plus, length + 1);
                if (plus != stack) efree(plus);
            } else {
                stub_name = util_internUtf8(name, u32(strlen(name)));
            }
            const char* terse = word_ptr<const char>(im->terse_signature);
            const char* terse_use = terse ? util_internUtf8(terse, u32(strlen(terse))) : nullptr;
            if (!stub_name || (terse && !terse_use)) return false;
            stub->clazz = ptr_word(clazz);
            stub->access = u16(im->access | kAccStub);
            stub->code = ptr_word(im);
            stub->signature = im->signature;
            stub->terse_signature = ptr_word(terse_use);
            stub->argument_words = im->argument_words;
            stub->name = ptr_word(stub_name);
            stub->slot = u16(next_slot);
            vm_setInvoker(stub);
            new_table[1 + next_slot] = ptr_word(stub);
            slots[i] = next_slot++;
        }
    }
    c->stub_methods = ptr_word(stubs);
    c->stub_count = u16(missing);
    return true;
}

bool build_interface_table(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    bool is_interface = c->access & kAccInterface;
    ObjHandle* super = super_of(clazz);
    auto* super_table =
        super ? word_ptr<VmInterfaceTable>(class_of_handle(super)->interface_table) : nullptr;
    if (!super_table) super_table = &empty_interface_table;
    if (!c->interface_count && !is_interface) {
        c->interface_table = ptr_word(super_table);
        return true;
    }
    u32 count = super_table->count + (is_interface ? 1 : 0);
    for (u32 i = 0; i < c->interface_count; i++) {
        ObjHandle* iface = interface_at(c, i);
        if (!class_is_interface(iface)) {
            vm_throwIncompatibleClassChangeError("Implementing class");
            return false;
        }
        count += word_ptr<VmInterfaceTable>(class_of_handle(iface)->interface_table)->count;
    }
    u32 slot_words = 0;
    if (!is_interface) {
        for (u32 i = 0; i < c->interface_count; i++) {
            auto* t =
                word_ptr<VmInterfaceTable>(class_of_handle(interface_at(c, i))->interface_table);
            for (u32 e = 0; e < t->count; e++)
                slot_words +=
                    interface_method_count(word_ptr<ObjHandle>(t->entries[e].interface_class));
        }
    }
    u32 bytes = 4 + count * sizeof(VmInterfaceEntry) + slot_words * 4;
    auto* table = static_cast<VmInterfaceTable*>(emallocz_nogc(bytes));
    if (failed(table)) {
        vm_throwOutOfMemoryError();
        return false;
    }
    u32 n = 0;
    auto add = [&](u32 iface, u32 slots) {
        for (u32 k = 0; k < n; k++)
            if (table->entries[k].interface_class == iface) return;
        table->entries[n++] = {iface, slots};
    };
    if (is_interface) add(ptr_word(clazz), 0);
    for (u32 e = 0; e < super_table->count; e++)
        add(super_table->entries[e].interface_class, super_table->entries[e].slots);
    u32 first_own = n;
    for (u32 i = 0; i < c->interface_count; i++) {
        auto* t = word_ptr<VmInterfaceTable>(class_of_handle(interface_at(c, i))->interface_table);
        for (u32 e = 0; e < t->count; e++)
            add(t->entries[e].interface_class, 0);
    }
    table->count = n;
    if (!is_interface) {
        auto* slot_area = reinterpret_cast<u32*>(&table->entries[count]);
        u32 missing = 0;
        for (u32 e = first_own; e < n; e++) {
            auto* iface = word_ptr<ObjHandle>(table->entries[e].interface_class);
            VmClass* ic = class_of_handle(iface);
            table->entries[e].slots = ptr_word(slot_area);
            for (u32 i = 0; i < ic->method_count; i++) {
                VmMethod* im = &class_methods(ic)[i];
                if (!vm_checkSignatureLoaders(word_ptr<const char>(im->signature),
                                              class_loader(clazz), class_loader(iface))) {
                    efree(table);
                    return false;
                }
                if (im->access & kAccStatic) {
                    slot_area[i] = 0;
                    continue;
                }
                slot_area[i] = implementing_slot(c, im);
                if (slot_area[i] == kMissing || slot_area[i] == kMissingHidden) missing++;
            }
            slot_area += ic->method_count;
        }
        if (missing && !make_stubs(clazz, table, first_own, missing)) {
            efree(table);
            vm_throwOutOfMemoryError();
            return false;
        }
    }
    c->interface_table = ptr_word(table);
    return true;
}

// The highest class of the chain that is not linked while its superclass is (or has none).
ObjHandle* highest_unlinked(ObjHandle* clazz) {
    ObjHandle* highest = nullptr;
    for (ObjHandle* s = clazz; s; s = super_of(s))
        if (!(class_of_handle(s)->state & kClassLinked)) highest = s;
    return highest;
}

bool fail_erroneous(VmClass* c) {
    ObjHandle* e = vm_pendingException();
    if (e && strcmp(class_name(instance_class(e)), "java/lang/OutOfMemoryError") != 0)
        c->state |= kClassErroneous;
    return false;
}

} // namespace

const char* vm_makeTerseSignature(const char* descriptor) {
    char stack[64];
    u32 length = u32(strlen(descriptor)) + 2;
    char* codes = length <= sizeof stack ? stack : static_cast<char*>(emalloc_nogc(length));
    if (failed(codes)) return nullptr;
    u32 n = 0;
    const char* d = descriptor + 1;
    while (*d && *d != ')') {
        codes[n++] = char(terse_code(*d));
        d = skip_type(d);
    }
    codes[n++] = 11;
    if (*d == ')') codes[n++] = char(terse_code(d[1]));
    const char* interned = util_internUtf8(codes, n);
    if (codes != stack) efree(codes);
    return interned;
}

VmMethod* vm_findMethodInChain(ObjHandle* clazz, const char* name, const char* signature) {
    if (!name || !signature) return nullptr;
    for (ObjHandle* k = clazz; k; k = super_of(k)) {
        VmClass* c = class_of_handle(k);
        for (u32 i = 0; i < c->method_count; i++) {
            VmMethod* m = &class_methods(c)[i];
            if (m->name == ptr_word(name) && m->signature == ptr_word(signature)) return m;
        }
    }
    return nullptr;
}

u32* vm_allocMethodTable(ObjHandle* clazz, u32 size, const u32* entries, u32 copy_count) {
    auto* raw = static_cast<u8*>(emalloc_nogc((1 + size) * 4 + kTableAlign - 1));
    if (failed(raw)) return static_cast<u32*>(vm_throwOutOfMemoryError());
    auto* table = word_ptr<u32>((ptr_word(raw) + kTableAlign - 1) & ~(kTableAlign - 1));
    memset(table, 0, (1 + size) * 4);
    table[0] = ptr_word(clazz);
    if (copy_count) memcpy(table + 1, entries, copy_count * 4);
    VmClass* c = class_of_handle(clazz);
    c->method_table_alloc = ptr_word(raw);
    c->method_table = ptr_word(table);
    c->method_table_size = u16(size);
    return table;
}

bool vm_buildMethodTable(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassMethodTableBuilt) return true;
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (m->terse_signature) util_releaseUtf8(word_ptr<const char>(m->terse_signature));
        const char* terse = vm_makeTerseSignature(word_ptr<const char>(m->signature));
        if (!terse) {
            release_terse(c);
            vm_throwOutOfMemoryError();
            return false;
        }
        m->terse_signature = ptr_word(terse);
        m->slot = 0;
        vm_setInvoker(m);
    }
    if (c->access & kAccInterface) {
        for (u32 i = 0; i < c->method_count; i++)
            class_methods(c)[i].slot = u16(i);
        c->method_table_size = 0;
        c->state |= kClassMethodTableBuilt;
        return true;
    }
    ObjHandle* super = super_of(clazz);
    u32 n = 1;
    c->finalizer = 0;
    const u32* super_table = nullptr;
    u32 super_size = 0;
    if (super) {
        VmClass* s = class_of_handle(super);
        if (s->access & kAccFinal) {
            vm_throwByClassName(nullptr, "java/lang/VerifyError",
                                "Class %s is subclass of final class %s", class_name(clazz),
                                class_name(super));
            release_terse(c);
            return false;
        }
        n = super_size = s->method_table_size;
        super_table = word_ptr<u32>(s->method_table);
        c->finalizer = s->finalizer;
    }
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if ((m->access & (kAccStatic | kAccPrivate)) || m->name == ptr_word(vm_names.init))
            continue;
        apply_finalizer(c, m);
        VmMethod* overridden = nullptr;
        for (u32 slot = 0; super_table && slot < super_size; slot++) {
            auto* sm = word_ptr<VmMethod>(super_table[1 + slot]);
            if (!sm || sm->name != m->name || sm->signature != m->signature) continue;
            if (sm->access & kAccPrivate) continue;
            if (is_package_private(sm->access) &&
                !vm_isSamePackage(word_ptr<ObjHandle>(sm->clazz), clazz))
                continue;
            overridden = sm;
            break;
        }
        if (overridden) {
            if (overridden->access & kAccFinal) {
                vm_throwByClassName(nullptr, "java/lang/VerifyError",
                                    "Class %s overrides final method %s.%s", class_name(clazz),
                                    word_ptr<const char>(m->name),
                                    word_ptr<const char>(m->signature));
                release_terse(c);
                return false;
            }
            if (!vm_checkSignatureLoaders(word_ptr<const char>(m->signature), class_loader(clazz),
                                          class_loader(word_ptr<ObjHandle>(overridden->clazz)))) {
                release_terse(c);
                return false;
            }
            m->slot = overridden->slot;
        } else {
            m->slot = u16(n);
            n++;
            if (n >= kLimit) break;
        }
    }
    if (n >= kLimit) {
        vm_throwInternalError("exceed 64K method table size limit");
        release_terse(c);
        return false;
    }
    u32* table = vm_allocMethodTable(clazz, n, super_table ? super_table + 1 : nullptr, super_size);
    if (!table) {
        release_terse(c);
        return false;
    }
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (m->slot) table[1 + m->slot] = ptr_word(m);
    }
    c->state |= kClassMethodTableBuilt;
    return true;
}

bool vm_linkClass(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassErroneous) {
        vm_throwNoClassDefFoundError(class_name(clazz));
        return false;
    }
    if (!(c->state & kClassResolved) && vm_resolveClass(clazz) != 0) return false;
    if (!(c->state & kClassResolved)) {
        vm_throwNoClassDefFoundError(class_name(clazz));
        return false;
    }
    ObjHandle* super = super_of(clazz);
    if (super) {
        VmClass* s = class_of_handle(super);
        if (s->access & kAccInterface) {
            vm_throwByClassName(nullptr, "java/lang/IncompatibleClassChangeError",
                                "Class %s has interface %s as super class", class_name(clazz),
                                class_name(super));
            c->state |= kClassErroneous;
            return false;
        }
        if (s->state & kClassErroneous) {
            vm_throwNoClassDefFoundError(class_name(super));
            return false;
        }
        while (!(s->state & kClassLinked)) {
            if (!vm_linkClass(highest_unlinked(super))) return false;
        }
    }
    for (u32 i = 0; i < c->interface_count; i++) {
        ObjHandle* iface = interface_at(c, i);
        VmClass* ic = class_of_handle(iface);
        if (ic->state & kClassErroneous) {
            vm_throwNoClassDefFoundError(class_name(iface));
            return false;
        }
        if (!(ic->state & kClassLinked) && !vm_linkClass(iface)) return false;
    }
    if (c->state & kClassLinked) return true;
    mon_enter(object_monitor(clazz));
    bool ok = true;
    bool linked_here = false;
    if (!(c->state & kClassLinked)) {
        ok = vm_verifyClass(clazz);
        if (ok && !(c->state & kClassLaidOut)) ok = lay_out(clazz);
        if (ok) ok = vm_buildMethodTable(clazz);
        if (ok && !(c->state & kClassInterfaceTableBuilt)) {
            ok = build_interface_table(clazz);
            if (ok) c->state |= kClassInterfaceTableBuilt;
        }
        if (ok && !vm_exceptionPending()) {
            c->state |= kClassLinked;
            linked_here = true;
        }
        if (!ok) fail_erroneous(c);
    }
    mon_exit(object_monitor(clazz));
    if (linked_here && debugger_enabled && vm_currentProcessDebugged())
        jvmdi_notifyClassPrepare(clazz);
    return ok && !vm_exceptionPending();
}

bool vm_ensureClassLinked(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassErroneous) {
        vm_throwNoClassDefFoundError(class_name(clazz));
        return false;
    }
    if (c->state & kClassLinked) return true;
    return vm_linkClass(clazz);
}
