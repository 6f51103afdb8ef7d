#include "native/native_args.h"

#include "jvm/runtime/exceptions.h"

namespace {

// Words of the method's result: the code after the end code (11) of its terse signature; 10 is
// void, 2 long and 3 double.
u32 result_words(const VmMethod* method) {
    const u8* terse = word_ptr<const u8>(method->terse_signature);
    if (!terse) return 1;
    while (*terse != 11)
        terse++;
    return terse[1] == 10 ? 0 : (terse[1] == 2 || terse[1] == 3) ? 2 : 1;
}

} // namespace

void native_checkResult(const VmMethod* method, const u32* args, const u32* end) {
    if (method && end != args + result_words(method))
        vm_throwInternalError("native result of the wrong size");
}
