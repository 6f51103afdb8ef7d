// The natives of com.veltra.svc.klvn.ConfigManager (stack convention): the suite's settings read
// and exported for the Java side, the provisioning reload, settings documents and the
// configuration flag (the Java side's request to reset every store at the service's next stop).
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_config.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

namespace {

constexpr const char* kNamespaces[] = {
    "app:", "auth:", "browser:", "mark:", "net:", "phone:", "ui:"};
constexpr int32_t kFullExportRoom = 100;
constexpr u32 kKeyRoom = 256, kValueRoom = 512;

// The key string as text; false when it is null or too long.
bool key_text(u32 word, char* key) {
    const ObjHandle* s = native_object(word);
    if (!s) return false;
    return vm_stringToUtf8(s, key, kKeyRoom) != nullptr;
}

} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/ConfigManager", "reloadProvisioning", "()V",
              klvn_native_reloadProvisioning) {
    if (DevReloadBrowserProvisioning() == 1) vm_throwOutOfMemoryError();
    return p;
}

// The holder's first two fields: the keys and the values of every setting of the namespaces, or
// both null when there are none or memory ran out (then OutOfMemoryError).
NATIVE_METHOD("com/veltra/svc/klvn/ConfigManager", "exportAllConfig",
              "(Lcom/veltra/svc/klvn/ConfigExport;)V", klvn_native_exportAllConfig) {
    ObjHandle* holder = native_object(p[0]);
    if (!holder) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    native_fields(holder)[0] = 0;
    native_fields(holder)[1] = 0;
    DevConfigArrays a;
    int32_t result = DevConfigArraysInit(&a, kFullExportRoom) ? 0 : 1;
    for (const char* space : kNamespaces)
        if (!result) result = DevCollectConfig(space, &a, true);
    if (!result && a.count) {
        devjava::LocalFrame f(4);
        ObjHandle* keys = devjava::string_array(f, a.keys, a.count);
        ObjHandle* values = keys ? devjava::string_array(f, a.values, a.count) : nullptr;
        if (values) {
            native_fields(holder)[0] = ptr_word(keys);
            native_fields(holder)[1] = ptr_word(values);
        } else {
            result = 1;
        }
    }
    DevConfigArraysFree(&a);
    if (result && !vm_exceptionPending()) vm_throwOutOfMemoryError();
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/ConfigManager", "readConfigString",
              "(Ljava/lang/String;)Ljava/lang/String;", klvn_native_readConfigString) {
    char key[kKeyRoom], value[kValueRoom];
    int32_t length = int32_t(sizeof value);
    if (!key_text(p[0], key) || !NqConfigGetStringBuf(key, value, &length))
        return native_returnObject(p, nullptr);
    value[sizeof value - 1] = '\0';
    return native_returnObject(p, vm_newStringFromUtf8(value));
}

NATIVE_METHOD("com/veltra/svc/klvn/ConfigManager", "hasConfigString", "(Ljava/lang/String;)Z",
              klvn_native_hasConfigString) {
    char key[kKeyRoom];
    return native_return(p, key_text(p[0], key) && NqConfigGetType(key) == kNqConfigString);
}

// The document lies in a buffer the device layer lent (by handle, never an address); a range
// outside it runs nothing and answers -1.
NATIVE_METHOD("com/veltra/svc/klvn/ConfigManager", "runMMCDocument", "(II)I",
              klvn_native_runMMCDocument) {
    s32 length = s32(p[1]);
    const u8* document = length > 0 ? DevNativeBufferRange(p[0], 0, length) : nullptr;
    return native_return(p, u32(document ? NqMMCRunDocument(document, length) : -1));
}

NATIVE_METHOD("com/veltra/svc/klvn/ConfigManager", "setConfigFlag", "()V",
              klvn_native_setConfigFlag) {
    NqConfigRequestReset();
    return p;
}
