#include "jvm/runtime/natives/nativetable.h"

#include "jvm/runtime/util/utf8.h"

// Defined by the generated table; weak so that an image without natives still links.
extern "C" const u32 nativemethods_start[] __attribute__((weak));
extern "C" const u32 nativemethods_functions[] __attribute__((weak));

namespace {

int compare_keys(const void* key, const void* element) {
    u32 a = *static_cast<const u32*>(key), b = *static_cast<const u32*>(element);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

u32 vm_nativeCount() {
    if (!nativemethods_start || !nativemethods_functions) return 0;
    return u32(nativemethods_functions - nativemethods_start);
}

void* vm_lookupNative(const u8* digest, u32* jni_flag) {
    u32 key =
        u32(digest[0]) | (u32(digest[1]) << 8) | (u32(digest[2]) << 16) | (u32(digest[3]) << 24);
    const void* hit = vm_bsearch(&key, nativemethods_start, vm_nativeCount(), 4, compare_keys);
    if (!hit) return nullptr;
    u32 index = u32(static_cast<const u32*>(hit) - nativemethods_start);
    u32 word = nativemethods_functions[index];
    *jni_flag = (word & 1) ? kNativeIsJni : 0;
    return word_ptr(word & ~1u);
}
