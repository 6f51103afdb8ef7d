// The phone services of the device layer on the handset's Java classes: the client id, the
// secure-connection icon, the phone book and the telephony links. Answers from Java are checked;
// a call that raises gives the failure result, with the exception cleared.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/jniref.h"
#include "native/native_args.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::clean;
using devjava::LocalFrame;

namespace {

constexpr const char kPackage[] = "com/veltra/svc/klvn/";

ObjHandle* find(const char* name) {
    if (vm_exceptionPending()) return nullptr;
    ObjHandle* c = vm_findClass(name, true, false, nullptr, true, nullptr);
    if (!c) vm_clearException();
    return c;
}

ObjHandle* klvn_class(const char* simple) {
    char name[64] = {};
    std::strcat(name, kPackage);
    std::strcat(name, simple);
    return find(name);
}

ObjHandle* instance_of(const char* simple, const char* signature) {
    ObjHandle* c = klvn_class(simple);
    if (!c) return nullptr;
    auto* o = word_ptr<ObjHandle>(vm_callStaticMethod(nullptr, c, "getInstance", signature));
    return clean() ? o : nullptr;
}

ObjHandle* phone_book() {
    static JRef kept;
    if (kept) return ref_handle(kept);
    ObjHandle* o = instance_of("PBookSimple", "()Lcom/veltra/svc/klvn/PBookSimple;");
    if (!o) return nullptr;
    kept = vm_newGlobalRef(o);
    if (!kept) clean();
    return o;
}

ObjHandle* wtai() {
    return instance_of("WTAI", "()Lcom/veltra/svc/klvn/WTAI;");
}

uint8_t* g_client_id;
int32_t g_client_id_length;
int16_t g_security_state;

} // namespace

int32_t DevGetClientId(uint8_t* buffer, int32_t capacity, int32_t* length) {
    if (!g_client_id) {
        ObjHandle* c = klvn_class("DeviceAttributes");
        ObjHandle* id = nullptr;
        if (c) id = word_ptr<ObjHandle>(vm_callStaticMethod(nullptr, c, "getClientId", "()[B"));
        if (clean() && id && handle_is_array(id) && array_type(id) == kTypeByte &&
            handle_array_length(id) > 0 && handle_array_length(id) <= 0x7FFF) {
            u32 n = handle_array_length(id);
            if (auto* copy = static_cast<uint8_t*>(DevMalloc(n))) {
                std::memcpy(copy, object_data<u8>(id), n);
                g_client_id = copy;
                g_client_id_length = int32_t(n);
            }
        }
    }
    if (!length) return 0;
    *length = g_client_id_length;
    if (buffer) {
        int32_t n =
            capacity < g_client_id_length ? (capacity < 0 ? 0 : capacity) : g_client_id_length;
        if (n > 0) std::memcpy(buffer, g_client_id, size_t(n));
        *length = n;
    }
    return 0;
}

void DevShowSecurityIcon(int16_t state) {
    if (state == g_security_state) return;
    g_security_state = state;
    if (state < 0 || state > 2) return;
    ObjHandle* c = find("com/veltra/os/sysbar/SecurityController");
    if (c) vm_callStaticMethod(nullptr, c, "showSecurityIcon", "(Z)V", state != 0);
    clean();
}

int32_t DevAddrBookOpen() {
    ObjHandle* book = phone_book();
    if (!book) return -1;
    u32 status = vm_callMethod(nullptr, book, "openAddrBook", "()I");
    return clean() && status == 0 ? 0 : -1;
}

void DevAddrBookClose() {
    if (ObjHandle* book = phone_book()) vm_callMethod(nullptr, book, "closeAddrBook", "()V");
    clean();
}

int32_t DevAddrBookWrite(const DevAddrBookEntry* entry) {
    if (!entry) return -1;
    ObjHandle* book = phone_book();
    if (!book) return -1;
    LocalFrame s(4);
    ObjHandle* number = entry->number ? s.string(entry->number) : nullptr;
    ObjHandle* name = entry->name ? s.string(entry->name) : nullptr;
    if ((entry->number && !number) || (entry->name && !name)) return -1;
    s32 status = s32(vm_callMethod(nullptr, book, "wtaiAddrBookWrite",
                                   "(Ljava/lang/String;Ljava/lang/String;)I", number, name));
    if (!clean()) return -1;
    static const int32_t kResults[] = {0, -100, -102, -104, -103};
    return status >= 0 && status <= 4 ? kResults[status] : -1;
}

int32_t DevWtaiSendDTMFTones(const char* tones) {
    if (!tones) return -1;
    ObjHandle* w = wtai();
    if (!w) return -1;
    LocalFrame s(2);
    ObjHandle* text = s.string(tones);
    if (!text) return -1;
    s32 answer = s32(vm_callMethod(nullptr, w, "wtaiSendDTMFTones", "(Ljava/lang/String;)I", text));
    if (!clean()) return -1;
    return answer == -1 ? 0 : answer == 1 ? -108 : -1;
}

int32_t DevWtaiMakeCall(const char* number) {
    if (!number) return 0;
    ObjHandle* w = wtai();
    LocalFrame s(2);
    ObjHandle* text = s.string(number);
    if (w && text) vm_callMethod(nullptr, w, "wtaiMakeCall", "(Ljava/lang/String;)V", text);
    clean();
    return 1;
}
