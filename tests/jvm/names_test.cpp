// Interned names, on the simulated handset (the table uses lock words and the kernel heap).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "jvm/runtime/objhandle.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/util/string_verb.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

const char* intern(const char* s) {
    return util_internUtf8(s, u32(strlen(s)));
}

TEST(Names, InternCountsAndReleaseRemoves) {
    RunResult r = run_kernel([] {
        boot_memory();
        KCHECK(util_initNames());
        char bytes[] = "java/lang/Thread";
        const char* a = intern(bytes);
        const char* b = intern("java/lang/Thread");
        KCHECK(a && a == b && a != bytes);
        KCHECK(util_nameUses(a) == 2);
        KCHECK(util_internUtf8(a, u32(strlen(a))) == a); // by its own address
        KCHECK(util_nameUses(a) == 3);
        // the length counts: a prefix is another name
        const char* prefix = util_internUtf8("java/lang/Thread", 9);
        KCHECK(prefix != a && strcmp(prefix, "java/lang") == 0);
        // also when the prefix is asked for through the interned name's own address
        KCHECK(util_internUtf8(a, 9) == prefix);
        util_releaseUtf8(prefix);
        util_releaseUtf8(a);
        util_releaseUtf8(a);
        KCHECK(util_lookupUtf8("java/lang/Thread") == a);
        util_releaseUtf8(a);
        KCHECK(util_lookupUtf8("java/lang/Thread") == nullptr);
        KCHECK(util_lookupUtf8("never/Interned") == nullptr);
        KCHECK(util_internUtf8("x", 0) == vm_emptyName);
        util_releaseUtf8(vm_emptyName);
        const char* pair[2];
        util_lookupNameAndType("<init>", "()V", pair);
        KCHECK(pair[0] == vm_names.init && pair[1] == vm_names.void_signature);
        KCHECK(vm_names.api_attribute == util_lookupUtf8("com.veltra.api"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Names, CountDoesNotWrapAtSixteenBits) {
    RunResult r = run_kernel([] {
        boot_memory();
        KCHECK(util_initNames());
        const char* n = nullptr;
        for (u32 i = 0; i < 65537; i++)
            n = intern("busy");
        KCHECK(util_nameUses(n) == 65537);
        for (u32 i = 0; i < 65536; i++)
            util_releaseUtf8(n);
        KCHECK(util_lookupUtf8("busy") == n); // still in use once
        util_releaseUtf8(n);
        KCHECK(util_lookupUtf8("busy") == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Names, TableGrowsAndKeepsEveryName) {
    RunResult r = run_kernel([] {
        boot_memory();
        KCHECK(util_initNames());
        static const char* made[70000];
        char text[16];
        for (u32 i = 0; i < 70000; i++) {
            snprintf(text, sizeof text, "n%u", i);
            made[i] = intern(text);
            KCHECK(made[i]);
        }
        for (u32 i = 0; i < 70000; i += 7) {
            snprintf(text, sizeof text, "n%u", i);
            KCHECK(util_lookupUtf8(text) == made[i]);
        }
        KCHECK(util_lookupUtf8("<clinit>") == vm_names.clinit);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Names, ReleasingAStrangerStopsTheSystem) {
    RunResult r = run_kernel([] {
        boot_memory();
        KCHECK(util_initNames());
        intern("known");
        static char copy[] = "known";
        util_releaseUtf8(copy); // same bytes, not the interned address
        return 0;
    });
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("try to release a nonexistant UTF8 string"), std::string::npos)
        << r.output;
}

int format_with(FmtState* state, ...) {
    va_list ap;
    va_start(ap, state);
    int n = vm_printStringVerb(&ap, state, 0, nullptr);
    va_end(ap);
    return n;
}

TEST(StringVerb, PrintsCharsCutToEightBits) {
    RunResult r = run_kernel([] {
        boot_memory();
        static u16 chars[] = {'x', 'H', 0x1069, 'i', '!', 'y'};
        static ObjHandle array = {0, (6u << 5) | 5};
        static u32 words[3] = {0, 1, 4}; // value, offset, count
        static ObjHandle string = {0, 0x100};
        array.data = ptr_word(chars);
        words[0] = ptr_word(&array);
        string.data = ptr_word(words);
        struct Case {
            const ObjHandle* handle;
            u32 flags;
            const char* text;
        } cases[] = {{&string, 0, "Hii!"}, {&string, 0x4, "\"Hii!\""}, {nullptr, 0, "<null>"}};
        for (const Case& c : cases) {
            char out[32] = {};
            FmtState state = {out, out + sizeof out - 2, -1000, -1000, c.flags, 'S'};
            KCHECK(format_with(&state, c.handle) == 0);
            KCHECK(strcmp(out, c.text) == 0);
        }
        // a count beyond the array stops at its end; a small output stops at its end
        words[2] = 99;
        char out[8] = {};
        FmtState state = {out, out + 6, -1000, -1000, 0, 'S'};
        format_with(&state, &string);
        KCHECK(strcmp(out, "Hii!y") == 0);
        char tiny[4] = {};
        FmtState small = {tiny, tiny + 2, -1000, -1000, 0, 'S'};
        format_with(&small, &string);
        KCHECK(strcmp(tiny, "Hi") == 0);  // nothing at or past the end
        KCHECK(vm_installStringVerb() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
