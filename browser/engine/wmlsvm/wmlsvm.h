// The WMLScript machine: compiled units (validated once, then trusted), machines with their
// operand stacks in one private 4096-byte heap shared by all machines, the sliced interpreter,
// value conversions and operators, and the standard libraries. Everything runs on the engine's
// thread; functions answer signed status codes (kVM* below).
//
// Every structure lives in the heap and refers to others by 32-bit offsets from the heap's
// start; a string value refers to its storage (a uintvar length and that many UTF-8 octets) by
// an offset into the heap, or, for constant storage, into the unit's bytecode.
#pragma once

#include <cstdint>

// Statuses.
constexpr int32_t kVMOk = 0;
constexpr int32_t kVMDone = 1;
constexpr int32_t kVMCallUrl = 23;
constexpr int32_t kVMYield = 99;
constexpr int32_t kVMAbort = 200;
constexpr int32_t kVMExit = 201;
constexpr int32_t kVMErrStack = -2;
constexpr int32_t kVMErrLibrary = -5;
constexpr int32_t kVMErrFunction = -6;
constexpr int32_t kVMErrLiteral = -7;
constexpr int32_t kVMErrFormat = -8;
constexpr int32_t kVMErrUnformattable = -9;
constexpr int32_t kVMErrUnit = -10;
constexpr int32_t kVMErrNotOwner = -11;
constexpr int32_t kVMErrFrame = -12;
constexpr int32_t kVMErrHeap = -13;
constexpr int32_t kVMErrPragma = -14;
constexpr int32_t kVMErrNoMachine = -15;

// Value types (what TYPEOF pushes).
constexpr uint8_t kVMTypeInteger = 0;
constexpr uint8_t kVMTypeFloat = 1;
constexpr uint8_t kVMTypeString = 2;
constexpr uint8_t kVMTypeBoolean = 3;
constexpr uint8_t kVMTypeInvalid = 4;
constexpr uint8_t kVMTypeFrame = 5;
constexpr uint8_t kVMArgMark = 0x80;     // in the type byte
constexpr uint8_t kVMConstStorage = 1;   // flags: storage never freed
constexpr uint8_t kVMHeapConst = 2;      // flags with kVMConstStorage: the storage is in the heap
constexpr uint32_t kVMStaticEmpty = 0xFFFFFFFFu; // value of the static empty string

constexpr int32_t kVMHeapSize = 4096;
constexpr int32_t kVMMaxMachines = 10;
constexpr int32_t kVMStackBlockElements = 15;

struct StackElement {
    uint16_t reserved; // a frame word of the saved locals keeps the caller's operand base here
    uint8_t flags;
    uint8_t type;
    uint32_t value;
};
static_assert(sizeof(StackElement) == 8);

struct WmlsVM;
struct WmlsUnit;

inline uint8_t VMType(const StackElement& e) {
    return uint8_t(e.type & 0x7F);
}

// --- validator ---------------------------------------------------------------------------
// 0 when the unit is valid (outputs written), -10 otherwise (nothing written).
int32_t VMValidateUnit(const uint8_t* code, int16_t length, const uint8_t** constants,
                       const uint8_t** pragmas, const uint8_t** functions, uint8_t* version,
                       uint16_t* charset);
// 0 when walking instruction lengths from code reaches offset exactly; -10 when a step passes
// it or meets an undefined opcode. limit bounds the walk (the function's size).
int32_t VMCodeBoundary(const uint8_t* code, uint32_t offset, uint32_t limit);
// The length of the instruction with this opcode, 0 for 0x78-0x7F.
int32_t VMInstructionLength(uint8_t op);

// --- heap --------------------------------------------------------------------------------
void VMHeapInit();     // at engine start: takes the heap from engine memory
void VMHeapShutdown(); // at engine stop
bool VMHeapReady();
uint8_t* VMHeapBase();
int32_t VMHeapAlloc(WmlsVM* vm, int32_t size, void** out);
int32_t VMHeapAllocZeroed(WmlsVM* vm, int32_t size, void** out);
int32_t VMHeapFree(WmlsVM* vm, void* payload);
void VMHeapFreeAll(WmlsVM* vm);
// The largest free block after merging neighbours (4048 on a heap without machines).
int32_t VMHeapLargestFree();

// --- machines ----------------------------------------------------------------------------
WmlsVM* VMCreate(uint16_t budget);
void VMDestroy(WmlsVM* vm);
int32_t VMLoadUnit(WmlsVM* vm, const uint8_t* code, int32_t length, WmlsUnit** out);
int32_t VMUnitGetPragma(WmlsUnit* unit, int32_t kind, const uint8_t** out);
// The storage of a string constant of the unit (a uintvar length and UTF-8 octets).
int32_t VMUnitConstantString(WmlsUnit* unit, int32_t index, const uint8_t** out);
int32_t VMGetCharacterSet(WmlsVM* vm, uint16_t* out);
int32_t VMFunctionArgCount(WmlsUnit* unit, const char* name, int32_t* out);
int32_t VMCallByName(WmlsUnit* unit, const char* name);
int32_t VMCallIndex(WmlsUnit* unit, int32_t index);
int32_t VMRun(WmlsUnit* unit);
WmlsVM* VMUnitMachine(WmlsUnit* unit);
void VMRequestYield(WmlsVM* vm);
// Counted instructions of the last slice run by VMRun.
int32_t VMSliceCount(WmlsVM* vm);

// --- stack -------------------------------------------------------------------------------
int32_t VMStackPush(WmlsVM* vm, const StackElement* value);
int32_t VMStackPop(WmlsVM* vm, StackElement* out);
int32_t VMStackGetArgs(WmlsVM* vm, StackElement* array, int32_t n);
int32_t VMStackPushResult(WmlsVM* vm, StackElement* array, uint32_t typeWord, uint32_t value,
                          int32_t status, int32_t n);
int32_t VMStackDepth(WmlsVM* vm);
int32_t VMValueRelease(WmlsVM* vm, StackElement* value);
int32_t VMValueCopy(WmlsVM* vm, const StackElement* value, StackElement* out);

// --- strings -----------------------------------------------------------------------------
// The storage a string value refers to (null for a value that is no string).
const uint8_t* VMStorage(WmlsVM* vm, const StackElement& value);
// A string value owning heap storage made by VMNewString and friends.
StackElement VMOwnedString(WmlsVM* vm, const uint8_t* storage);
inline StackElement VMMakeInteger(int32_t v) {
    return StackElement{0, 0, kVMTypeInteger, uint32_t(v)};
}
inline StackElement VMMakeBoolean(bool v) {
    return StackElement{0, 0, kVMTypeBoolean, v ? 1u : 0u};
}
inline StackElement VMMakeInvalid() {
    return StackElement{0, 0, kVMTypeInvalid, 0};
}
int32_t VMMakeEmptyString(WmlsVM* vm, StackElement* out);
int32_t VMNewString(WmlsVM* vm, const uint8_t* bytes, int32_t length, uint8_t** out);
int32_t VMNewCString(WmlsVM* vm, const char* text, uint8_t** out);
int32_t VMAllocString(WmlsVM* vm, int32_t length, uint8_t** out);
int32_t VMConcat(WmlsVM* vm, const uint8_t* a, const uint8_t* b, uint8_t** out);
int32_t VMStringLength(const uint8_t* storage);
int32_t VMStringHeaderSize(const uint8_t* storage);
int32_t VMStringStorageSize(const uint8_t* storage);
const uint8_t* VMStringText(const uint8_t* storage);
void VMStringCopyOut(const uint8_t* storage, char* buffer, int32_t size);
int32_t VMStringCompare(WmlsVM* vm, const uint8_t* a, const uint8_t* b);
// Octets of the UTF-8 character at p with at most remaining octets left: 1 to 4, never more
// than remaining, at least 1 (1 for an octet that begins no whole character).
int32_t VMCharLength(const uint8_t* p, int32_t remaining);
int32_t VMCharCount(const uint8_t* text, int32_t length);

// --- conversions and operators -----------------------------------------------------------
int32_t VMToBool(WmlsVM* vm, const StackElement& value);
int32_t VMToInteger(WmlsVM* vm, const StackElement& value, StackElement* out);
int32_t VMToNumberOperand(WmlsVM* vm, StackElement* value);
int32_t VMToString(WmlsVM* vm, const StackElement& value, uint8_t** out);
int32_t VMFormatInteger(WmlsVM* vm, int32_t value, int32_t width, int32_t minDigits, uint8_t** out);
int32_t VMCompare(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out);
int32_t VMIsIntegerLiteral(const char* text, int32_t length);
// The integer of a leading literal; false when it lies outside the 32-bit range.
bool VMParseInteger(const uint8_t* text, int32_t length, int32_t* out);
int32_t VMIsIntegerString(WmlsVM* vm, const StackElement& value);
// A leading decimal number with an optional fraction and exponent ("-1.5e3", ".5", "2."), blanks
// around it: the octets it takes, 0 when there is none. Floats are not supported by this machine;
// nothing calls these in this build.
int32_t VMFloatLiteralLength(const char* text, int32_t length);
int32_t VMIsFloatString(WmlsVM* vm, const StackElement& value);
int32_t VMParseLiteral(WmlsVM* vm, const char* text, StackElement* out);

using VMBinaryOp = int32_t (*)(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpAdd(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpSub(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpMul(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpDiv(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpIntDiv(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpRem(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpBitAnd(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpBitOr(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpBitXor(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpShiftLeft(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpShiftRightSigned(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpShiftRightZero(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpEq(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpNe(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpLt(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpLe(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpGt(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpGe(WmlsVM*, const StackElement&, const StackElement&, StackElement*);
int32_t VMOpNot(WmlsVM*, const StackElement&, StackElement*);
int32_t VMOpBitNot(WmlsVM*, const StackElement&, StackElement*);

// --- libraries ---------------------------------------------------------------------------
struct VMLibFunction {
    int32_t (*function)(WmlsVM* vm);
    uint8_t argc;
    const char* name;
};
struct VMLibrary {
    uint16_t id;
    const char* name;
    const VMLibFunction* functions;
    uint16_t count;
};
extern const VMLibrary* const kVMLibraries[]; // null-terminated
int32_t VMCallLibrary(WmlsVM* vm, int32_t index, int32_t library);
// The library function of a host request code (2-19, 27, 28, 44-47, WTAI 48-50):
// "Library.function" and its argument count; null for another code.
const char* VMRequestName(int32_t code, int32_t* argc);
// A library function's result: replaces its n arguments (marked by VMStackGetArgs).
int32_t VMLibResult(WmlsVM* vm, StackElement* args, const StackElement& result, int32_t n);
