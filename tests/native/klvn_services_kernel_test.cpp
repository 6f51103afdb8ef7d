// The device layer's Java service objects and the bearer natives on a booted VM: the connection
// manager fetched once through the browser service and kept, a call of its going-down method
// read back from its fields, and the bearer names by index.
#include <string>
#include <vector>

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 klvn_native_getBearerCount(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_getBearerName(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

std::string text_of(u32 string) {
    ObjHandle* s = word_ptr<ObjHandle>(string);
    if (!s) return "null";
    return vmtest::string_text(s);
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got '%s', want '%s'", what, got.c_str(), want.c_str());
}

} // namespace

TEST(KlvnServices, ConnectionManagerFetchedOnceAndCalled) {
    vmtest::run([] {
        ObjHandle* cm = DevGetConnectionManager();
        KCHECK(cm && DevGetConnectionManager() == cm);
        expect("class", class_name(instance_class(cm)), "com/veltra/svc/klvn/ConnectionManager");
        // The same object the Java side hands out.
        ObjHandle* svc = vmtest::load_linked("com/veltra/svc/klvn/WAPSvcProc", nullptr);
        u32 java_side = vm_callStaticMethod(nullptr, svc, "getConnectionManagerInstance",
                                            "()Lcom/veltra/svc/klvn/ConnectionManager;");
        KCHECK(word_ptr<ObjHandle>(java_side) == cm);
        ObjHandle* proc = DevGetWAPSvcProc();
        KCHECK(proc && DevGetWAPSvcProc() == proc);
        expect("service class", class_name(instance_class(proc)), "com/veltra/svc/klvn/WAPSvcProc");
        KCHECK(vm_callMethod(nullptr, cm, "goingDownEvents", "()I") == 0);
        vm_callMethod(nullptr, cm, "goingDownEventProcessed", "(II)V", 1, 7);
        vm_callMethod(nullptr, cm, "goingDownEventProcessed", "(II)V", 2, 9);
        KCHECK(vm_callMethod(nullptr, cm, "goingDownEvents", "()I") == 2);
        KCHECK(vm_callMethod(nullptr, cm, "lastGoingDownBearer", "()I") == 2);
        KCHECK(vm_callMethod(nullptr, cm, "lastGoingDownNap", "()I") == 9);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

TEST(KlvnServices, BearerNatives) {
    vmtest::run([] {
        KCHECK(call(klvn_native_getBearerCount, {}) == 3);
        const char* names[] = {"GSM-GPRS", "GSM-CSD", "GSM-SMS"};
        for (u32 i = 0; i < 3; i++)
            expect(names[i], text_of(call(klvn_native_getBearerName, {i})), names[i]);
        for (s32 bad : {3, -1, 1000, s32(0x80000000)})
            expect("outside", text_of(call(klvn_native_getBearerName, {u32(bad)})), "null");
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}
