// browse wmls UNIT FUNCTION [ARG...]: validates a compiled WMLScript unit and runs one function
// on the script machine, slice by slice, with the arguments written as WMLScript literals. The
// requests that the user agent serves come from a scripted bridge: WMLBrowser variables from
// --var NAME=VALUE, dialog answers from --answer TEXT (in order), navigation recorded. One line
// per event:
//   T slice STATUS COUNT        each run of the machine: its status, counted instructions
//   T request CODE NAME ARGS    a host request and its arguments as literals
//   T var NAME VALUE            each WMLBrowser.setVar
//   T go URL, T prev            navigation
//   T call-url URL NAME ARGC    an external call: the three integers it left on top
//   T result TYPE VALUE         the function's result (type as TYPEOF gives it)
//   T status N                  the last status; then T heap FREE (the heap's largest block
//                               after the machine is destroyed)
// Exit 0 when the run ended with 1, 200 or 201; 1 otherwise; 2 on bad arguments.
#include "tools/browse/browse_verbs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "browser/engine/wmlsvm/wmlsvm.h"

namespace {

const char kUsage[] =
    "usage: browse wmls UNIT.wmlsc FUNCTION [ARG...] [--budget N] [--slices N]\n"
    "                   [--var NAME=VALUE]... [--answer TEXT]...\n";

std::string text_of(WmlsVM* vm, const StackElement& v, bool literal) {
    switch (VMType(v)) {
    case kVMTypeInteger: return std::to_string(int32_t(v.value));
    case kVMTypeBoolean: return v.value ? "true" : "false";
    case kVMTypeString: {
        const uint8_t* s = VMStorage(vm, v);
        std::string t(reinterpret_cast<const char*>(VMStringText(s)), size_t(VMStringLength(s)));
        return literal ? "'" + t + "'" : t;
    }
    default: return "invalid";
    }
}

bool number(const char* s, long max, long* out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > max) return false;
    *out = v;
    return true;
}

struct Bridge {
    WmlsVM* vm;
    std::map<std::string, std::string> vars;
    std::vector<std::string> answers;
    size_t nextAnswer = 0;

    std::string arg(const StackElement* a, int32_t n, int32_t i) {
        return text_of(vm, a[n - 1 - i], false);
    }
    std::string answer() {
        return nextAnswer < answers.size() ? answers[nextAnswer++] : std::string();
    }

    int32_t string_result(StackElement* a, int32_t n, const std::string& s) {
        uint8_t* st = nullptr;
        int32_t status = VMNewString(vm, reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()), &st);
        if (status != kVMOk) return status;
        return VMLibResult(vm, a, VMOwnedString(vm, st), n);
    }

    // Serves one request; the status to go on with (0) or an error.
    int32_t serve(int32_t code) {
        int32_t argc = 0;
        const char* name = VMRequestName(code, &argc);
        StackElement a[4];
        int32_t status = VMStackGetArgs(vm, a, argc);
        if (status != kVMOk) return status;
        std::string line = "T request " + std::to_string(code) + " " + name;
        for (int32_t i = argc - 1; i >= 0; i--) line += " " + text_of(vm, a[i], true);
        std::printf("%s\n", line.c_str());
        switch (code) {
        case 5: {
            auto it = vars.find(arg(a, argc, 0));
            return string_result(a, argc, it == vars.end() ? std::string() : it->second);
        }
        case 6:
            std::printf("T var %s %s\n", arg(a, argc, 0).c_str(), arg(a, argc, 1).c_str());
            vars[arg(a, argc, 0)] = arg(a, argc, 1);
            return VMLibResult(vm, a, VMMakeBoolean(true), argc);
        case 8: std::printf("T go %s\n", arg(a, argc, 0).c_str()); return string_result(a, argc, "");
        case 9: std::printf("T prev\n"); return string_result(a, argc, "");
        case 7:
        case 27:
        case 2: return string_result(a, argc, "");
        case 4: { // prompt: the next answer, else the default
            std::string def = arg(a, argc, 1);
            std::string ans = nextAnswer < answers.size() ? answer() : def;
            return string_result(a, argc, ans);
        }
        case 3: { // confirm: true when the answer is the ok text or "true"
            std::string ok = arg(a, argc, 1), ans = answer();
            return VMLibResult(vm, a, VMMakeBoolean(ans == ok || ans == "true"), argc);
        }
        case 48: // WTAI: no user here to say yes, so every call is refused
        case 49:
        case 50: return VMLibResult(vm, a, VMMakeInteger(-1), argc);
        default: return VMLibResult(vm, a, VMMakeInvalid(), argc); // URL functions: none here
        }
    }
};

} // namespace

int browse_wmls(int argc, char** argv) {
    const char* unitPath = nullptr;
    const char* function = nullptr;
    std::vector<const char*> args;
    long budget = 75, slices = -1;
    Bridge bridge{};
    for (int i = 2; i < argc; i++) {
        if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) {
            if (!number(argv[++i], 65535, &budget)) return std::fputs(kUsage, stderr), 2;
        } else if (!std::strcmp(argv[i], "--slices") && i + 1 < argc) {
            if (!number(argv[++i], 1L << 30, &slices)) return std::fputs(kUsage, stderr), 2;
        } else if (!std::strcmp(argv[i], "--var") && i + 1 < argc) {
            const char* eq = std::strchr(argv[++i], '=');
            if (!eq) return std::fputs(kUsage, stderr), 2;
            bridge.vars[std::string(argv[i], size_t(eq - argv[i]))] = eq + 1;
        } else if (!std::strcmp(argv[i], "--answer") && i + 1 < argc) {
            bridge.answers.push_back(argv[++i]);
        } else if (!std::strncmp(argv[i], "--", 2)) {
            return std::fputs(kUsage, stderr), 2;
        } else if (!unitPath) {
            unitPath = argv[i];
        } else if (!function) {
            function = argv[i];
        } else {
            args.push_back(argv[i]);
        }
    }
    if (!unitPath || !function) return std::fputs(kUsage, stderr), 2;
    std::ifstream in(unitPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "browse: cannot read %s\n", unitPath);
        return 2;
    }
    std::vector<uint8_t> unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    VMHeapInit();
    WmlsVM* vm = VMCreate(uint16_t(budget));
    bridge.vm = vm;
    WmlsUnit* u = nullptr;
    int32_t status = vm ? VMLoadUnit(vm, unit.data(), int32_t(unit.size()), &u) : kVMErrNoMachine;
    int32_t expected = 0;
    if (status == kVMOk && VMFunctionArgCount(u, function, &expected) != kVMOk) status = kVMErrFunction;
    if (status == kVMOk && expected != int32_t(args.size())) {
        std::fprintf(stderr, "browse: %s takes %d arguments\n", function, expected);
        VMDestroy(vm);
        VMHeapShutdown();
        return 2;
    }
    for (size_t i = 0; status == kVMOk && i < args.size(); i++) {
        StackElement v;
        status = VMParseLiteral(vm, args[i], &v);
        if (status == kVMErrLiteral) {
            std::fprintf(stderr, "browse: %s is no WMLScript literal\n", args[i]);
            VMDestroy(vm);
            VMHeapShutdown();
            return 2;
        }
        if (status == kVMOk) status = VMStackPush(vm, &v);
    }
    if (status == kVMOk) status = VMCallByName(u, function);
    for (long run = 0; status == kVMOk || status == kVMYield || (status >= 2 && status <= 50 && status != kVMCallUrl);) {
        if (status != kVMOk && status != kVMYield) {
            status = bridge.serve(status);
            if (status != kVMOk) break;
        }
        if (slices >= 0 && run == slices) {
            status = kVMYield;
            break;
        }
        status = VMRun(u);
        run++;
        std::printf("T slice %d %d\n", status, VMSliceCount(vm));
    }
    if (status == kVMCallUrl) { // the three integers on top: URL and name constants, argument count
        StackElement n[3];
        if (VMStackPop(vm, &n[2]) == kVMOk && VMStackPop(vm, &n[1]) == kVMOk && VMStackPop(vm, &n[0]) == kVMOk)
            std::printf("T call-url %s %s %s\n", text_of(vm, n[0], false).c_str(),
                        text_of(vm, n[1], false).c_str(), text_of(vm, n[2], false).c_str());
    }
    if (status == kVMDone || status == kVMExit || status == kVMAbort) {
        StackElement r;
        if (VMStackPop(vm, &r) == kVMOk)
            std::printf("T result %d %s\n", VMType(r), text_of(vm, r, false).c_str());
    }
    std::printf("T status %d\n", status);
    VMDestroy(vm);
    std::printf("T heap %d\n", VMHeapLargestFree());
    VMHeapShutdown();
    return status == kVMDone || status == kVMExit || status == kVMAbort ? 0 : 1;
}
