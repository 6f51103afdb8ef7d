// Machines and units: creation, loading (validation, and constants in the unit's character set
// made UTF-8), function and constant lookup, entering and leaving functions.
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/wmlsvm/vm_internal.h"

namespace {

uint32_t table_slot(int32_t i) {
    uint32_t v;
    std::memcpy(&v, VMHeapBase() + 4 * i, 4);
    return v;
}

void set_table_slot(int32_t i, uint32_t v) {
    std::memcpy(VMHeapBase() + 4 * i, &v, 4);
}

// The constant's size, type octet included (the unit is validated).
int32_t constant_size(const uint8_t* p) {
    switch (*p) {
    case 0: return 2;
    case 1: return 3;
    case 2:
    case 3: return 5;
    case 4:
    case 6: {
        const uint8_t* q = p + 1;
        uint32_t len = VMReadUintvar(&q);
        return int32_t(q - p) + int32_t(len);
    }
    default: return 1;
    }
}

// The UTF-8 form of text in a character set; false when the set is not one this machine reads
// or the text is not text of that set. With a null out only measures.
bool transcode(uint16_t charset, const uint8_t* text, uint32_t length, uint8_t* out,
               int32_t* outLength) {
    int32_t n = 0;
    for (uint32_t i = 0; i < length; i++) {
        uint8_t c = text[i];
        if (charset == 3 && c >= 0x80) return false; // US-ASCII
        if (c < 0x80) {
            if (out) out[n] = c;
            n++;
        } else { // ISO-8859-1: each octet is the code point
            if (out) {
                out[n] = uint8_t(0xC0 | (c >> 6));
                out[n + 1] = uint8_t(0x80 | (c & 0x3F));
            }
            n += 2;
        }
    }
    *outLength = n;
    return true;
}

int32_t transcode_constants(WmlsVM* vm, WmlsUnit* unit) {
    const uint8_t* code = UnitCode(unit);
    const uint8_t* p = code + unit->constants;
    uint32_t count = VMReadUintvar(&p) & 0xFFFF;
    if (vm->version != 0) VMReadUintvar(&p);
    const uint8_t* first = p;
    uint32_t sixes = 0;
    for (uint32_t i = 0; i < count; i++, p += constant_size(p)) sixes += *p == 6;
    if (sixes == 0 || vm->charset == 106) return kVMOk;
    if (vm->charset != 3 && vm->charset != 4) return kVMErrUnit;
    p = first; // every text must be one of its set before anything is allocated
    for (uint32_t i = 0; i < count; i++, p += constant_size(p)) {
        const uint8_t* q = p + 1;
        uint32_t len = *p == 6 ? VMReadUintvar(&q) : 0;
        int32_t n = 0;
        if (*p == 6 && !transcode(vm->charset, q, len, nullptr, &n)) return kVMErrUnit;
    }
    void* table = nullptr;
    int32_t status = VMHeapAlloc(vm, int32_t(sixes * 8), &table);
    if (status != kVMOk) return status;
    unit->transcoded = HeapOffset(table);
    unit->transcodedCount = uint16_t(sixes);
    uint32_t* pairs = static_cast<uint32_t*>(table);
    p = first;
    uint32_t k = 0;
    for (uint32_t i = 0; i < count; i++, p += constant_size(p)) {
        if (*p != 6) continue;
        const uint8_t* q = p + 1;
        uint32_t len = VMReadUintvar(&q);
        int32_t n = 0;
        transcode(vm->charset, q, len, nullptr, &n);
        uint8_t* s = nullptr;
        if ((status = VMAllocString(vm, n, &s)) != kVMOk) {
            for (uint32_t j = 0; j < k; j++) VMHeapFree(vm, HeapAt(pairs[2 * j + 1]));
            VMHeapFree(vm, table);
            unit->transcoded = 0;
            unit->transcodedCount = 0;
            return status;
        }
        transcode(vm->charset, q, len, s + VMStringHeaderSize(s), &n);
        pairs[2 * k] = i;
        pairs[2 * k + 1] = HeapOffset(s);
        k++;
    }
    return kVMOk;
}

// A function record: NumberOfArguments, NumberOfLocalVariables, then FunctionSize.
constexpr int32_t kFunctionSizeField = 2;

} // namespace

uint32_t VMReadUintvar(const uint8_t** p) {
    uint32_t v = 0;
    int32_t n = UintvarDecode(&v, *p, 5);
    *p += n ? n : 1;
    return v;
}

WmlsVM* VMCreate(uint16_t budget) {
    if (!VMHeapReady()) return nullptr;
    int32_t slot = 0;
    while (slot < kVMMaxMachines && table_slot(slot) != 0) slot++;
    if (slot == kVMMaxMachines) return nullptr;
    WmlsVM probe{};
    probe.id = uint16_t(slot);
    void* record = nullptr;
    if (VMHeapAllocZeroed(&probe, sizeof(WmlsVM), &record) != kVMOk) return nullptr;
    WmlsVM* vm = static_cast<WmlsVM*>(record);
    vm->id = uint16_t(slot);
    set_table_slot(slot, HeapOffset(vm));
    if (VMStackInit(vm) != kVMOk) {
        VMHeapFreeAll(vm);
        return nullptr;
    }
    vm->budget = vm->counter = budget;
    vm->pc = vm->function = kVMNone;
    vm->charset = 106;
    return vm;
}

void VMDestroy(WmlsVM* vm) {
    if (vm && VMHeapReady()) VMHeapFreeAll(vm);
}

WmlsVM* VMUnitMachine(WmlsUnit* unit) {
    if (!unit || !VMHeapReady()) return nullptr;
    uint32_t slot = table_slot(unit->vm);
    return slot ? reinterpret_cast<WmlsVM*>(HeapAt(slot)) : nullptr;
}

void VMRequestYield(WmlsVM* vm) {
    if (vm) vm->counter = 1;
}

int32_t VMSliceCount(WmlsVM* vm) {
    return vm ? vm->slice : 0;
}

int32_t VMLoadUnit(WmlsVM* vm, const uint8_t* code, int32_t length, WmlsUnit** out) {
    if (!vm || !VMHeapReady()) return kVMErrNoMachine;
    if (length < 0 || length > 0x7FFF) return kVMErrUnit;
    const uint8_t *cpool, *ppool, *fpool;
    uint8_t version;
    uint16_t charset;
    int32_t status = VMValidateUnit(code, int16_t(length), &cpool, &ppool, &fpool, &version, &charset);
    if (status != kVMOk) return status;
    void* record = nullptr;
    if ((status = VMHeapAllocZeroed(vm, sizeof(WmlsUnit), &record)) != kVMOk) return status;
    WmlsUnit* unit = static_cast<WmlsUnit*>(record);
    std::memcpy(unit->code, &code, sizeof code);
    unit->length = uint32_t(length);
    unit->constants = uint32_t(cpool - code);
    unit->pragmas = uint32_t(ppool - code);
    unit->functions = uint32_t(fpool - code);
    unit->vm = vm->id;
    vm->version = version;
    vm->charset = charset;
    if ((status = transcode_constants(vm, unit)) != kVMOk) {
        VMHeapFree(vm, unit); // a refused unit leaves nothing behind
        return status;
    }
    vm->unit = HeapOffset(unit);
    *out = unit;
    return kVMOk;
}

int32_t VMGetCharacterSet(WmlsVM* vm, uint16_t* out) {
    if (!vm) return kVMErrNoMachine;
    *out = vm->charset;
    return kVMOk;
}

const uint8_t* VMUnitFunctionAt(WmlsUnit* unit, int32_t n) {
    const uint8_t* code = UnitCode(unit);
    const uint8_t* pool = code + unit->functions;
    if (n < 0 || n >= pool[0]) return nullptr;
    if (unit->firstFunction == 0) {
        const uint8_t* p = pool + 2;
        for (int32_t i = 0; i < pool[1]; i++) p += 2 + p[1];
        unit->firstFunction = uint32_t(p - code);
    }
    const uint8_t* p = code + unit->firstFunction;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t* q = p + kFunctionSizeField;
        uint32_t size = VMReadUintvar(&q);
        p = q + size;
    }
    return p;
}

namespace {

int32_t find_function(WmlsUnit* unit, const char* name) {
    if (!unit || !name) return -1;
    const uint8_t* pool = UnitCode(unit) + unit->functions;
    size_t len = std::strlen(name);
    const uint8_t* p = pool + 2;
    for (int32_t i = 0; i < pool[1]; i++) {
        if (p[1] == len && std::memcmp(p + 2, name, len) == 0) return p[0];
        p += 2 + p[1];
    }
    return -1;
}

} // namespace

int32_t VMFunctionArgCount(WmlsUnit* unit, const char* name, int32_t* out) {
    int32_t index = find_function(unit, name);
    if (index < 0) return kVMErrFunction;
    *out = VMUnitFunctionAt(unit, index)[0];
    return kVMOk;
}

const uint8_t* VMFindConstant(WmlsUnit* unit, int32_t n) {
    const uint8_t* code = UnitCode(unit);
    if (n >= 0 && n < 16 && unit->shortConstants[n]) return code + unit->shortConstants[n];
    WmlsVM* vm = VMUnitMachine(unit);
    const uint8_t* p = code + unit->constants;
    int32_t count = int32_t(VMReadUintvar(&p) & 0xFFFF);
    if (vm && vm->version != 0) VMReadUintvar(&p);
    if (n < 0 || n >= count) return nullptr;
    for (int32_t i = 0; i < n; i++) {
        if (*p > 6) return nullptr;
        p += constant_size(p);
    }
    if (n < 16) unit->shortConstants[n] = uint16_t(p - code); // units are below 32768 octets
    return p;
}

namespace {

const uint8_t* transcoded_storage(WmlsUnit* unit, int32_t n) {
    if (!unit->transcoded) return nullptr;
    const uint32_t* pairs = reinterpret_cast<const uint32_t*>(HeapAt(unit->transcoded));
    for (int32_t k = 0; k < unit->transcodedCount; k++)
        if (pairs[2 * k] == uint32_t(n)) return HeapAt(pairs[2 * k + 1]);
    return nullptr;
}

} // namespace

StackElement VMConstantToValue(WmlsUnit* unit, int32_t n) {
    const uint8_t* c = VMFindConstant(unit, n);
    StackElement e = VMMakeInvalid();
    if (!c) return e;
    switch (*c) {
    case 0: return VMMakeInteger(int8_t(c[1]));
    case 1: return VMMakeInteger(int16_t(uint16_t(c[1] << 8 | c[2])));
    case 2: return VMMakeInteger(int32_t(uint32_t(c[1]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 8 | c[4]));
    case 6:
        if (const uint8_t* s = transcoded_storage(unit, n)) {
            e.type = kVMTypeString;
            e.flags = kVMConstStorage | kVMHeapConst;
            e.value = HeapOffset(s);
            return e;
        }
        [[fallthrough]];
    case 4:
        e.type = kVMTypeString;
        e.flags = kVMConstStorage;
        e.value = uint32_t(c + 1 - UnitCode(unit));
        return e;
    case 5: VMMakeEmptyString(nullptr, &e); return e;
    default: return e; // floats load as invalid
    }
}

int32_t VMUnitGetPragma(WmlsUnit* unit, int32_t kind, const uint8_t** out) {
    if (!unit) return kVMErrPragma;
    const uint8_t* p = UnitCode(unit) + unit->pragmas;
    uint32_t count = 0;
    int32_t n = UintvarDecode(&count, p, 5);
    if (n == 0) return kVMErrPragma;
    p += n;
    *out = nullptr;
    for (uint32_t i = 0; i < (count & 0xFFFF); i++) {
        uint8_t type = *p++;
        uint32_t index = VMReadUintvar(&p);
        for (int32_t k = type < 2 ? 1 : type == 2 ? 2 : 3; k > 1; k--) VMReadUintvar(&p);
        if (type != uint32_t(kind)) continue;
        const uint8_t* c = VMFindConstant(unit, int32_t(index));
        if (c && *c == 6) {
            const uint8_t* s = transcoded_storage(unit, int32_t(index));
            *out = s ? s : c + 1;
        } else if (c && *c == 4) {
            *out = c + 1;
        }
        return kVMOk;
    }
    return kVMOk;
}

int32_t VMUnitConstantString(WmlsUnit* unit, int32_t index, const uint8_t** out) {
    *out = nullptr;
    if (!unit) return kVMErrUnit;
    const uint8_t* c = VMFindConstant(unit, index);
    if (c && *c == 6) {
        const uint8_t* s = transcoded_storage(unit, index);
        *out = s ? s : c + 1;
    } else if (c && *c == 4) {
        *out = c + 1;
    }
    return *out ? kVMOk : kVMErrLiteral;
}

int32_t VMCallFunction(WmlsUnit* unit, uint32_t function) {
    WmlsVM* vm = VMUnitMachine(unit);
    if (!vm) return kVMErrNoMachine;
    const uint8_t* code = UnitCode(unit);
    const uint8_t* record = code + function;
    int32_t nargs = record[0], nlocals = record[1];
    uint32_t savedBlock = vm->locals_block, savedLocals = vm->locals;
    int32_t savedOpbase = vm->opbase;
    StackElement* temp = nullptr;
    int32_t status;
    if (nargs) {
        void* p = nullptr;
        if ((status = VMHeapAllocZeroed(vm, int32_t(2 * nargs * sizeof(StackElement)), &p)) != kVMOk)
            return status;
        temp = static_cast<StackElement*>(p);
        for (int32_t i = nargs - 1; i >= 0; i--) {
            if ((status = VMOperandPop(vm, &temp[nargs + i])) != kVMOk) return status;
            if ((status = VMValueCopy(vm, &temp[nargs + i], &temp[i])) != kVMOk) return status;
        }
    }
    StackElement frame{};
    frame.type = kVMTypeFrame;
    uint32_t words[4] = {savedLocals, savedBlock, vm->pc, vm->function};
    for (int32_t i = 0; i < 4; i++) {
        frame.value = words[i];
        frame.reserved = i == 0 ? uint16_t(savedOpbase) : 0;
        if ((status = VMStackPush(vm, &frame)) != kVMOk) return status;
    }
    uint32_t newBlock = vm->sp_block, newLocals = vm->sp;
    for (int32_t i = 0; i < nargs; i++)
        if ((status = VMStackPush(vm, &temp[i])) != kVMOk) return status;
    StackElement empty;
    VMMakeEmptyString(vm, &empty);
    for (int32_t i = 0; i < nlocals; i++)
        if ((status = VMStackPush(vm, &empty)) != kVMOk) return status;
    vm->function = function;
    const uint8_t* q = record + 2;
    VMReadUintvar(&q);
    vm->pc = uint32_t(q - code);
    if (temp) {
        for (int32_t i = 0; i < nargs; i++) VMValueRelease(vm, &temp[nargs + i]);
        VMHeapFree(vm, temp);
    }
    vm->locals_block = newBlock;
    vm->locals = newLocals;
    vm->opbase = vm->depth;
    return kVMOk;
}

int32_t VMCallIndex(WmlsUnit* unit, int32_t index) {
    if (!VMUnitMachine(unit)) return kVMErrNoMachine;
    const uint8_t* f = VMUnitFunctionAt(unit, index);
    if (!f) return kVMErrFunction;
    return VMCallFunction(unit, uint32_t(f - UnitCode(unit)));
}

int32_t VMCallByName(WmlsUnit* unit, const char* name) {
    int32_t index = find_function(unit, name);
    if (index < 0) return kVMErrFunction;
    return VMCallIndex(unit, index);
}

int32_t VMReturn(WmlsUnit* unit) {
    WmlsVM* vm = VMUnitMachine(unit);
    StackElement result;
    int32_t status = VMOperandPop(vm, &result);
    if (status != kVMOk) return status;
    StackElement e;
    for (;;) {
        if ((status = VMStackPop(vm, &e)) != kVMOk) return status;
        if (VMType(e) == kVMTypeFrame) break;
        bool shared = VMType(result) == kVMTypeString && VMType(e) == kVMTypeString &&
                      !(result.flags & kVMConstStorage) && e.value == result.value;
        if (VMType(e) == kVMTypeString && !(e.flags & kVMConstStorage) && e.value && !shared)
            VMHeapFree(vm, HeapAt(e.value));
    }
    StackElement words[3];
    for (auto& w : words) {
        if ((status = VMStackPop(vm, &w)) != kVMOk) return status;
        if (VMType(w) != kVMTypeFrame) return kVMErrFrame;
    }
    vm->function = e.value;
    vm->pc = words[0].value;
    vm->locals_block = words[1].value;
    vm->locals = words[2].value;
    vm->opbase = words[2].reserved;
    if ((status = VMStackPush(vm, &result)) != kVMOk) return status;
    return vm->function == kVMNone ? kVMDone : kVMOk;
}
