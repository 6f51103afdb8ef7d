// The bearers' state, transactions and addresses through the Java connection manager, and the
// operating system's name that begins the User-Agent header.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::clean;

namespace {

u32 u16_of(int32_t v) {
    return u32(v) & 0xFFFF;
}

// The subscriber number is fetched once; the text kept is at most 21 bytes.
constexpr u32 kSubscriberKept = 21;
bool g_subscriber_fetched;
char g_subscriber[kSubscriberKept + 1];

const char* subscriber_number() {
    if (g_subscriber_fetched) return g_subscriber;
    ObjHandle* c = nullptr;
    if (!vm_exceptionPending()) {
        c = vm_findClass("com/veltra/svc/klvn/DeviceAttributes", true, false, nullptr, true,
                         nullptr);
        if (!c) clean();
    }
    if (!c) return nullptr;
    auto* s = word_ptr<ObjHandle>(
        vm_callStaticMethod(nullptr, c, "getSubscriberNumber", "(Z)Ljava/lang/String;", 1));
    if (!clean()) return nullptr;
    g_subscriber[0] = 0;
    if (s) vm_stringToUtf8(s, g_subscriber, sizeof g_subscriber);
    g_subscriber_fetched = true;
    return g_subscriber;
}

// The name is fetched once it is there and kept (cut to the buffer).
char g_os_name[64];

} // namespace

int32_t DevGetInterfaceState(int32_t bearer, int32_t nap) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm) return 0;
    s32 state = s32(vm_callMethod(nullptr, cm, "getInterfaceState", "(II)I", bearer, nap));
    if (!clean()) return 0;
    return state >= 2 && state <= 5 ? state - 1 : 0;
}

void DevStartTransaction(int32_t a, int32_t b, int32_t c) {
    if (ObjHandle* cm = DevGetConnectionManager())
        vm_callMethod(nullptr, cm, "startTransaction", "(III)V", u16_of(a), u16_of(b), u16_of(c));
    clean();
}

void DevEndTransaction(int32_t a, int32_t b, int32_t c) {
    if (ObjHandle* cm = DevGetConnectionManager())
        vm_callMethod(nullptr, cm, "endTransaction", "(III)V", u16_of(a), u16_of(b), u16_of(c));
    clean();
}

bool DevGetNapConflicts(int32_t bearer, int32_t nap, int32_t otherBearer, int32_t otherNap) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm) return false;
    u32 r = vm_callMethod(nullptr, cm, "getNapConflicts", "(IIII)Z", bearer, nap, otherBearer,
                          otherNap);
    return clean() && r == 1;
}

int32_t DevGetIPAddress(int32_t index, int32_t nap, uint8_t address[kDevWdpAddressMax]) {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    if (!address || index < 0 || index >= count) return -1;
    const DevBearerRecord& bearer = bearers[index];
    if (DevBearerIsSms(bearer.bearerId)) {
        const char* number = subscriber_number();
        return number && DevWdpAddressFromNumber(bearer.wdpBearerType, number, address) ? 0 : -1;
    }
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm) return -1;
    u32 ip = vm_callMethod(nullptr, cm, "getIPAddress", "(II)I", bearer.bearerId, nap);
    // 0: no interface has an address yet.
    if (!clean() || ip == 0) return -1;
    return DevWdpAddressFromIPv4(ip, address) ? 0 : -1;
}

const char* DevGetOSName() {
    if (g_os_name[0]) return g_os_name;
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm) return nullptr;
    auto* s = word_ptr<ObjHandle>(vm_callMethod(nullptr, cm, "getOSName", "()Ljava/lang/String;"));
    if (!clean() || !s) return nullptr;
    vm_stringToUtf8(s, g_os_name, sizeof g_os_name);
    return g_os_name[0] ? g_os_name : nullptr;
}
