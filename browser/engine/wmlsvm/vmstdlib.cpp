// The library table and the libraries that need nothing outside the machine: Lang and Float.
// String is in vmlib_string.cpp; URL, WMLBrowser, Dialogs and WTAI in vmlib_host.cpp.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/wmlsvm/vm_internal.h"
#include "browser/engine/wmlsvm/vmlib.h"

#include <cstdio>
#include <cstdlib>

int32_t VMLibResult(WmlsVM* vm, StackElement* args, const StackElement& result, int32_t n) {
    uint32_t typeWord = uint32_t(result.type) << 24 | uint32_t(result.flags) << 16;
    int32_t status = VMStackPushResult(vm, args, typeWord, result.value, 0, n);
    if (status != kVMOk) {
        StackElement r = result;
        VMValueRelease(vm, &r);
    }
    return status;
}

int32_t VMLibToInteger(WmlsVM* vm, const StackElement& v, StackElement* out) {
    if (VMType(v) == kVMTypeString) return VMToInteger(vm, v, out);
    if (VMType(v) == kVMTypeInteger || VMType(v) == kVMTypeBoolean) {
        *out = VMMakeInteger(int32_t(v.value));
        return kVMOk;
    }
    *out = VMMakeInvalid();
    return kVMOk;
}

namespace {

bool is_int(const StackElement& v) {
    return VMType(v) == kVMTypeInteger;
}

int32_t one(WmlsVM* vm, StackElement (*f)(WmlsVM*, const StackElement&)) {
    StackElement a[1];
    int32_t s = VMStackGetArgs(vm, a, 1);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, f(vm, a[0]), 1);
}

int32_t none(WmlsVM* vm, StackElement r) {
    StackElement a[1];
    int32_t s = VMStackGetArgs(vm, a, 0);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, r, 0);
}

int32_t lang_abs(WmlsVM* vm) {
    return one(vm, [](WmlsVM*, const StackElement& v) {
        if (!is_int(v)) return VMMakeInvalid();
        int32_t x = int32_t(v.value);
        return VMMakeInteger(x < 0 && x != INT32_MIN ? -x : x);
    });
}

int32_t min_max(WmlsVM* vm, bool max) {
    StackElement a[2];
    int32_t s = VMStackGetArgs(vm, a, 2);
    if (s != kVMOk) return s;
    StackElement r = VMMakeInvalid();
    if (is_int(a[0]) && is_int(a[1])) {
        int32_t x = int32_t(a[1].value), y = int32_t(a[0].value);
        r = VMMakeInteger(max ? (x > y ? x : y) : (x < y ? x : y));
    }
    return VMLibResult(vm, a, r, 2);
}

int32_t lang_min(WmlsVM* vm) {
    return min_max(vm, false);
}
int32_t lang_max(WmlsVM* vm) {
    return min_max(vm, true);
}

int32_t lang_parse_int(WmlsVM* vm) {
    return one(vm, [](WmlsVM* m, const StackElement& v) {
        StackElement r;
        VMLibToInteger(m, v, &r);
        return r;
    });
}

int32_t invalid1(WmlsVM* vm) {
    return one(vm, [](WmlsVM*, const StackElement&) { return VMMakeInvalid(); });
}

int32_t invalid2(WmlsVM* vm) {
    StackElement a[2];
    int32_t s = VMStackGetArgs(vm, a, 2);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, VMMakeInvalid(), 2);
}

int32_t invalid0(WmlsVM* vm) {
    return none(vm, VMMakeInvalid());
}

int32_t lang_is_int(WmlsVM* vm) {
    return one(vm, [](WmlsVM* m, const StackElement& v) {
        switch (VMType(v)) {
        case kVMTypeInteger:
        case kVMTypeBoolean: return VMMakeBoolean(true);
        case kVMTypeString: {
            StackElement r;
            VMLibToInteger(m, v, &r);
            return VMMakeBoolean(VMType(r) == kVMTypeInteger);
        }
        case kVMTypeFloat: return VMMakeBoolean(false);
        default: return VMMakeInvalid();
        }
    });
}

int32_t lang_max_int(WmlsVM* vm) {
    return none(vm, VMMakeInteger(INT32_MAX));
}
int32_t lang_min_int(WmlsVM* vm) {
    return none(vm, VMMakeInteger(INT32_MIN));
}
int32_t lang_float(WmlsVM* vm) {
    return none(vm, VMMakeBoolean(false));
}
int32_t lang_character_set(WmlsVM* vm) {
    return none(vm, VMMakeInteger(106));
}
int32_t lang_exit(WmlsVM*) {
    return kVMExit;
}
int32_t lang_abort(WmlsVM*) {
    return kVMAbort;
}

int32_t lang_random(WmlsVM* vm) {
    return one(vm, [](WmlsVM*, const StackElement& v) {
        if (!is_int(v) || int32_t(v.value) < 0) return VMMakeInvalid();
        int32_t n = int32_t(v.value);
        if (n == 0) return VMMakeInteger(0);
        return VMMakeInteger(int32_t(uint32_t(std::rand()) % (uint32_t(n) + 1)));
    });
}

int32_t lang_seed(WmlsVM* vm) {
    StackElement a[1];
    int32_t s = VMStackGetArgs(vm, a, 1);
    if (s != kVMOk) return s;
    StackElement v = a[0], r = VMMakeInvalid();
    VMToNumberOperand(vm, &v);
    if (is_int(v)) {
        int32_t seed = int32_t(v.value);
        if (seed < 0) TVRandomFill(reinterpret_cast<uint8_t*>(&seed), 4);
        std::srand(unsigned(seed));
        VMMakeEmptyString(vm, &r);
    }
    return VMLibResult(vm, a, r, 1);
}

const VMLibFunction kLang[] = {
    {lang_abs, 1, "abs"},
    {lang_min, 2, "min"},
    {lang_max, 2, "max"},
    {lang_parse_int, 1, "parseInt"},
    {invalid1, 1, "parseFloat"},
    {lang_is_int, 1, "isInt"},
    {invalid1, 1, "isFloat"},
    {lang_max_int, 0, "maxInt"},
    {lang_min_int, 0, "minInt"},
    {lang_float, 0, "float"},
    {lang_exit, 1, "exit"},
    {lang_abort, 1, "abort"},
    {lang_random, 1, "random"},
    {lang_seed, 1, "seed"},
    {lang_character_set, 0, "characterSet"},
};

const VMLibFunction kFloat[] = {
    {invalid1, 1, "int"},   {invalid1, 1, "floor"}, {invalid1, 1, "ceil"},
    {invalid2, 2, "pow"},   {invalid1, 1, "round"}, {invalid1, 1, "sqrt"},
    {invalid0, 0, "maxFloat"}, {invalid0, 0, "minFloat"},
};

const VMLibrary kLangLibrary = {0, "Lang", kLang, uint16_t(sizeof kLang / sizeof kLang[0])};
const VMLibrary kFloatLibrary = {1, "Float", kFloat, uint16_t(sizeof kFloat / sizeof kFloat[0])};

} // namespace

const VMLibrary* const kVMLibraries[] = {
    &kLangLibrary, &kFloatLibrary, &kVMStringLibrary, &kVMUrlLibrary,
    &kVMBrowserLibrary, &kVMDialogsLibrary, &kVMWtaiLibrary, nullptr,
};

int32_t VMCallLibrary(WmlsVM* vm, int32_t index, int32_t library) {
    for (const VMLibrary* const* l = kVMLibraries; *l; l++) {
        if ((*l)->id != library) continue;
        if (index < 0 || index >= (*l)->count) return kVMErrLibrary;
        return (*l)->functions[index].function(vm);
    }
    return kVMErrLibrary;
}

const char* VMRequestName(int32_t code, int32_t* argc) {
    static char name[48];
    for (const VMLibrary* const* l = kVMLibraries; *l; l++) {
        if (((*l)->id < 3 || (*l)->id > 5) && (*l)->id != 512) continue;
        for (int32_t i = 0; i < (*l)->count; i++) {
            if (VMHostRequestCode((*l)->id, i) != code) continue;
            std::snprintf(name, sizeof name, "%s.%s", (*l)->name, (*l)->functions[i].name);
            *argc = (*l)->functions[i].argc;
            return name;
        }
    }
    return nullptr;
}
