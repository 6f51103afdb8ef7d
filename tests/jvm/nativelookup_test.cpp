// The native table as an image carries it: built from a record file by the build, searched by
// key at run time.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "jvm/runtime/natives/nativetable.h"

extern "C" void test_object_hashCode() {}
extern "C" void test_object_getClass() {}
extern "C" void test_system_time() {}
extern "C" void test_other() {}

namespace {

void digest_of(const std::string& text, u8 digest[16]) {
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
}

TEST(NativeLookup, FindsEveryNativeOfTheTable) {
    EXPECT_EQ(vm_nativeCount(), 4u);
    struct Case {
        const char* text;
        void (*function)();
        u32 flag;
    } cases[] = {
        {"java/lang/ObjecthashCode()I", test_object_hashCode, 0},
        {"java/lang/ObjectgetClass()Ljava/lang/Class;", test_object_getClass, 0},
        {"java/lang/SystemcurrentTimeMillis()J", test_system_time, kNativeIsJni},
        {"a/Bm()V", test_other, 0},
    };
    for (const Case& c : cases) {
        u8 digest[16];
        digest_of(c.text, digest);
        u32 flag = 77;
        EXPECT_EQ(vm_lookupNative(digest, &flag), reinterpret_cast<void*>(c.function)) << c.text;
        EXPECT_EQ(flag, c.flag) << c.text;
    }
    u8 digest[16];
    digest_of("java/lang/ObjecthashCode()J", digest);
    u32 flag = 77;
    EXPECT_EQ(vm_lookupNative(digest, &flag), nullptr);
    EXPECT_EQ(flag, 77u); // a miss leaves the flag alone
}

} // namespace
