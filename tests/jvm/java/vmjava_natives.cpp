// The natives of the test programs.
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/print.h"

extern "C" u8 test_say(ObjHandle*, struct VmMethod*, u32* args, struct ExecEnv*) {
    char line[512];
    vm_stringToUtf8(word_ptr<ObjHandle>(args[0]), line, sizeof line);
    kprintf("%s\n", line);
    return true;
}
