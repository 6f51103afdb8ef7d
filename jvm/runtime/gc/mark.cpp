// Marking: roots (threads with their Java frames and native stacks, Java processes with their
// statics, global references, sticky classes, the image's own data) are marked first; then one
// walk of the handle space in address order traces every marked object. A child found below the
// walk's position is traced at once, by recursion up to a depth of 10 and then through a work
// list of 100 nodes; when no node is free the walk is repeated.
//
// Only the virtual machine's group is stopped while the collector marks; every other thread runs
// on. Those threads are read with interrupts masked, so that none of them runs (and leaves the trap
// frame or the stack words being read) while its context is read. A heap dump prints its roots;
// printing may block, so the roots found under the mask are held and printed once it is lifted.
#include <initializer_list>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"

// The image's initialised and zero-initialised data: static words of the VM, the natives and
// the boot stack may hold handles.
extern "C" char __data_start[] __attribute__((weak));
extern "C" char _end[] __attribute__((weak));

u32 gc_discovered;
u32 gc_pendingTail;

namespace {

constexpr u32 kWorkNodes = 100;
constexpr u32 kMaxDepth = 10;
// Instance words of java/lang/ref/Reference.
constexpr u32 kReferent = 0, kDiscovered = 2;

struct WorkNode {
    u32 handle;
    WorkNode* next;
};
WorkNode pool[kWorkNodes];
WorkNode* free_nodes;
WorkNode* work;
bool overflow;
// Handles below it were passed by the walk: a child marked there is traced at once.
u32 scan_position;
u32 discovered_end;

// Roots marked while interrupts are masked during a heap dump, printed once they are unmasked.
// When the list is full no further root is marked: the pass is repeated from the start after the
// list was printed, and finds only what is not marked yet.
struct HeldRoot {
    u32 handle;
    GcKind kind;
};
constexpr u32 kHeldRoots = 512;
HeldRoot held_roots[kHeldRoots];
u32 held_count;
bool holding_roots, held_full;

// An 8-byte-aligned word inside the mapped handle space (one compare for the range).
inline bool handle_address(u32 word) {
    return !(word & 7) && word - gc_handleStart < gc_handleEnd - gc_handleStart;
}

inline bool bound(u32 word) {
    return handle_address(word) && word_ptr<ObjHandle>(word)->data;
}

void gc_markObject(ObjHandle* h, u32 depth);
void marked_child(u32 word, u32 referrer, GcKind kind, u32 depth);

// Most children are marked already (an instance's class, shared objects): the mark bit is
// tested first, inline, and only a bound handle marked now goes on to be traced.
inline void child(u32 word, u32 referrer, GcKind kind, u32 depth) {
    if (!handle_address(word)) return;
    u32* marks = gc_markWord(word);
    u32 mask = gc_markMask(word);
    if ((*marks & mask) || !word_ptr<ObjHandle>(word)->data) return;
    *marks |= mask;
    marked_child(word, referrer, kind, depth);
}

__attribute__((noinline)) void marked_child(u32 word, u32 referrer, GcKind kind, u32 depth) {
    auto* c = word_ptr<ObjHandle>(word);
    if (gc_dumping) gc_dumpLine(kind, word, referrer);
    if (word >= scan_position) return; // the walk traces it when it gets there
    if (depth < kMaxDepth) {
        gc_markObject(c, depth + 1);
    } else if (free_nodes) {
        WorkNode* n = free_nodes;
        free_nodes = n->next;
        n->handle = word;
        n->next = work;
        work = n;
    } else {
        overflow = true;
    }
}

void drain() {
    while (work) {
        WorkNode* n = work;
        work = n->next;
        u32 h = n->handle;
        n->handle = 0;
        n->next = free_nodes;
        free_nodes = n;
        gc_markObject(word_ptr<ObjHandle>(h), 0);
    }
}

// Traces a marked object and then everything its tracing queued on the work list.
void gc_markFrom(ObjHandle* h) {
    gc_markObject(h, 0);
    drain();
}

bool is_reference_type(const char* signature) {
    return signature[0] == 'L' || signature[0] == '[';
}

// What a class object holds: its statics, the resolved classes and strings of its pool, its
// superclass, loader, name, signers, protection domain and interfaces.
void trace_class(ObjHandle* h, u32 depth) {
    VmClass* c = class_of_handle(h);
    u32 self = ptr_word(h);
    child(c->superclass, self, kGcHandle, depth);
    child(c->loader, self, kGcHandle, depth);
    child(c->name_string, self, kGcHandle, depth);
    child(c->signers, self, kGcHandle, depth);
    child(c->protection_domain, self, kGcHandle, depth);
    VmField* fields = class_fields(c);
    for (u32 i = 0; fields && i < c->field_count; i++) {
        VmField* f = &fields[i];
        if (!(f->access & kAccStatic) || !is_reference_type(word_ptr<const char>(f->signature)))
            continue;
        u32 area = (f->access & kAccFinal) ? c->final_statics : c->statics;
        if (area) child(word_ptr<u32>(area)[f->position], self, kGcClassStatic, depth);
    }
    u32* pool = class_pool(c);
    u8* tags = pool ? pool_tags(pool) : nullptr;
    for (u32 i = 1; tags && i < c->constant_count; i++)
        if (tags[i] == (kPoolResolved | kPoolClass) || tags[i] == (kPoolResolved | kPoolString))
            child(pool[i], self, kGcConstantPool, depth);
    auto* itable = word_ptr<VmInterfaceTable>(c->interface_table);
    for (u32 e = 0; itable && e < itable->count; e++)
        child(itable->entries[e].interface_class, self, kGcHandle, depth);
}

// A reference with a referent that is neither pending nor discovered yet goes on the discovered
// list (through its word 2) instead of having its referent traced.
bool discover(ObjHandle* h) {
    u32* words = object_data(h);
    if (!words[kReferent] || words[kDiscovered] || ptr_word(h) == gc_pendingTail) return false;
    words[kDiscovered] = gc_discovered;
    gc_discovered = ptr_word(h);
    return true;
}

// Marks what the object refers to: an instance's class and reference fields, an object array's
// elements and element class, a class object's own handles; a reference is discovered instead
// of having its referent traced.
void gc_markObject(ObjHandle* h, u32 depth) {
    u32 info = h->method_table;
    u32 self = ptr_word(h);
    if (info & 0x1F) {
        if ((info & 0x1F) != kTypeObject) return;
        u32 n = info >> 5;
        u32* elements = object_data(h);
        for (u32 i = 0; i <= n; i++) // the word after the last element is the element class
            child(elements[i], self, kGcHandle, depth);
        return;
    }
    if (!info) return; // a class block made before java/lang/Class: nothing traced yet
    u32 clazz = word_ptr<u32>(info)[0];
    child(clazz, self, kGcHandle, depth);
    if (!clazz) return;
    if (word_ptr<ObjHandle>(clazz) == vm_classClass) {
        trace_class(h, depth);
        return;
    }
    VmClass* c = class_of_handle(word_ptr<ObjHandle>(clazz));
    bool discovered = (c->state & kClassReference) && discover(h);
    const u16* map = word_ptr<const u16>(c->reference_map);
    u32* words = object_data(h);
    for (; map && *map; map++) {
        u32 index = (*map - 1u) / 4;
        if (discovered && (index == kReferent || index == kDiscovered)) continue;
        child(words[index], self, kGcHandle, depth);
    }
}

// --- roots of threads and processes ----------------------------------------------------------

// A process's copies of a class's statics: the objects they hold. The class itself stays only if
// reachable; its copies are dropped with it.
void mark_statics_node(JProcStaticsNode* node, void*) {
    if (!bound(node->clazz)) return;
    VmClass* c = class_of_handle(word_ptr<ObjHandle>(node->clazz));
    VmField* fields = class_fields(c);
    for (u32 i = 0; fields && i < c->field_count; i++) {
        VmField* f = &fields[i];
        if ((f->access & (kAccStatic | kAccFinal)) == kAccStatic &&
            is_reference_type(word_ptr<const char>(f->signature)))
            gc_markRoot(node->statics[f->position], kGcJProcClassRef);
    }
}

bool in_area(u32 address, u32 base) {
    return address >= base - 8 && address < base - 8 + kJavaStackArea;
}

// The innermost frame when it runs bytecode and lies in the environment's Java stack, else null.
JavaFrame* innermost_bytecode_frame(const ExecEnv* env) {
    if (!env->stack_base || !env->current_frame) return nullptr;
    auto* f = word_ptr<JavaFrame>(env->current_frame);
    if (!in_area(ptr_word(f), env->stack_base)) return nullptr;
    auto* method = word_ptr<VmMethod>(f->method);
    return method && !(method->access & kAccNative) ? f : nullptr;
}

// The frames of a Java stack, innermost first: each frame's operand stack up to the next inner
// frame's lowest word (the innermost one's up to its stored top, or up to innermost_top when
// that lies above it), and the locals of frames that run bytecode.
void gc_markFrames(const ExecEnv* env, u32 innermost_top) {
    if (!env->stack_base || !env->current_frame) return;
    u32 base = env->stack_base;
    auto* f = word_ptr<JavaFrame>(env->current_frame);
    u32 upper = f->top > innermost_top ? f->top : innermost_top;
    while (f && in_area(ptr_word(f), base) && in_area(upper, base)) {
        auto* method = word_ptr<VmMethod>(f->method);
        bool bytecode = method && !(method->access & kAccNative);
        u32* operands = frame_stack_base(f);
        if (ptr_word(operands) <= upper)
            gc_markRange(operands, word_ptr<u32>(upper), bytecode ? kGcJavaFrame : kGcNativeFrame);
        u32 lower = ptr_word(f);
        if (bytecode && in_area(f->locals, base) && f->locals <= lower) {
            gc_markRange(word_ptr<u32>(f->locals), f, kGcLocalVar);
            lower = f->locals;
        }
        if (method) gc_markRoot(method->clazz, kGcJavaFrame);
        gc_markRoot(f->monitor, kGcJavaFrame);
        upper = lower;
        f = word_ptr<JavaFrame>(f->previous);
    }
}

void mark_env(const ExecEnv* env, u32 innermost_top) {
    gc_markRoot(env->thread, kGcThread);
    gc_markRoot(env->exception, kGcThread);
    gc_markRoot(env->async_exception, kGcThread);
    gc_markRoot(env->deferred_stop, kGcThread);
    gc_markRoot(env->resolving_class, kGcThread);
    gc_markFrames(env, innermost_top);
}

// The running thread's stack from here up, with the callee-saved registers stored on it.
__attribute__((noinline)) void mark_own_stack(uptr top) {
    ArmJmpBuf registers;
    arm_jmp_save(&registers);
    gc_markRange(&registers, word_ptr<void>(u32(top)), kGcNativeFrame);
}

const ArmContext* suspended_context(KernelThread* t) {
    return reinterpret_cast<const ArmContext*>(&t->jmpbuf[JB_SP]);
}

// Every register word a suspended thread keeps: those of its switch and of every trap frame it
// was switched in.
template <typename Visit> void visit_saved_registers(KernelThread* t, Visit visit) {
    const ArmContext* context = suspended_context(t);
    u32 regs[16];
    if (arm_context_regs(context, regs))
        for (u32 n : {7u, 10u, 11u, 12u})
            visit(regs[n]);
    for (const ArmTrapFrame* frame = arm_context_trap_frame(context); frame;
         frame = arm_frame_outer(frame)) {
        u32 words[ARM_FRAME_WORDS];
        u32 count = arm_frame_words(frame, words, ARM_FRAME_WORDS);
        for (u32 n = 0; n < count; n++)
            visit(words[n]);
    }
}

// The interpreter keeps the operand-stack top in a register and stores it in the frame only
// before it calls out, so a thread preempted in the middle of a method may hold words above its
// innermost frame's stored top (a new object's handle before its constructor is called). The
// highest saved register word that points into that frame's operand stack is taken as its top;
// 0 when no bytecode frame is innermost. A thread switched away at a call-out holds no such word
// above its stored top, which stays its top.
u32 interrupted_operand_top(KernelThread* t, const ExecEnv* env) {
    JavaFrame* f = innermost_bytecode_frame(env);
    if (!f) return 0;
    u32 base = ptr_word(frame_stack_base(f));
    u32 limit = base + 4 * word_ptr<VmMethod>(f->method)->max_stack;
    u32 top = 0;
    visit_saved_registers(t, [&](u32 word) {
        if (!(word & 3) && word >= base && word <= limit && word > top) top = word;
    });
    return top;
}

// A suspended thread: the registers of every trap frame it was switched in, and its stack from
// the lowest stack pointer of the code it runs. Its switch keeps the callee-saved registers on
// the stack below the stack pointer it resumes with, registers of the processor's that no ARM
// number names among them: the scan starts at the saved stack pointer itself.
void mark_suspended_stack(KernelThread* t, uptr top) {
    uptr lowest = top;
    u32 switch_sp = suspended_context(t)->sp;
    if (switch_sp >= t->stack_base && switch_sp < top) lowest = switch_sp;
    visit_saved_registers(t, [](u32 word) { gc_markRoot(word, kGcNativeFrame); });
    for (const ArmTrapFrame* frame = arm_context_trap_frame(suspended_context(t)); frame;
         frame = arm_frame_outer(frame)) {
        u32 sp = arm_frame_reg(frame, 13);
        if (sp >= t->stack_base && sp < top && sp < lowest) lowest = sp;
    }
    gc_markRange(word_ptr<void>(u32(lowest)), word_ptr<void>(u32(top)), kGcNativeFrame);
}

void mark_thread(KernelThread* t) {
    bool running = t == thr_current();
    u32 env = running ? vm_current_env : t->vm_env;
    if (env) {
        auto* e = word_ptr<ExecEnv>(env);
        mark_env(e, running ? 0 : interrupted_operand_top(t, e));
    }
    uptr top = thr_stack_top(t);
    if (!top) return; // a stack outside the thread segments lies in the image's data
    if (running)
        mark_own_stack(top);
    else
        mark_suspended_stack(t, top);
}

// The groups of the tree below g, with their threads. A stopped group's subtree (the virtual
// machine's, process groups) is left out when skip_stopped is set.
void gc_markThreadGroup(ThreadGroup* g, bool process, bool skip_stopped) {
    u32 saved = group_record_open(g);
    if (process) {
        u32* words = jproc_words(g);
        if (gc_dumping && bound(words[kGroupJProc])) gc_dumpProcess(words[kGroupJProc], 0);
        gc_markRoot(words[kGroupJProc], kGcJProc);
        vm_forEachProcessStatics(word_ptr<JProcStatics>(words[kGroupStatics]), mark_statics_node,
                                 nullptr);
    }
    for (u32 t = g->first_thread; t; t = word_ptr<KernelThread>(t)->group_link)
        if (t != thr_current_word) mark_thread(word_ptr<KernelThread>(t));
    u32 first_child = g->first_child;
    group_record_close(saved);
    for (u32 c = first_child; c;) {
        auto* child_group = word_ptr<ThreadGroup>(c);
        if (!skip_stopped || child_group != vm_group)
            gc_markThreadGroup(child_group, process || child_group == vm_group, skip_stopped);
        u32 s = group_record_open(child_group);
        c = child_group->next_sibling;
        group_record_close(s);
    }
}

} // namespace

bool gc_isReference(const ObjHandle* h) {
    u32 info = h->method_table;
    if ((info & 0x1F) || !info) return false;
    auto* clazz = word_ptr<ObjHandle>(word_ptr<u32>(info)[0]);
    return clazz && clazz != vm_classClass && (class_of_handle(clazz)->state & kClassReference);
}

void gc_beginMarking(bool) {
    free_nodes = nullptr;
    for (WorkNode& n : pool) {
        n.handle = 0;
        n.next = free_nodes;
        free_nodes = &n;
    }
    work = nullptr;
    overflow = false;
    scan_position = 0;
    discovered_end = gc_references.sentinel ? ptr_word(gc_references.sentinel) : 1;
    gc_discovered = discovered_end;
    gc_pendingTail = 0;
}

void gc_markRoot(u32 word, GcKind kind) {
    if (!bound(word)) return;
    auto* h = word_ptr<ObjHandle>(word);
    if (holding_roots) {
        if (gc_isMarked(h)) return;
        if (held_count == kHeldRoots) {
            held_full = true;
            return;
        }
        gc_setMark(h);
        held_roots[held_count++] = {word, kind};
        return;
    }
    if (gc_setMark(h)) return;
    if (gc_dumping) gc_dumpLine(kind, word, 0);
    if (word < scan_position) {
        // A root found after the walk: traced now.
        gc_markFrom(h);
    }
}

void gc_markRange(const void* from, const void* to, GcKind kind) {
    uptr a = (reinterpret_cast<uptr>(from) + 3) & ~uptr(3);
    uptr end = reinterpret_cast<uptr>(to);
    // Most words of a stack or of the image's data are no handle address: a block of words is
    // tested at once (a loop without calls, which the compiler vectorises), and only a block
    // that holds one is looked at word by word.
    constexpr u32 kBlock = 16;
    const u32 start = gc_handleStart, span = gc_handleEnd - gc_handleStart;
    for (; a + 4 * kBlock <= end; a += 4 * kBlock) {
        const u32* words = reinterpret_cast<const u32*>(a);
        u32 any = 0;
        for (u32 i = 0; i < kBlock; i++)
            any |= u32(words[i] - start < span) & u32((words[i] & 7) == 0);
        if (!any) continue;
        for (u32 i = 0; i < kBlock; i++)
            if (handle_address(words[i])) gc_markRoot(words[i], kind);
    }
    for (; a + 4 <= end; a += 4) {
        u32 word = *reinterpret_cast<const u32*>(a);
        if (handle_address(word)) gc_markRoot(word, kind);
    }
}

void gc_markChild(u32 word, u32 referrer, GcKind kind) {
    child(word, referrer, kind, 0);
    drain();
}

void gc_markReachable() {
    do {
        overflow = false;
        for (u32 stretch = gc_handleStart; stretch < gc_handleEnd; stretch += 256) {
            u32 marks = *gc_markWord(stretch);
            if (!marks) {
                scan_position = stretch + 256;
                continue;
            }
            for (u32 i = 0; i < 32; i++) {
                u32 h = stretch + i * kHandleSize;
                scan_position = h + kHandleSize;
                if (!(marks & (1u << i))) continue;
                auto* object = word_ptr<ObjHandle>(h);
                if (!object->data) continue;
                gc_markFrom(object);
                marks = *gc_markWord(stretch); // children of this stretch marked meanwhile
            }
        }
        scan_position = gc_handleEnd;
    } while (overflow);
}

void gc_completeMarking() {
    if (overflow) gc_markReachable();
}

void gc_markThreadGroups() {
    // The stopped threads first, as they are.
    if (vm_group) gc_markThreadGroup(vm_group, true, false);
    // Every other group, in one pass with interrupts masked; a dump repeats the pass while its
    // list of held roots ran full.
    if (vm_group != &group_init_record) {
        do {
            held_count = 0;
            held_full = false;
            holding_roots = gc_dumping;
            u32 psr = arm_irq_save();
            gc_markThreadGroup(&group_init_record, false, true);
            arm_irq_restore(psr);
            holding_roots = false;
            for (u32 i = 0; i < held_count; i++) {
                gc_dumpLine(held_roots[i].kind, held_roots[i].handle, 0);
                held_roots[i].handle = 0; // the image's data is a root of the next collection
            }
        } while (held_full);
    }
    // The running thread last (also when it is in no group's list, as the exit context).
    if (thr_current()) mark_thread(thr_current());
    if (NativeFrame* globals = jni_globalRefFrame())
        gc_markRange(globals + 1, word_ptr<u32>(globals->frame.top), kGcHandle);
    if (__data_start && _end) gc_markRange(__data_start, _end, kGcHandle);
}
