// Quickening: an instruction that names a constant-pool entry resolves it once and rewrites
// itself into a quick form that carries what it needs. Operands are read for resolution and
// rewritten under the code lock; a site another thread rewrote first is executed again as it
// now stands. A breakpoint (0xca) stays in place: the agent is told the new underlying opcode.
#include "jvm/runtime/exec/quicken.h"

#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/inline.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/names.h"

namespace {

constexpr u8 kBreakpoint = 0xca;

inline ObjHandle* method_class(const VmMethod* m) {
    return word_ptr<ObjHandle>(m->clazz);
}

inline u32 u16_at(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}

inline s32 s32_at(const u8* p) {
    return s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
}

inline s32 native_s32(const u8* p) {
    s32 v;
    memcpy(&v, p, 4);
    return v;
}

// The class name with dots, cut to the buffer.
const char* dotted(const char* name, char* buffer, u32 size) {
    u32 i = 0;
    for (; name[i] && i + 1 < size; i++)
        buffer[i] = name[i] == '/' ? '.' : name[i];
    buffer[i] = 0;
    return buffer;
}

void raise_field_change(const VmField* f, const char* change) {
    char name[128];
    vm_throwByClassName(nullptr, "java/lang/IncompatibleClassChangeError", "%s: field %s %s",
                        dotted(class_name(word_ptr<ObjHandle>(f->clazz)), name, sizeof name),
                        word_ptr<const char>(f->name), change);
}

void raise_method_change(const VmMethod* m, bool now_static) {
    char name[128];
    vm_throwByClassName(
        nullptr, "java/lang/IncompatibleClassChangeError", "%s: method %s%s %sused to be static",
        dotted(class_name(method_class(m)), name, sizeof name), word_ptr<const char>(m->name),
        word_ptr<const char>(m->signature), now_static ? "did not " : "");
}

// Checks of a resolved field for its access instruction; false with an exception pending.
bool field_fits(const VmField* f, bool want_static, bool is_put, const VmMethod* from) {
    bool is_static = f->access & kAccStatic;
    if (is_static != want_static) {
        raise_field_change(f, is_static ? "did not used to be static" : "used to be static");
        return false;
    }
    if (is_put && (f->access & kAccFinal) && (!from || from->clazz != f->clazz)) {
        vm_throwByClassName(nullptr, "java/lang/IllegalAccessError", "%s: field %s is final",
                            class_name(word_ptr<ObjHandle>(f->clazz)),
                            word_ptr<const char>(f->name));
        return false;
    }
    return true;
}

inline bool two_words(const VmField* f) {
    char c = *word_ptr<const char>(f->signature);
    return c == 'J' || c == 'D';
}

// The opcode at pc as it executes: the one a breakpoint replaced when there is one (the
// interpreter has reported the breakpoint already). The caller holds the code lock.
u8 current_opcode(const u8* pc) {
    return *pc == kBreakpoint ? jvmdi_originalOpcode(pc, 0) : *pc;
}

// Writes the new instruction (opcode and operand bytes) over the one at pc; the caller holds the
// code lock and has checked that the instruction is still the one expected.
void write_instruction(u8* pc, const u8* bytes, u32 length) {
    for (u32 i = length; i-- > 1;)
        pc[i] = bytes[i];
    if (*pc == kBreakpoint)
        jvmdi_setOriginalOpcode(pc, bytes[0]);
    else
        __atomic_store_n(pc, bytes[0], __ATOMIC_RELEASE);
}

// Rewrites the instruction at pc unless it is no longer the expected one: 0 done, 1 changed.
s32 rewrite(u8* pc, u8 expected, const u8* bytes, u32 length) {
    vm_lockCode();
    s32 r = current_opcode(pc) == expected ? 0 : 1;
    if (r == 0) write_instruction(pc, bytes, length);
    vm_unlockCode();
    return r;
}

bool is_superclass(ObjHandle* ancestor, ObjHandle* clazz) {
    return vm_isSuperclassOf(ancestor, clazz);
}

// The tags a resolution mask accepts.
inline bool tag_accepted(u32 mask, u8 tag) {
    return tag < 32 && (mask & (1u << tag));
}

// The switch tables in native order (tableswitch: high - low in place of high).
void quicken_switch(u8* pc, u8 expected) {
    vm_lockCode();
    if (current_opcode(pc) == expected) {
        u8* table = word_ptr<u8>((ptr_word(pc) + 4) & ~3u);
        u32 words;
        if (expected == 0xaa)
            words = 3 + u32(s32_at(table + 8) - s32_at(table + 4) + 1);
        else
            words = 2 + 2 * u32(s32_at(table + 4));
        for (u32 i = 0; i < words; i++) {
            s32 v = s32_at(table + 4 * i);
            memcpy(table + 4 * i, &v, 4);
        }
        if (expected == 0xaa) {
            s32 span = native_s32(table + 8) - native_s32(table + 4);
            memcpy(table + 8, &span, 4);
        }
        u8 quick = expected == 0xaa ? 0xe8 : 0xe7;
        write_instruction(pc, &quick, 1);
    }
    vm_unlockCode();
}

} // namespace

void* vm_resolveMemberAt(u8* pc, u8 expected, u32* pool, u32 mask) {
    vm_lockCode();
    u8 opcode = current_opcode(pc);
    u32 index = u16_at(pc + 1);
    vm_unlockCode();
    if (vm_exceptionPending()) return nullptr;
    if (opcode != expected) return nullptr;
    JavaFrame* frame = env_frame(vm_currentEnv());
    auto* method = word_ptr<VmMethod>(frame->method);
    ObjHandle* accessing = method ? method_class(method) : nullptr;
    u8 tag = pool_tags(pool)[index] & ~kPoolResolved;
    if (!tag_accepted(mask, tag)) {
        vm_throwByClassName(nullptr, "java/lang/VerifyError", "bad constant pool entry %u", index);
        return nullptr;
    }
    if (!(pool_tags(pool)[index] & kPoolResolved) && !vm_resolvePoolEntry(accessing, pool, index))
        return nullptr;
    void* member = word_ptr(pool[index]);
    bool is_static = tag == kPoolFieldref ? (static_cast<VmField*>(member)->access & kAccStatic)
                                          : (static_cast<VmMethod*>(member)->access & kAccStatic);
    if (is_static) {
        if (tag != kPoolFieldref && tag != kPoolMethodref) {
            vm_throwInternalError("invalid static access");
            return nullptr;
        }
        ObjHandle* owner = tag == kPoolFieldref
                               ? word_ptr<ObjHandle>(static_cast<VmField*>(member)->clazz)
                               : method_class(static_cast<VmMethod*>(member));
        if (!(class_of_handle(owner)->state & kClassInitialised) && !vm_initClassIfNeeded(owner))
            return nullptr;
    }
    return member;
}

s32 vm_quickenFieldAccess(u8 opcode, u8* pc, VmField* field, const VmMethod* from) {
    if (!field_fits(field, false, opcode == 0xb5, from)) return -1;
    u32 word_offset = field->position / 4u;
    if (word_offset <= 255 && !vm_rewritingSwitch) {
        const u8 bytes[3] = {u8(opcode + (two_words(field) ? 0x1c : 0x1a)), u8(word_offset), 0};
        return rewrite(pc, opcode, bytes, 3);
    }
    const u8 wide = u8(opcode + 0x2f);
    return rewrite(pc, opcode, &wide, 1);
}

s32 vm_quickenStaticAccess(u8 opcode, u8* pc, VmField* field, const VmMethod* from) {
    if (!field_fits(field, true, opcode == 0xb3, from)) return -1;
    if (opcode == 0xb2) {
        if (u32 which = vm_stdStreamOf(field)) {
            const u8 bytes[3] = {0xe6, u8(which), 0};
            return rewrite(pc, opcode, bytes, 3);
        }
    }
    const u8 quick = u8(opcode + (two_words(field) ? 0x22 : 0x20));
    return rewrite(pc, opcode, &quick, 1);
}

s32 vm_quickenInvoke(u8 opcode, u8* pc, VmMethod* method, JavaFrame* frame) {
    bool is_static = method->access & kAccStatic;
    if (is_static != (opcode == 0xb8)) {
        raise_method_change(method, is_static);
        return -1;
    }
    auto* caller = word_ptr<VmMethod>(frame->method);
    vm_lockCode();
    if (current_opcode(pc) != opcode) {
        vm_unlockCode();
        return 1;
    }
    u8 proposed[3] = {0, pc[1], pc[2]};
    VmMethod* target = method;
    if (opcode == 0xb8) {
        proposed[0] = 0xd9;
    } else if (opcode == 0xb7) {
        target = vm_superMethod(frame, method);
        if (target == method) {
            proposed[0] = 0xd7;
        } else {
            proposed[0] = 0xd8;
            proposed[1] = u8(target->slot >> 8);
            proposed[2] = u8(target->slot);
        }
    } else if ((method->access & kAccPrivate) || !method->slot) {
        proposed[0] = 0xd7;
    } else if (method->slot > 255 || vm_rewritingSwitch) {
        proposed[0] = 0xe2;
    } else {
        proposed[0] = method_class(method) == vm_objectClass ? 0xdb : 0xd6;
        proposed[1] = u8(method->slot);
        proposed[2] = u8(method->argument_words);
    }
    u8 inlined[3];
    s32 verdict = vm_inlineSimpleMethod(proposed, caller, target, inlined);
    if (verdict == 0)
        write_instruction(pc, inlined, 3);
    else if (verdict == -1)
        write_instruction(pc, proposed, 3);
    vm_unlockCode();
    return 0;
}

u8* vm_requickenCall(JavaFrame* frame) {
    u8* pc = word_ptr<u8>(frame->last_pc);
    vm_lockCode();
    u8 opcode = current_opcode(pc);
    vm_unlockCode();
    // While a debugger is served calls stay as they are (every callee is entered and stepped).
    if (opcode >= 0xb6 && opcode <= 0xb8 && !debugger_enabled) {
        auto* m = static_cast<VmMethod*>(
            vm_resolveMemberAt(pc, opcode, word_ptr<u32>(frame->pool), 1u << kPoolMethodref));
        if (m) vm_quickenInvoke(opcode, pc, m, frame);
    }
    return pc + 3;
}

VmMethod* vm_superMethod(JavaFrame* frame, VmMethod* method) {
    ObjHandle* current = method_class(word_ptr<VmMethod>(frame->method));
    return vm_isSuperCall(current, method)
               ? word_ptr<VmMethod>(word_ptr<u32>(
                     class_of_handle(word_ptr<ObjHandle>(class_of_handle(current)->superclass))
                         ->method_table)[1 + method->slot])
               : method;
}

bool vm_isSuperCall(ObjHandle* clazz, VmMethod* method) {
    VmClass* c = class_of_handle(clazz);
    if (!(c->access & kAccSuper) || !method->slot || method->name == ptr_word(vm_names.init))
        return false;
    return c->superclass && is_superclass(method_class(method), clazz);
}

void vm_throwNoInterface(const u8*, ObjHandle* clazz, ObjHandle* iface) {
    char name[128], interface_name[128];
    vm_throwByClassName(nullptr, "java/lang/IncompatibleClassChangeError",
                        "class %s does not implement interface %s",
                        dotted(class_name(clazz), name, sizeof name),
                        dotted(class_name(iface), interface_name, sizeof interface_name));
}

void vm_quickenTableSwitch(u8* pc) {
    quicken_switch(pc, 0xaa);
}

void vm_quickenLookupSwitch(u8* pc) {
    quicken_switch(pc, 0xab);
}

void vm_quickenInterfaceCall(u8* pc, VmMethod* method) {
    if (class_is_interface(method_class(method))) {
        vm_quickenSimple(pc, 0xb9, 0xda);
        return;
    }
    // A method of java/lang/Object: an invokevirtual followed by two nops.
    const u8 bytes[5] = {0xb6, pc[1], pc[2], 0, 0};
    rewrite(pc, 0xb9, bytes, 5);
}

void vm_quickenSimple(u8* pc, u8 expected, u8 quick) {
    rewrite(pc, expected, &quick, 1);
}
