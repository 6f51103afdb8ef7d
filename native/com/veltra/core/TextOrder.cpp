// com.veltra.core.TextOrder's comparison (stack convention, instance method; the receiver is not
// read): a case-blind order of two strings in which the characters up to U+00FF, once lowered,
// sort after every other character below U+FF00.
#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/chartables.h"
#include "native/stub_preamble.h"

namespace {

s32 folded(u16 c) {
    u16 lower = char_toLowerCase(c);
    return lower < 0x100 ? lower | 0xFF00 : lower;
}

} // namespace

NATIVE_METHOD("com/veltra/core/TextOrder", "compare", "(Ljava/lang/String;Ljava/lang/String;)I",
              textorder_compare) {
    ObjHandle* s1 = native_object(p[1]);
    ObjHandle* s2 = native_object(p[2]);
    if (s1 == s2) return native_return(p, 0);
    if (!s1 || !s2) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, u32(-1));
    }
    u32 n1, n2;
    const u16* c1 = vm_stringChars(s1, &n1);
    const u16* c2 = vm_stringChars(s2, &n2);
    for (u32 i = 0; i < n1 && i < n2; i++) {
        s32 a = folded(c1[i]), b = folded(c2[i]);
        if (a != b) return native_return(p, u32(a - b));
    }
    return native_return(p, u32(s32(n1) - s32(n2)));
}
