// Tags of JDWP values and the decoding of tagged values from command data: what a debugger
// sends, read without the virtual machine.
#include "jvm/jdwp/jdwp_util.h"

bool jdwp_isObjectTag(u8 tag) {
    return tag == 'L' || tag == 's' || tag == 't' || tag == 'g' || tag == 'l' || tag == 'c' ||
           tag == '[';
}

bool jdwp_readTaggedValue(const u8* data, u32 length, u32* position, u8* tag, u64* value) {
    u32 at = *position;
    if (at >= length) return false;
    u8 t = data[at];
    u32 n;
    switch (t) {
    case 'B':
    case 'Z':
        n = 1;
        break;
    case 'C':
    case 'S':
        n = 2;
        break;
    case 'F':
    case 'I':
        n = 4;
        break;
    case 'D':
    case 'J':
        n = 8;
        break;
    default:
        n = jdwp_isObjectTag(t) ? 4 : 0;
    }
    if (length - at - 1 < n) return false;
    u64 v = 0;
    for (u32 i = 0; i < n; i++)
        v = v << 8 | data[at + 1 + i];
    if (t == 'Z') v = v != 0;
    *tag = t;
    *value = v;
    *position = at + 1 + n;
    return true;
}
