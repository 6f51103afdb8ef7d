// The interpreter loop: runs the current function until a status is due, counting instructions
// against the slice budget.
#include "browser/engine/wmlsvm/vm_internal.h"

namespace {

const VMBinaryOp kBinary[0x33 - 0x20] = {
    VMOpAdd, VMOpSub, VMOpMul, VMOpDiv, VMOpIntDiv, VMOpRem, VMOpBitAnd, VMOpBitOr,
    VMOpBitXor, nullptr, VMOpShiftLeft, VMOpShiftRightSigned, VMOpShiftRightZero, VMOpEq,
    VMOpLe, VMOpLt, VMOpGe, VMOpGt, VMOpNe,
};

int32_t push(WmlsVM* vm, StackElement v) {
    int32_t status = VMStackPush(vm, &v);
    if (status != kVMOk) VMRelease(vm, v);
    return status;
}

// local := value; the old value released after the slot holds the new one.
void store_local(WmlsVM* vm, StackElement* local, const StackElement& value) {
    StackElement old = *local;
    *local = value;
    VMRelease(vm, old);
}

int32_t binary(WmlsVM* vm, uint8_t op) {
    StackElement r, l, res;
    int32_t status = VMOperandPop(vm, &r);
    if (status == kVMOk) status = VMOperandPop(vm, &l);
    if (status != kVMOk) {
        VMRelease(vm, r);
        return status;
    }
    StackElement rn = r, ln = l; // converted copies; the originals hold the storage
    if (op != 0x20) {
        VMToNumberOperand(vm, &rn);
        VMToNumberOperand(vm, &ln);
    }
    status = kBinary[op - 0x20](vm, ln, rn, &res);
    if (status == kVMOk) status = push(vm, res);
    VMRelease(vm, r);
    VMRelease(vm, l);
    return status;
}

// local := local + delta (a string that is no integer literal concatenates).
int32_t add_to_local(WmlsVM* vm, int32_t n, int32_t delta) {
    StackElement* local = VMLocalAddress(vm, n);
    if (!local) return kVMErrStack;
    StackElement v = *local, res;
    VMToNumberOperand(vm, &v);
    int32_t status = VMOpAdd(vm, v, VMMakeInteger(delta), &res);
    if (status != kVMOk) return status;
    store_local(vm, VMLocalAddress(vm, n), res);
    return kVMOk;
}

uint32_t u16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}

} // namespace

int32_t VMRun(WmlsUnit* unit) {
    WmlsVM* vm = VMUnitMachine(unit);
    if (!vm) return kVMErrNoMachine;
    if (vm->function == kVMNone) return kVMErrFunction;
    const uint8_t* code = UnitCode(unit);
    vm->slice = 0;
    uint32_t function = kVMNone, end = 0; // the code end of the current function, kept
    for (;;) {
        if (vm->function != function) {
            function = vm->function;
            const uint8_t* f = code + function + 2;
            uint32_t size = VMReadUintvar(&f);
            end = uint32_t(f - code) + size;
        }
        int32_t status = kVMOk;
        bool counted = true;
        if (vm->pc >= end) {
            StackElement empty;
            VMMakeEmptyString(vm, &empty);
            if ((status = push(vm, empty)) != kVMOk) return status;
            status = VMReturn(unit);
            if (status != kVMOk) return status;
            continue;
        }
        uint32_t pc = vm->pc;
        uint8_t op = code[pc];
        const uint8_t* a = code + pc + 1;
        StackElement v, r, res;
        if (op >= 0x40) {
            if ((op & 0xE0) == 0x80) {
                vm->pc = pc + (op & 0x1F) + 1;
            } else if ((op & 0xE0) == 0xA0) {
                vm->pc = pc - (op & 0x1F);
            } else if ((op & 0xE0) == 0xC0) {
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                vm->pc = pc + 1;
                if (!VMToBool(vm, v)) vm->pc += op & 0x1F;
                VMRelease(vm, v);
            } else if ((op & 0xF8) == 0x68) {
                vm->pc = pc + 2;
                status = VMCallLibrary(vm, op & 0x07, a[0]);
            } else if ((op & 0xF0) == 0x60) {
                vm->pc = pc + 1;
                status = VMCallIndex(unit, op & 0x07);
            } else if ((op & 0xF8) == 0x70) {
                vm->pc = pc + 1;
                status = add_to_local(vm, op & 0x07, 1);
            } else if ((op & 0xE0) == 0xE0) {
                vm->pc = pc + 1;
                StackElement* local = VMLocalAddress(vm, op & 0x1F);
                status = local ? VMStackPush(vm, local) : kVMErrStack;
            } else if ((op & 0xF0) == 0x40) {
                vm->pc = pc + 1;
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                StackElement* local = VMLocalAddress(vm, op & 0x0F);
                if (!local) return kVMErrStack;
                store_local(vm, local, v);
            } else if ((op & 0xF0) == 0x50) {
                vm->pc = pc + 1;
                status = push(vm, VMConstantToValue(unit, op & 0x0F));
            } else {
                return kVMErrUnit;
            }
        } else {
            switch (op) {
            case 0x01: vm->pc = pc + 2 + a[0]; break;
            case 0x02: vm->pc = pc + 3 + u16(a); break;
            case 0x03: vm->pc = pc - a[0]; break;
            case 0x04: vm->pc = pc - u16(a); break;
            case 0x05:
            case 0x06:
            case 0x07:
            case 0x08: {
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                bool jump = !VMToBool(vm, v);
                VMRelease(vm, v);
                uint32_t target = op == 0x05   ? pc + 2 + a[0]
                                  : op == 0x06 ? pc + 3 + u16(a)
                                  : op == 0x07 ? pc - a[0]
                                               : pc - u16(a);
                vm->pc = jump ? target : pc + uint32_t(op == 0x05 || op == 0x07 ? 2 : 3);
                break;
            }
            case 0x09:
                vm->pc = pc + 2;
                status = VMCallIndex(unit, a[0]);
                break;
            case 0x0A:
                vm->pc = pc + 3;
                status = VMCallLibrary(vm, a[0], a[1]);
                break;
            case 0x0B:
                vm->pc = pc + 4;
                status = VMCallLibrary(vm, a[0], int32_t(u16(a + 1)));
                break;
            case 0x0C:
            case 0x0D: {
                bool wide = op == 0x0D;
                vm->pc = pc + (wide ? 6 : 4);
                int32_t url = wide ? int32_t(u16(a)) : a[0];
                int32_t name = wide ? int32_t(u16(a + 2)) : a[1];
                int32_t argc = wide ? a[4] : a[2];
                if ((status = push(vm, VMMakeInteger(url))) != kVMOk) return status;
                if ((status = push(vm, VMMakeInteger(name))) != kVMOk) return status;
                if ((status = push(vm, VMMakeInteger(argc))) != kVMOk) return status;
                return kVMCallUrl;
            }
            case 0x0E: {
                vm->pc = pc + 2;
                StackElement* local = VMLocalAddress(vm, a[0]);
                status = local ? VMStackPush(vm, local) : kVMErrStack;
                break;
            }
            case 0x0F: {
                vm->pc = pc + 2;
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                StackElement* local = VMLocalAddress(vm, a[0]);
                if (!local) return kVMErrStack;
                store_local(vm, local, v);
                break;
            }
            case 0x10:
            case 0x11:
                vm->pc = pc + 2;
                status = add_to_local(vm, a[0], op == 0x10 ? 1 : -1);
                break;
            case 0x12:
                vm->pc = pc + 2;
                status = push(vm, VMConstantToValue(unit, a[0]));
                break;
            case 0x13:
                vm->pc = pc + 3;
                status = push(vm, VMConstantToValue(unit, int32_t(u16(a))));
                break;
            case 0x14: vm->pc = pc + 1; status = push(vm, VMMakeInteger(0)); break;
            case 0x15: vm->pc = pc + 1; status = push(vm, VMMakeInteger(1)); break;
            case 0x16: vm->pc = pc + 1; status = push(vm, VMMakeInteger(-1)); break;
            case 0x17:
                vm->pc = pc + 1;
                VMMakeEmptyString(vm, &v);
                status = push(vm, v);
                break;
            case 0x18: vm->pc = pc + 1; status = push(vm, VMMakeInvalid()); break;
            case 0x19: vm->pc = pc + 1; status = push(vm, VMMakeBoolean(true)); break;
            case 0x1A: vm->pc = pc + 1; status = push(vm, VMMakeBoolean(false)); break;
            case 0x1B:
            case 0x1C:
            case 0x1F:
                vm->pc = pc + 1;
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                r = v;
                VMToNumberOperand(vm, &r);
                status = op == 0x1F ? VMOpSub(vm, VMMakeInteger(0), r, &res)
                                    : VMOpAdd(vm, r, VMMakeInteger(op == 0x1B ? 1 : -1), &res);
                if (status == kVMOk) status = push(vm, res);
                VMRelease(vm, v);
                break;
            case 0x1D:
            case 0x1E: {
                vm->pc = pc + 2;
                if ((status = VMOperandPop(vm, &r)) != kVMOk) return status;
                StackElement* local = VMLocalAddress(vm, a[0]);
                if (!local) {
                    VMRelease(vm, r);
                    return kVMErrStack;
                }
                StackElement l = *local;
                StackElement rc = r;
                if (op == 0x1E) {
                    VMToNumberOperand(vm, &l);
                    VMToNumberOperand(vm, &rc);
                    status = VMOpSub(vm, l, rc, &res);
                } else {
                    status = VMOpAdd(vm, l, rc, &res);
                }
                if (status == kVMOk) store_local(vm, VMLocalAddress(vm, a[0]), res);
                VMRelease(vm, r);
                break;
            }
            case 0x29:
            case 0x33:
            case 0x36:
            case 0x37:
            case 0x38:
            case 0x39:
                vm->pc = pc + 1;
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                if (op == 0x29) status = VMOpBitNot(vm, v, &res);
                else if (op == 0x33) status = VMOpNot(vm, v, &res);
                else if (op == 0x36)
                    res = VMType(v) == kVMTypeInvalid ? VMMakeInvalid() : VMMakeBoolean(VMToBool(vm, v));
                else if (op == 0x38) res = VMMakeInteger(VMType(v));
                else if (op == 0x39) res = VMMakeBoolean(VMType(v) != kVMTypeInvalid);
                if (op != 0x37 && status == kVMOk) status = push(vm, res);
                VMRelease(vm, v);
                break;
            case 0x34:
            case 0x35: {
                vm->pc = pc + 1;
                if ((status = VMOperandPop(vm, &v)) != kVMOk) return status;
                bool invalid = VMType(v) == kVMTypeInvalid;
                bool b = VMToBool(vm, v);
                VMRelease(vm, v);
                bool decided = op == 0x34 ? !b : b; // SCAND stops on false, SCOR on true
                if (invalid) {
                    if ((status = push(vm, VMMakeInvalid())) == kVMOk)
                        status = push(vm, VMMakeBoolean(false));
                } else if (decided) {
                    if ((status = push(vm, VMMakeBoolean(b))) == kVMOk)
                        status = push(vm, VMMakeBoolean(false));
                } else {
                    status = push(vm, VMMakeBoolean(true));
                }
                break;
            }
            case 0x3A:
                vm->pc = pc + 1;
                counted = false;
                status = VMReturn(unit);
                break;
            case 0x3B:
                vm->pc = pc + 1;
                counted = false;
                VMMakeEmptyString(vm, &v);
                if ((status = push(vm, v)) == kVMOk) status = VMReturn(unit);
                break;
            default:
                if (op >= 0x20 && op <= 0x32) {
                    vm->pc = pc + 1;
                    status = binary(vm, op);
                } else {
                    vm->pc = pc + 1; // 0x00, 0x3C-0x3F
                }
                break;
            }
        }
        if (status != kVMOk) return status;
        if (!counted) continue;
        vm->slice++;
        if (vm->counter == 0) {
            vm->counter = vm->budget;
            return kVMYield;
        }
        vm->counter--;
    }
}
