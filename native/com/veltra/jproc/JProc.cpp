// The natives of com.veltra.jproc.JProc (stack convention): stopping a whole process.
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("com/veltra/jproc/JProc", "stop0", "()I", jproc_stop0) {
    return native_return(p, u32(vm_stopProcess(native_object(p[0]))));
}
