// Until the execution environment's own start-up routine exists: the interpreter needs no
// preparation beyond the global reference frame (its lock words start free).
#include "jvm/runtime/javai.h"

bool InitializeInterpreter() {
    return vm_initGlobalRefFrame();
}
