// The browser service's Java side and the suite (stack convention): the Java side opens URLs in
// the suite and registers MIME types, the suite hands "rtsp:" URLs back, asks the service to quit
// and streams content to the Java content launcher.
#include "jvm/runtime/jni/jniref.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::clean;
using devjava::LocalFrame;
using devjava::utf8_copy;

void DevHandOffRtspURL(const char* url) {
    ObjHandle* svc = DevGetWAPSvcProc();
    if (!svc || !url) return;
    LocalFrame f(2);
    ObjHandle* text = f.string(url);
    if (!text) return;
    vm_callMethod(nullptr, svc, "handleRTSPURL", "(Ljava/lang/String;)V", text);
    clean();
}

void DevSendQuitCommand() {
    ObjHandle* svc = DevGetWAPSvcProc();
    if (!svc) return;
    vm_callMethod(nullptr, svc, "sendQuitCommand", "()V");
    clean();
}

// The URL as UTF-8 opened in the suite; a null URL opens nothing.
NATIVE_METHOD("com/veltra/svc/klvn/WAPSvcProc", "openURL", "(Ljava/lang/String;)V",
              klvn_native_openURL) {
    ObjHandle* url = native_object(p[1]);
    if (!url) return p;
    char* text = utf8_copy(url);
    if (!text) return p;
    DevOpenURL(text);
    DevFree(text);
    return p;
}

// Starts the cycle proxy application; the answer is not the Java side's to see.
NATIVE_METHOD("com/veltra/svc/klvn/WAPSvcProc", "launchCycleProxy", "()V",
              klvn_native_launchCycleProxy) {
    DevLaunchCycleProxy();
    return p;
}

// Redraws and activates the cycle proxy, or leaves the refresh pending until one runs.
NATIVE_METHOD("com/veltra/svc/klvn/WAPSvcProc", "refreshCycleProxy", "()V",
              klvn_native_refreshCycleProxy) {
    DevRefreshCycleProxy();
    return p;
}

namespace {
// The MIME type as UTF-8 for the registry; an OutOfMemoryError when no buffer is left.
template <void (*Apply)(const char*)> u32* with_mime_type(u32* p) {
    ObjHandle* type = native_object(p[0]);
    if (!type) return p;
    char* text = utf8_copy(type);
    if (!text) {
        vm_throwOutOfMemoryError();
        return p;
    }
    Apply(text);
    DevFree(text);
    return p;
}
} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/WAPSvcProc", "registerMimeType", "(Ljava/lang/String;)V",
              klvn_native_registerMimeType) {
    return with_mime_type<DevRegisterMimeType>(p);
}

NATIVE_METHOD("com/veltra/svc/klvn/WAPSvcProc", "unregisterMimeType", "(Ljava/lang/String;)V",
              klvn_native_unregisterMimeType) {
    return with_mime_type<DevUnregisterMimeType>(p);
}

// --- the Java side's content launcher (ContentServiceAppLauncher) ---

namespace {
constexpr const char kLauncherClass[] = "com/veltra/svc/klvn/ContentServiceAppLauncher";

ObjHandle* object_of(DevContentLauncher* l) {
    return l ? ref_handle(reinterpret_cast<JRef>(l)) : nullptr;
}
} // namespace

DevContentLauncher* DevNewContentLauncher(const char* url, const char* type) {
    if (vm_exceptionPending()) return nullptr;
    ObjHandle* clazz = vm_findClass(kLauncherClass, true, false, nullptr, true, nullptr);
    if (!clazz) {
        clean();
        return nullptr;
    }
    LocalFrame f(3);
    ObjHandle* u = f.string(url);
    ObjHandle* t = f.string(type);
    if ((url && !u) || (type && !t)) return nullptr;
    ObjHandle* launcher = word_ptr<ObjHandle>(vm_callStaticMethod(
        nullptr, clazz, "newLauncher",
        "(Ljava/lang/String;Ljava/lang/String;)Lcom/veltra/svc/klvn/ContentServiceAppLauncher;", u,
        t));
    if (!clean() || !launcher) return nullptr;
    JRef ref = vm_newGlobalRef(launcher);
    if (!ref) clean();
    return reinterpret_cast<DevContentLauncher*>(ref);
}

void DevContentLauncherAddHeader(DevContentLauncher* l, const char* name, const char* value) {
    ObjHandle* o = object_of(l);
    if (!o) return;
    LocalFrame f(2);
    ObjHandle* n = f.string(name);
    ObjHandle* v = f.string(value);
    if (!n || !v) return;
    vm_callMethod(nullptr, o, "addHeader", "(Ljava/lang/String;Ljava/lang/String;)V", n, v);
    clean();
}

void DevContentLauncherStart(DevContentLauncher* l, int32_t length) {
    ObjHandle* o = object_of(l);
    if (!o) return;
    vm_callMethod(nullptr, o, "startContent", "(I)V", u32(length));
    clean();
}

bool DevContentLauncherWrite(DevContentLauncher* l, const void* data, int32_t length) {
    ObjHandle* o = object_of(l);
    if (!o || length < 0 || (length && !data)) return false;
    LocalFrame f(1);
    ObjHandle* bytes = f.bytes(data, u32(length));
    if (!bytes) return false;
    u32 more = vm_callMethod(nullptr, o, "writeContent", "([BI)Z", bytes, u32(length));
    return clean() && more != 0;
}

void DevContentLauncherFinish(DevContentLauncher* l, int32_t status) {
    ObjHandle* o = object_of(l);
    if (!o) return;
    vm_callMethod(nullptr, o, "finishContent", "(I)V", u32(status));
    clean();
}

void DevContentLauncherCancel(DevContentLauncher* l) {
    ObjHandle* o = object_of(l);
    if (!o) return;
    vm_callMethod(nullptr, o, "cancelContent", "()V");
    clean();
}

void DevContentLauncherRelease(DevContentLauncher* l) {
    if (l) vm_deleteGlobalRef(reinterpret_cast<JRef>(l));
}
