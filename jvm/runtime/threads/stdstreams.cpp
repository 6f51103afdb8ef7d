// The standard streams of Java processes: getstatic of java/lang/System's in, out or err becomes
// q_getstatic_stdstream, which reads the running process's own stream from its JProc object. A
// process whose object has no stream of that kind (the system process, which makes its object
// before System exists) reads the shared System field.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/group.h"

namespace {

// The System fields behind streams 1 to 3, noted when a getstatic of one is quickened.
const VmField* std_fields[4];

} // namespace

u32 vm_stdStreamOf(const VmField* field) {
    ObjHandle* system = vm_wellKnownClass("java/lang/System");
    if (!system || word_ptr<ObjHandle>(field->clazz) != system) return 0;
    static const char* const kNames[] = {"in", "out", "err"};
    const char* name = word_ptr<const char>(field->name);
    for (u32 which = 1; which <= 3; which++)
        if (!strcmp(name, kNames[which - 1])) {
            std_fields[which] = field;
            return which;
        }
    return 0;
}

u32 vm_processStream(u32 which) {
    if (which < 1 || which > 3) return 0;
    ThreadGroup* group = group_current();
    auto* process = group ? word_ptr<ObjHandle>(jproc_words(group)[kGroupJProc]) : nullptr;
    // Only a JProc has the words (the process word of a Thread is typed Object).
    static ObjHandle* jproc_class; // a boot class: it stays
    if (!jproc_class) jproc_class = vm_wellKnownClass("com/veltra/jproc/JProc");
    u32 stream = 0;
    if (process && jproc_class && !handle_is_array(process) &&
        vm_isAssignable(instance_class(process), jproc_class))
        stream = object_data(process)[kJProcWordIn + which - 1];
    if (!stream && std_fields[which]) vm_getStatic32(std_fields[which], &stream);
    return stream;
}
