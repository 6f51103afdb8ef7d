// The Java service objects of the device layer, fetched once and kept.
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_config.h"

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/jniref.h"

namespace {

constexpr const char kWapSvcProc[] = "com/veltra/svc/klvn/WAPSvcProc";

// The static method's object result, kept by a global reference in *kept; null on any failure.
ObjHandle* fetch_once(JRef* kept, const char* class_name, const char* method,
                      const char* signature) {
    if (*kept) return ref_handle(*kept);
    if (vm_exceptionPending()) return nullptr;
    ObjHandle* clazz = vm_findClass(class_name, true, false, nullptr, true, nullptr);
    ObjHandle* object = nullptr;
    if (clazz) object = word_ptr<ObjHandle>(vm_callStaticMethod(nullptr, clazz, method, signature));
    if (vm_exceptionPending()) {
        vm_clearException();
        return nullptr;
    }
    if (!object) return nullptr;
    JRef ref = vm_newGlobalRef(object);
    if (!ref) {
        vm_clearException();
        return nullptr;
    }
    *kept = ref;
    return object;
}

JRef g_wap_svc_proc;
JRef g_connection_manager;
JRef g_config_manager;
JRef g_wap_browser;

} // namespace

ObjHandle* DevGetWAPSvcProc() {
    return fetch_once(&g_wap_svc_proc, kWapSvcProc, "getInstance",
                      "()Lcom/veltra/svc/klvn/WAPSvcProc;");
}

ObjHandle* DevGetConnectionManager() {
    return fetch_once(&g_connection_manager, kWapSvcProc, "getConnectionManagerInstance",
                      "()Lcom/veltra/svc/klvn/ConnectionManager;");
}

ObjHandle* DevGetConfigManager() {
    return fetch_once(&g_config_manager, "com/veltra/svc/klvn/ConfigManager", "getInstance",
                      "()Lcom/veltra/svc/klvn/ConfigManager;");
}

ObjHandle* DevGetWAPBrowser() {
    return fetch_once(&g_wap_browser, "com/veltra/svc/klvn/WAPBrowser", "getInstance",
                      "()Lcom/veltra/svc/klvn/WAPBrowser;");
}
