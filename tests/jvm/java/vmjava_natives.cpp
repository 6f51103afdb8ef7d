// The natives of the test programs.
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/print/print.h"

extern "C" u8 test_say(ObjHandle*, struct VmMethod*, u32* args, struct ExecEnv*) {
    char line[512];
    vm_stringToUtf8(word_ptr<ObjHandle>(args[0]), line, sizeof line);
    kprintf("%s\n", line);
    return true;
}

#include <cstring>

#include "jvm/runtime/jthread.h"
#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/tick/tick.h"

extern "C" {

u8 test_kernel_priority(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    auto* t = word_ptr<KernelThread>(thread_env(word_ptr<ObjHandle>(args[0]))->kernel_thread);
    args[0] = t ? u32(t->priority) : u32(-1);
    return true;
}

u8 test_millis(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    u64 ms = ticks_now() / 6500;
    args[0] = u32(ms);
    args[1] = u32(ms >> 32);
    return true;
}

u8 test_process_groups(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    u32 n = 0;
    u32 saved = group_record_open(vm_group);
    for (u32 g = vm_group->first_child; g; g = word_ptr<ThreadGroup>(g)->next_sibling)
        n++;
    group_record_close(saved);
    args[0] = n;
    return true;
}

// Memory the memory manager believes taken while new processes are refused.
constexpr u32 kRefusingBytes = 0x40000000;

u8 test_refuse_processes(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    static bool refusing;
    if (bool(args[0]) != refusing) {
        refusing = args[0];
        if (refusing)
            vm_stats.kalloc_bytes += kRefusingBytes;
        else
            vm_stats.kalloc_bytes -= kRefusingBytes;
    }
    return true;
}

u8 test_group_name(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    const char* name = word_ptr<const char>(group_current()->name);
    args[0] = ptr_word(vm_newStringFromUtf8(name ? name : "(none)"));
    return true;
}

u8 test_first_code(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    VmClass* c = class_of_handle(word_ptr<ObjHandle>(args[0]));
    char name[64];
    vm_stringToUtf8(word_ptr<ObjHandle>(args[1]), name, sizeof name);
    char text[16] = "none";
    for (u32 i = 0; i < c->method_count; i++) {
        const VmMethod& m = class_methods(c)[i];
        if (strcmp(word_ptr<const char>(m.name), name) || m.code_length < 3) continue;
        const u8* code = word_ptr<const u8>(m.code);
        static const char kHex[] = "0123456789abcdef";
        for (u32 b = 0; b < 3; b++) {
            text[3 * b] = kHex[code[b] >> 4];
            text[3 * b + 1] = kHex[code[b] & 15];
            text[3 * b + 2] = b < 2 ? ' ' : 0;
        }
    }
    args[0] = ptr_word(vm_newStringFromUtf8(text));
    return true;
}

} // extern "C"
