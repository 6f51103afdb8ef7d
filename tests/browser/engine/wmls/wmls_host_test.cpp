// The script machine's heap, stack, host interface and value routines, on the heap that the
// engine's start takes. Behaviour of units runs through browse wmls (wmls_units_test.py,
// wmls_compiler_test.py).
#include <string>

#include "browser/engine/wmlsvm/vm_internal.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

class WmlsHeap : public RunningEngine {
  protected:
    std::string text(const uint8_t* storage) {
        return std::string(reinterpret_cast<const char*>(VMStringText(storage)), size_t(VMStringLength(storage)));
    }
};

TEST_F(WmlsHeap, EngineStartTakesTheHeapAndStopGivesItBack) {
    ASSERT_TRUE(VMHeapReady());
    EXPECT_EQ(VMHeapLargestFree(), 4048);
    BrowserShutdown();
    EXPECT_FALSE(VMHeapReady());
    EXPECT_EQ(glue_standin_live_handles(), 0) << "the heap's block went back with the rest";
    BrowserInit(0, 0, "");
    drain();
    EXPECT_EQ(VMHeapLargestFree(), 4048);
}

TEST_F(WmlsHeap, FirstFitSplitsOnlyRemaindersOfEightOrMore) {
    WmlsVM probe{};
    probe.id = 3;
    void* p = nullptr;
    EXPECT_EQ(VMHeapAlloc(&probe, 4049, &p), kVMErrHeap);
    for (int32_t size : {4041, 4048}) {
        ASSERT_EQ(VMHeapAlloc(&probe, size, &p), kVMOk) << size;
        EXPECT_EQ(VMHeapLargestFree(), 0) << size << " takes the whole block";
        EXPECT_EQ(reinterpret_cast<AllocBlock*>(static_cast<uint8_t*>(p) - 4)->size, 4048);
        EXPECT_EQ(VMHeapFree(&probe, p), kVMOk);
    }
    ASSERT_EQ(VMHeapAlloc(&probe, 4040, &p), kVMOk);
    EXPECT_EQ(VMHeapLargestFree(), 4); // 8 left: a free block of 4
    EXPECT_EQ(VMHeapFree(&probe, p), kVMOk);
    EXPECT_EQ(VMHeapLargestFree(), 4048); // merged again
}

TEST_F(WmlsHeap, FreeingTwiceOrAnotherMachinesBlockChangesNothing) {
    WmlsVM a{}, b{};
    a.id = 1;
    b.id = 2;
    void *p = nullptr, *q = nullptr;
    ASSERT_EQ(VMHeapAlloc(&a, 10, &p), kVMOk);
    ASSERT_EQ(VMHeapAlloc(&b, 10, &q), kVMOk);
    EXPECT_EQ(VMHeapFree(&b, p), kVMErrNotOwner);
    EXPECT_EQ(VMHeapFree(&a, p), kVMOk);
    EXPECT_EQ(VMHeapFree(&a, p), kVMErrNotOwner);
    void* r = nullptr;
    ASSERT_EQ(VMHeapAlloc(&a, 12, &r), kVMOk);
    EXPECT_EQ(r, p) << "the freed block is reused first";
    EXPECT_EQ(VMHeapFree(&a, q), kVMErrNotOwner);
    VMHeapFreeAll(&a);
    VMHeapFreeAll(&b);
    EXPECT_EQ(VMHeapLargestFree(), 4048);
}

TEST_F(WmlsHeap, TenMachinesAtMost) {
    WmlsVM* vms[kVMMaxMachines];
    for (auto& vm : vms) {
        vm = VMCreate(75);
        ASSERT_NE(vm, nullptr);
    }
    EXPECT_EQ(VMCreate(75), nullptr);
    EXPECT_EQ(vms[4]->id, 4);
    VMDestroy(vms[4]);
    WmlsVM* again = VMCreate(10);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, 4) << "the lowest free slot";
    EXPECT_EQ(again->budget, 10);
    EXPECT_EQ(again->pc, kVMNone);
    vms[4] = again;
    for (auto* vm : vms) VMDestroy(vm);
    EXPECT_EQ(VMHeapLargestFree(), 4048);
}

TEST_F(WmlsHeap, StackBlocksGrowAndShrinkByFifteenElements) {
    WmlsVM* vm = VMCreate(75);
    ASSERT_NE(vm, nullptr);
    int32_t free0 = VMHeapLargestFree();
    for (int32_t i = 0; i < 14; i++) {
        StackElement e = VMMakeInteger(i);
        ASSERT_EQ(VMStackPush(vm, &e), kVMOk);
    }
    EXPECT_EQ(VMHeapLargestFree(), free0);
    StackElement e = VMMakeInteger(14);
    ASSERT_EQ(VMStackPush(vm, &e), kVMOk); // fills the block: the next element goes above
    EXPECT_EQ(VMHeapLargestFree(), free0 - 132);
    StackElement out;
    ASSERT_EQ(VMStackPop(vm, &out), kVMOk);
    EXPECT_EQ(out.value, 14u);
    EXPECT_EQ(VMHeapLargestFree(), free0) << "the emptied block is freed";
    for (int32_t i = 13; i >= 0; i--) {
        ASSERT_EQ(VMStackPop(vm, &out), kVMOk);
        EXPECT_EQ(int32_t(out.value), i);
    }
    EXPECT_EQ(VMStackPop(vm, &out), kVMErrStack);
    VMDestroy(vm);
}

TEST_F(WmlsHeap, ArgumentsAndResultsOfTheHost) {
    WmlsVM* vm = VMCreate(75);
    ASSERT_NE(vm, nullptr);
    for (int32_t i : {7, 8, 9}) {
        StackElement e = VMMakeInteger(i);
        ASSERT_EQ(VMStackPush(vm, &e), kVMOk);
    }
    StackElement args[2];
    ASSERT_EQ(VMStackGetArgs(vm, args, 2), kVMOk);
    EXPECT_EQ(args[0].value, 9u) << "the last argument first";
    EXPECT_EQ(args[1].value, 8u);
    EXPECT_EQ(args[0].type, kVMTypeInteger) << "the copy carries no mark";
    EXPECT_EQ(VMStackPushResult(vm, args, 0, 0, 13, 2), 13) << "a status leaves the stack";
    EXPECT_EQ(VMStackDepth(vm), 3);
    ASSERT_EQ(VMStackPushResult(vm, args, uint32_t(kVMTypeBoolean) << 24, 1, 0, 2), kVMOk);
    EXPECT_EQ(VMStackDepth(vm), 2);
    StackElement top;
    ASSERT_EQ(VMStackPop(vm, &top), kVMOk);
    EXPECT_EQ(top.type, kVMTypeBoolean);
    EXPECT_EQ(top.value, 1u);
    // No arguments: a placeholder is pushed and replaced.
    ASSERT_EQ(VMStackGetArgs(vm, args, 0), kVMOk);
    EXPECT_EQ(VMStackDepth(vm), 2);
    ASSERT_EQ(VMStackPushResult(vm, args, uint32_t(kVMTypeInteger) << 24, 5, 0, 0), kVMOk);
    ASSERT_EQ(VMStackPop(vm, &top), kVMOk);
    EXPECT_EQ(top.value, 5u);
    ASSERT_EQ(VMStackPop(vm, &top), kVMOk);
    EXPECT_EQ(top.value, 7u);
    EXPECT_EQ(VMStackGetArgs(vm, args, 1), kVMErrStack);
    VMDestroy(vm);
    EXPECT_EQ(VMHeapLargestFree(), 4048);
}

TEST_F(WmlsHeap, IntegerFormatting) {
    WmlsVM* vm = VMCreate(75);
    ASSERT_NE(vm, nullptr);
    const struct {
        int32_t value, width, digits;
        const char* text;
    } cases[] = {
        {-5, 4, 3, "-005"},   {42, 5, 1, "   42"},          {0, 0, 1, "0"},
        {0, 3, 0, "   "},     {INT32_MIN, 0, 1, "-2147483648"}, {INT32_MIN, 12, 0, " -2147483648"},
        {INT32_MAX, 0, 1, "2147483647"}, {-1, 0, 1, "-1"},
    };
    for (const auto& c : cases) {
        uint8_t* s = nullptr;
        ASSERT_EQ(VMFormatInteger(vm, c.value, c.width, c.digits, &s), kVMOk);
        EXPECT_EQ(text(s), c.text) << c.value << " " << c.width << " " << c.digits;
        VMHeapFree(vm, s);
    }
    uint8_t* s = nullptr;
    ASSERT_EQ(VMToString(vm, VMMakeInvalid(), &s), kVMOk);
    EXPECT_EQ(text(s), "");
    VMHeapFree(vm, s);
    VMDestroy(vm);
}

TEST_F(WmlsHeap, CallLiterals) {
    WmlsVM* vm = VMCreate(75);
    ASSERT_NE(vm, nullptr);
    const struct {
        const char* literal;
        int32_t status;
        uint8_t type;
        std::string value; // text of a string, decimal of an integer or boolean
    } cases[] = {
        {"'\\x41\\u00e9\\101'", 0, kVMTypeString, "A?A"},
        {"'\\q'", 0, kVMTypeString, "\\q"},
        {"\"it's\"", 0, kVMTypeString, "it's"},
        {"'a\\'b'", 0, kVMTypeString, "a'b"},
        {"'\\n\\t\\/'", 0, kVMTypeString, "\n\t/"},
        {"'\\0z'", 0, kVMTypeString, std::string("\0z", 2)},
        {"'\\u0041'", 0, kVMTypeString, "A"},
        {"''", 0, kVMTypeString, ""},
        {"'open", kVMErrLiteral, 0, ""},
        {"'", kVMErrLiteral, 0, ""},
        {"", kVMErrLiteral, 0, ""},
        {"12abc", 0, kVMTypeInteger, "12"},
        {" -7 ", 0, kVMTypeInteger, "-7"},
        {"-2147483648", 0, kVMTypeInteger, "-2147483648"},
        {"2147483648", 0, kVMTypeInvalid, ""},
        {"4294967297", 0, kVMTypeInvalid, ""},
        {"invalid", 0, kVMTypeInvalid, ""},
        {"true", 0, kVMTypeBoolean, "1"},
        {"false", 0, kVMTypeBoolean, "0"},
        {"maybe", kVMErrLiteral, 0, ""},
    };
    for (const auto& c : cases) {
        StackElement v = VMMakeInvalid();
        ASSERT_EQ(VMParseLiteral(vm, c.literal, &v), c.status) << c.literal;
        if (c.status != 0) continue;
        EXPECT_EQ(VMType(v), c.type) << c.literal;
        if (c.type == kVMTypeString) {
            EXPECT_EQ(text(VMStorage(vm, v)), c.value) << c.literal;
        } else if (c.type == kVMTypeInteger || c.type == kVMTypeBoolean) {
            EXPECT_EQ(std::to_string(int32_t(v.value)), c.value) << c.literal;
        }
        VMValueRelease(vm, &v);
    }
    VMDestroy(vm);
    EXPECT_EQ(VMHeapLargestFree(), 4048);
}

TEST(WmlsLiterals, IntegerAndFloatLengths) {
    struct Case {
        const char* text;
        int32_t integer, decimal; // octets taken by each recogniser
    };
    const Case cases[] = {
        {"12abc", 2, 2},     {" -7 ", 4, 4},      {"1.5", 1, 3},     {"-1.5e3x", 2, 6},
        {".5", 0, 2},        {"2.", 1, 2},        {"3e", 1, 1},      {"3e+", 1, 1},
        {"4E-2 ", 1, 5},     {"+", 0, 0},         {".", 0, 0},       {"", 0, 0},
        {" x1", 0, 0},       {"1.2.3", 1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VMIsIntegerLiteral(c.text, -1), c.integer) << c.text;
        EXPECT_EQ(VMFloatLiteralLength(c.text, -1), c.decimal) << c.text;
    }
    EXPECT_EQ(VMFloatLiteralLength("1.25", 2), 2) << "only the given length";
    EXPECT_EQ(VMFloatLiteralLength(nullptr, 3), 0);
}

TEST_F(WmlsHeap, StringComparison) {
    WmlsVM* vm = VMCreate(75);
    ASSERT_NE(vm, nullptr);
    const struct {
        const char *a, *b;
        int32_t sign;
    } cases[] = {
        {"", "", 0},      {"", "a", -1},        {"ab", "abc", -1}, {"abd", "abc", 1},
        {"z", "é", -1},   {"é", "è", 1},        {"a\xC3", "a\xC3", 0}, {"abc", "abc", 0},
    };
    for (const auto& c : cases) {
        uint8_t *a = nullptr, *b = nullptr;
        ASSERT_EQ(VMNewCString(vm, c.a, &a), kVMOk);
        ASSERT_EQ(VMNewCString(vm, c.b, &b), kVMOk);
        EXPECT_EQ(VMStringCompare(vm, a, b), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(VMStringCompare(vm, b, a), -c.sign) << c.b << " " << c.a;
        VMHeapFree(vm, a);
        VMHeapFree(vm, b);
    }
    VMDestroy(vm);
}

TEST_F(WmlsHeap, PragmasNamesAndRefusedUnits) {
    // constants "a.example" and "/p"; pragmas access domain (0) and path (1); one function f().
    const uint8_t unit[] = {1, 31, 2, 106, 4, 9, 'a', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', 4, 2, '/',
                            'p', 2, 0, 0, 1, 1, 1, 1, 0, 1, 'f', 0, 0, 1, 0x3B};
    ASSERT_EQ(sizeof unit, 33u) << "CodeSize 31 is the rest";
    const uint8_t *c = nullptr, *p = nullptr, *f = nullptr;
    uint8_t version = 9;
    uint16_t charset = 0;
    EXPECT_EQ(VMValidateUnit(nullptr, 33, &c, &p, &f, &version, &charset), kVMErrUnit);
    EXPECT_EQ(version, 9) << "nothing written on a failure";
    ASSERT_EQ(VMValidateUnit(unit, int16_t(sizeof unit), &c, &p, &f, &version, &charset), kVMOk);
    EXPECT_EQ(c, unit + 2);
    EXPECT_EQ(p, unit + 19);
    EXPECT_EQ(f, unit + 24);
    EXPECT_EQ(charset, 106);
    WmlsVM* vm = VMCreate(75);
    ASSERT_NE(vm, nullptr);
    WmlsUnit* u = nullptr;
    int32_t free0 = VMHeapLargestFree();
    // The same unit with its first constant of type 6 in an unknown character set (2026).
    uint8_t other[sizeof unit + 1];
    std::memcpy(other, unit, sizeof unit);
    other[1] = 32;
    other[3] = 0x8F;
    other[4] = 0x6A; // 2026 as a uintvar: 0x8F 0x6A
    std::memmove(other + 5, unit + 4, sizeof unit - 4);
    other[5] = 6;
    EXPECT_EQ(VMLoadUnit(vm, other, int32_t(sizeof other), &u), kVMErrUnit);
    EXPECT_EQ(VMHeapLargestFree(), free0) << "a refused unit leaves nothing behind";
    EXPECT_EQ(VMLoadUnit(vm, unit, 32768, &u), kVMErrUnit);
    EXPECT_EQ(VMLoadUnit(vm, unit, 65536 + 33, &u), kVMErrUnit) << "no wrap of the length";
    ASSERT_EQ(VMLoadUnit(vm, unit, int32_t(sizeof unit), &u), kVMOk);
    const uint8_t* s = nullptr;
    ASSERT_EQ(VMUnitGetPragma(u, 0, &s), kVMOk);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text(s), "a.example");
    ASSERT_EQ(VMUnitGetPragma(u, 1, &s), kVMOk);
    EXPECT_EQ(text(s), "/p");
    ASSERT_EQ(VMUnitGetPragma(u, 2, &s), kVMOk);
    EXPECT_EQ(s, nullptr);
    int32_t argc = -1;
    EXPECT_EQ(VMFunctionArgCount(u, "f", &argc), kVMOk);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(VMFunctionArgCount(u, "g", &argc), kVMErrFunction);
    EXPECT_EQ(VMCallByName(u, "g"), kVMErrFunction);
    EXPECT_EQ(VMCallIndex(u, 1), kVMErrFunction);
    ASSERT_EQ(VMCallByName(u, "f"), kVMOk);
    EXPECT_EQ(VMRun(u), kVMDone);
    StackElement r;
    ASSERT_EQ(VMStackPop(vm, &r), kVMOk);
    EXPECT_EQ(VMType(r), kVMTypeString);
    EXPECT_EQ(VMStackDepth(vm), 0);
    VMDestroy(vm);
    EXPECT_EQ(VMHeapLargestFree(), 4048);
}

} // namespace
