// The configuration bridges between the suite's store and the Java platform's settings.
#include "ruda/klvn/devlayer/entry/dev_config.h"

#include <cstring>

#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_factory.h"
#include "jvm/runtime/classresolver.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_entry.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"
#include "ruda/port/print/print.h"

using devjava::clean;
using devjava::LocalFrame;
using devjava::string_array;

namespace {

constexpr int32_t kGrowth = 50;
constexpr int32_t kKeyRoom = 256, kValueRoom = 512;
constexpr const char kWapService[] = "net.veltra.svc.WAP";
constexpr const char kBrowserPrefix[] = "browser:";
const char* const kProvisioningKeys[] = {"browser:access", "browser:bootstrap", "browser:pxlogical",
                                         "app:application"};
constexpr const char kBootstrappedFlag[] = "browser:bootstrappedFlag";

bool g_config_available;
bool g_prov_launch_pending;

char* copy_text(const char* text) {
    size_t n = strlen(text) + 1;
    auto* c = static_cast<char*>(DevMalloc(uint32_t(n)));
    if (c) memcpy(c, text, n);
    return c;
}

bool grow(DevConfigArrays* a) {
    int32_t capacity = a->capacity + kGrowth;
    auto** keys = static_cast<char**>(DevMalloc(uint32_t(capacity) * sizeof(char*)));
    auto** values = static_cast<char**>(DevMalloc(uint32_t(capacity) * sizeof(char*)));
    if (!keys || !values) {
        DevFree(keys);
        DevFree(values);
        return false;
    }
    if (a->count) {
        memcpy(keys, a->keys, size_t(a->count) * sizeof(char*));
        memcpy(values, a->values, size_t(a->count) * sizeof(char*));
    }
    DevFree(a->keys);
    DevFree(a->values);
    a->keys = keys;
    a->values = values;
    a->capacity = capacity;
    return true;
}

bool add(DevConfigArrays* a, const char* key, const char* value) {
    if (a->count == a->capacity && !grow(a)) return false;
    char* k = copy_text(key);
    char* v = k ? copy_text(value) : nullptr;
    if (!v) {
        DevFree(k);
        return false;
    }
    a->keys[a->count] = k;
    a->values[a->count] = v;
    a->count++;
    return true;
}

// The Java array's strings as heap C strings (null entries stay null); false without memory.
bool c_strings(ObjHandle* array, int32_t count, char** out) {
    for (int32_t i = 0; i < count; i++) {
        out[i] = nullptr;
        auto* s = word_ptr<ObjHandle>(object_data<u32>(array)[i]);
        if (!s) continue;
        char text[kValueRoom];
        vm_stringToUtf8(s, text, sizeof text);
        out[i] = copy_text(text);
        if (!out[i]) return false;
    }
    return true;
}

void free_strings(char** texts, int32_t count) {
    for (int32_t i = 0; texts && i < count; i++)
        DevFree(texts[i]);
    DevFree(texts);
}

} // namespace

bool DevConfigArraysInit(DevConfigArrays* arrays, int32_t capacity) {
    *arrays = DevConfigArrays{};
    arrays->keys = static_cast<char**>(DevMalloc(uint32_t(capacity) * sizeof(char*)));
    arrays->values = static_cast<char**>(DevMalloc(uint32_t(capacity) * sizeof(char*)));
    if (!arrays->keys || !arrays->values) {
        DevConfigArraysFree(arrays);
        return false;
    }
    arrays->capacity = capacity;
    return true;
}

void DevConfigArraysFree(DevConfigArrays* arrays) {
    for (int32_t i = 0; i < arrays->count; i++) {
        DevFree(arrays->keys[i]);
        DevFree(arrays->values[i]);
    }
    DevFree(arrays->keys);
    DevFree(arrays->values);
    *arrays = DevConfigArrays{};
}

int32_t DevCollectConfig(const char* key, DevConfigArrays* arrays, bool full) {
    NqAutoConfigIterator children(key, kKeyRoom);
    int32_t result = 0;
    while (!result && children.Next()) {
        const char* path = children.Key();
        char text[kValueRoom];
        const char* value = nullptr;
        switch (NqConfigGetType(path)) {
        case kNqConfigInternal:
            result = DevCollectConfig(path, arrays, full);
            break;
        case kNqConfigString: {
            int32_t length = int32_t(sizeof text);
            if (NqConfigGetStringBuf(path, text, &length)) {
                text[sizeof text - 1] = '\0';
                value = text;
            }
            break;
        }
        case kNqConfigInt: {
            int32_t v = 0;
            if (NqConfigGetInt(path, &v)) {
                ksnprintf(text, sizeof text, "%d", v);
                value = text;
            }
            break;
        }
        case kNqConfigData: {
            int32_t length = 0;
            if (NqConfigGetBinaryBuf(path, nullptr, &length)) {
                if (length == 1)
                    value = "1";
                else if (full)
                    value = "<binary data>";
            }
            break;
        }
        default:
            break;
        }
        if (value && !add(arrays, path, value)) result = 1;
    }
    return result;
}

bool DevApplyConfigValues(const char* const* keys, const char* const* values, int32_t count) {
    NqConfigTransaction* t = NqConfigTxnOpen();
    if (!t) return false;
    bool ok = true;
    for (int32_t i = 0; ok && i < count; i++)
        if (keys[i] && values[i]) ok = NqConfigTxnSetString(t, keys[i], values[i]);
    if (!ok) {
        NqConfigTxnRollback(t);
        return false;
    }
    return NqConfigTxnCommit(t);
}

int32_t DevExportProvisioning() {
    DevConfigArrays a;
    if (!DevConfigArraysInit(&a, kGrowth)) return 1;
    int32_t result = 0;
    for (const char* key : kProvisioningKeys)
        if (!result) result = DevCollectConfig(key, &a, false);
    ObjHandle* cm = DevGetConfigManager();
    if (!result && a.count && cm) {
        LocalFrame f(6);
        ObjHandle* service = f.string(kWapService);
        ObjHandle* prefix = f.string(kBrowserPrefix);
        ObjHandle* keys = string_array(f, a.keys, a.count);
        ObjHandle* values = keys ? string_array(f, a.values, a.count) : nullptr;
        if (!service || !prefix || !keys || !values)
            result = 1;
        else
            vm_callMethod(nullptr, cm, "setMMCValues",
                          "(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;Ljava/lang/"
                          "String;)V",
                          service, keys, values, prefix);
        clean();
    }
    DevConfigArraysFree(&a);
    return result;
}

int32_t DevImportMMCValues(const char* service, const char* prefix) {
    ObjHandle* cm = DevGetConfigManager();
    if (!cm) return 0;
    LocalFrame f(6);
    ObjHandle* s = f.string(service);
    ObjHandle* p = f.string(prefix);
    if (!s || !p) return 1;
    ObjHandle* keys = f.hold(word_ptr<ObjHandle>(
        vm_callMethod(nullptr, cm, "getMMCKeys",
                      "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;", s, p)));
    if (!clean() || !keys) return 0;
    ObjHandle* values = f.hold(word_ptr<ObjHandle>(vm_callMethod(
        nullptr, cm, "getMMCValues",
        "(Ljava/lang/String;[Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;", s, keys,
        p)));
    if (!clean() || !values) return 0;
    // The pairs as far as both arrays go.
    int32_t count = int32_t(handle_array_length(keys));
    if (int32_t(handle_array_length(values)) < count) count = int32_t(handle_array_length(values));
    if (!count) return 0;
    auto** k = static_cast<char**>(DevMalloc(uint32_t(count) * sizeof(char*)));
    auto** v = static_cast<char**>(DevMalloc(uint32_t(count) * sizeof(char*)));
    int32_t result = 0;
    if (k) memset(k, 0, size_t(count) * sizeof(char*));
    if (v) memset(v, 0, size_t(count) * sizeof(char*));
    if (!k || !v || !c_strings(keys, count, k) || !c_strings(values, count, v))
        result = 1;
    else
        DevApplyConfigValues(k, v, count);
    free_strings(k, count);
    free_strings(v, count);
    return result;
}

int32_t DevReloadBrowserProvisioning() {
    for (const char* key : kProvisioningKeys)
        NqConfigDelete(key);
    return DevImportMMCValues(kWapService, kBrowserPrefix);
}

int32_t DevImportBootstrap() {
    int32_t result = 0;
    if (NqConfigGetType(kBootstrappedFlag) != kNqConfigString) {
        result |= DevImportMMCValues("net.veltra.svc.klvn.Browser", kBrowserPrefix);
        result |= DevImportMMCValues("net.veltra.svc.klvn.Bookmarks", "mark:");
        NqConfigSetString(kBootstrappedFlag, "true");
    }
    result |= DevImportMMCValues(kWapService, kBrowserPrefix);
    return result;
}

void DevConfigAvailable() {
    g_config_available = true;
    ObjHandle* cm = DevGetConfigManager();
    if (cm) vm_callMethod(nullptr, cm, "frameworkConfigAvailable", "()V");
    clean();
    DevRegisterPhoneConfigStore();
    DevImportBootstrap();
    // The "phone:" store starts empty at every boot: without an access point of its own the
    // handset takes its factory connection settings, so that the browser reaches the network.
    switch (NqWapProvFactoryStart()) {
    case kNqWapProvFactoryApplied:
        kprintf("config: factory connection settings applied\n");
        break;
    case kNqWapProvFactoryMissing:
        kprintf("config: no factory connection settings\n");
        break;
    case kNqWapProvFactoryFailed:
        kprintf("config: factory connection settings refused\n");
        break;
    default:
        break;
    }
    if (cm) vm_callMethod(nullptr, cm, "finishedBootstrapping", "()V");
    clean();
}

void DevLaunchBrowserForProv() {
    g_prov_launch_pending = true;
    if (vm_exceptionPending()) return;
    ObjHandle* c =
        vm_findClass("com/veltra/svc/klvn/WAPSvcProc", true, false, nullptr, true, nullptr);
    if (c) vm_callStaticMethod(nullptr, c, "launchBrowserXletForProv", "()V");
    clean();
}

void DevProvisioningDone() {
    g_prov_launch_pending = false;
    DevExportProvisioning();
}

bool DevProvisioningLaunchPending() {
    return g_prov_launch_pending;
}

int32_t DevConfigDefault(const char*, char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}
