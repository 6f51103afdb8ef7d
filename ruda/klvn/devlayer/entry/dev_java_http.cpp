// Requests of Java programs through the suite's HTTP layer and the natives of
// com.veltra.svc.klvn.WSPRequest (stack convention).
#include "ruda/klvn/devlayer/entry/dev_java_http.h"

#include <cstring>

#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/net/nq_net_proxy.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/jniref.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::clean;
using devjava::LocalFrame;

namespace {

// The request object's fields, in slot order.
enum : u32 { kUrl, kCacheFlag, kBody, kBodyLength, kProxyName, kNative };
constexpr uint32_t kOptions = 2048;
constexpr int32_t kSlots = 16;

struct Slot {
    NqJavaHTTPRequest* request;
    uint32_t generation;
};
Slot g_slots[kSlots];

ObjHandle* object_of(JRef ref) {
    return ref ? ref_handle(ref) : nullptr;
}

// The header list as text, or null without headers (the list is freed either way).
ObjHandle* header_text(LocalFrame& f, MimeHeaderList* headers) {
    ObjHandle* s = nullptr;
    for (int32_t size = 1024; headers && size <= 65536; size *= 2) {
        auto* text = static_cast<char*>(DevMalloc(uint32_t(size)));
        if (!text) break;
        int32_t n = MimeHeaderListText(headers, text, size);
        if (n > 0) s = f.string(text);
        DevFree(text);
        if (n >= 0) break;
    }
    MimeHeaderFree(headers);
    return s;
}

} // namespace

static bool g_own_events; // the natives started the event module

void NqJavaHTTPEnsureEvents() {
    if (NqEvent_Started()) return;
    NqEvent_Start();
    g_own_events = true;
}

NqJavaHTTPRequest* NqJavaHTTPRequest::Create(ObjHandle* object) {
    for (int32_t i = 0; i < kSlots; i++) {
        if (g_slots[i].request) continue;
        JRef ref = vm_newGlobalRef(object);
        if (!ref) {
            clean();
            return nullptr;
        }
        auto* r = new NqJavaHTTPRequest;
        if (!r) {
            vm_deleteGlobalRef(ref);
            return nullptr;
        }
        g_slots[i].generation++;
        g_slots[i].request = r; // the slot holds the first reference
        r->fId = (g_slots[i].generation & 0xFFFFFF) << 5 | uint32_t(i + 1);
        r->fObject = ref;
        return r;
    }
    return nullptr;
}

NqJavaHTTPRequest* NqJavaHTTPRequest::FromId(uint32_t id) {
    uint32_t slot = (id & 31) - 1;
    if (!id || slot >= uint32_t(kSlots)) return nullptr;
    NqJavaHTTPRequest* r = g_slots[slot].request;
    return r && r->fId == id ? r : nullptr;
}

NqJavaHTTPRequest::~NqJavaHTTPRequest() {
    uint32_t slot = (fId & 31) - 1;
    if (slot < uint32_t(kSlots) && g_slots[slot].request == this) g_slots[slot].request = nullptr;
    if (fObject) vm_deleteGlobalRef(fObject);
    DevFree(fBody);
}

bool NqJavaHTTPRequest::SetBody(const uint8_t* data, int32_t length) {
    DevFree(fBody);
    fBody = nullptr;
    fBodyLength = 0;
    if (!data || length <= 0) return true;
    fBody = static_cast<uint8_t*>(DevMalloc(uint32_t(length)));
    if (!fBody) return false;
    memcpy(fBody, data, size_t(length));
    fBodyLength = length;
    return true;
}

bool NqJavaHTTPRequest::Issue(const char* url, const char* method, MimeHeaderList* headers) {
    constexpr int32_t kBlock = 2048;
    AddRef(); // the notifications may cancel the request
    fIssued = !strcmp(method, "GET") || !strcmp(method, "POST") || !strcmp(method, "PUT") ||
              !strcmp(method, "HEAD");
    if (!strcmp(method, "GET"))
        Get(url, kBlock, headers);
    else if (!strcmp(method, "POST"))
        Post(url, nullptr, kBlock, headers);
    else if (!strcmp(method, "PUT"))
        Put(url, nullptr, kBlock, headers);
    else if (!strcmp(method, "HEAD"))
        Head(url, headers);
    if (g_own_events)
        while (NqEvent_DispatchOne()) {
        }
    bool live = FromId(fId) == this;
    Release();
    return live;
}

void NqJavaHTTPRequest::Stop() {
    fAborted = true;
    Abort(true);
}

void NqJavaHTTPRequest::Cancel() {
    Abort(true);
    uint32_t slot = (fId & 31) - 1;
    if (slot < uint32_t(kSlots) && g_slots[slot].request == this) {
        g_slots[slot].request = nullptr;
        Release(); // the slot's
    }
}

void NqJavaHTTPRequest::onStart(int32_t status, MimeHeaderList* headers) {
    LocalFrame f(4);
    ObjHandle* text = header_text(f, headers);
    if (ObjHandle* o = object_of(fObject))
        vm_callMethod(nullptr, o, "wspResponseStart", "(ILjava/lang/String;)V", status, text);
    clean();
}

void NqJavaHTTPRequest::onData(NqMID* data) {
    ObjHandle* o = object_of(fObject);
    void* bytes = data ? NqMidLock(data) : nullptr;
    int32_t length = data ? NqMidGetSize(data) : 0;
    // The data is lent for the call: Java reaches it only through the buffer's handle.
    uint32_t loan = o && bytes ? DevNativeBufferLend(bytes, uint32_t(length)) : 0;
    if (loan) {
        ObjHandle* c =
            vm_findClass("com/veltra/svc/klvn/NativeBuffer", true, false, nullptr, true, nullptr);
        LocalFrame f(4);
        ObjHandle* buffer = c ? f.hold(word_ptr<ObjHandle>(vm_callStaticMethod(
                                    nullptr, c, "createInstance",
                                    "(II)Lcom/veltra/svc/klvn/NativeBuffer;", loan, length)))
                              : nullptr;
        if (buffer && clean())
            vm_callMethod(nullptr, o, "wspResponseData", "(Lcom/veltra/svc/klvn/NativeBuffer;)V",
                          buffer);
        clean();
        DevNativeBufferReturn(loan);
    }
    if (data) {
        NqMidUnlock(data);
        NqMidUnref(data);
    }
}

void NqJavaHTTPRequest::onEnd() {
    if (ObjHandle* o = object_of(fObject)) vm_callMethod(nullptr, o, "wspResponseEnd", "()V");
    clean();
    NqReleasePinnedHandles();
    Abort(false); // the action is let go
}

void NqJavaHTTPRequest::onError(int32_t status, MimeHeaderList* headers, NqMID* data) {
    LocalFrame f(4);
    ObjHandle* text = header_text(f, headers);
    const void* body = data ? NqMidLock(data) : nullptr;
    int32_t length = data ? NqMidGetSize(data) : 0;
    ObjHandle* bytes = body && length > 0 ? f.bytes(body, u32(length)) : nullptr;
    if (data) {
        NqMidUnlock(data);
        NqMidUnref(data);
    }
    if (ObjHandle* o = object_of(fObject))
        vm_callMethod(nullptr, o, "wspResponseError", "(ILjava/lang/String;[B)V", status & 0x7FFF,
                      text, bytes);
    clean();
    NqReleasePinnedHandles();
    Abort(false); // the Java side answers errors itself: no dialog, the action let go
}

int32_t NqJavaHTTPRequest::readBody(int32_t offset, void* buffer, int32_t n) {
    if (!fBody) return 0;
    if (!buffer) return fBodyLength;
    if (offset < 0 || offset >= fBodyLength || n <= 0) return 0;
    int32_t count = fBodyLength - offset < n ? fBodyLength - offset : n;
    memcpy(buffer, fBody + offset, size_t(count));
    return count;
}

namespace {

// The string as UTF-8 in a heap block (nil for null or without memory).
char* text_of(const ObjHandle* s) {
    if (!s) return nullptr;
    u32 count = 0;
    vm_stringChars(s, &count);
    u32 size = count * 3 + 1; // UTF-8 takes at most 3 bytes a character
    auto* t = static_cast<char*>(DevMalloc(size));
    if (t) vm_stringToUtf8(s, t, size);
    return t;
}

} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/WSPRequest", "start",
              "(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)Z",
              klvn_native_startRequest) {
    ObjHandle* self = native_object(p[0]);
    const ObjHandle* method = native_object(p[1]);
    const ObjHandle* names = native_object(p[2]);
    const ObjHandle* values = native_object(p[3]);
    if (!self) return native_return(p, 0);
    // Header lists live in the suite's memory handles: a request made before the suite starts
    // brings them up (the suite's own start then finds them running).
    if (!NqMemoryManager_Running()) {
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
    }
    NqJavaHTTPEnsureEvents();
    NqJavaHTTPRequest* r = NqJavaHTTPRequest::Create(self);
    if (!r) return native_return(p, 0);
    native_fields(self)[kNative] = r->id();
    if (const ObjHandle* proxy = native_object(native_fields(self)[kProxyName])) {
        char name[64];
        vm_stringToUtf8(proxy, name, sizeof name);
        r->SetProxy(ProxyFindByName(name));
        // While the request manager runs, the request goes its road: the name is the proxy id
        // of the selection (no provider), and a name it does not know leaves the choice to it.
        if (ReqManGetAvailable()) {
            NqNetProxy* named = NqNetProxy::GetByName(name, nullptr);
            r->SetProxy(named);
            if (named) named->Release(); // the request holds its own reference
        }
    }
    r->SetCacheOption(native_fields(self)[kCacheFlag] == 0);
    MimeHeaderList* headers = MimeHeaderNew();
    u32 count = names ? handle_array_length(names) : 0;
    for (u32 i = 0; headers && i < count; i++) {
        auto* n = word_ptr<ObjHandle>(object_data<u32>(names)[i]);
        auto* v = values && i < handle_array_length(values)
                      ? word_ptr<ObjHandle>(object_data<u32>(values)[i])
                      : nullptr;
        if (!n || !v) continue;
        char name[64], value[256];
        vm_stringToUtf8(n, name, sizeof name);
        vm_stringToUtf8(v, value, sizeof value);
        int32_t id = MimeHeaderNameToId(name);
        if (MimeHeaderIdName(id)) MimeHeaderSetString(headers, id, value); // unknown ones dropped
    }
    char* method_text = text_of(method);
    char* url = text_of(native_object(native_fields(self)[kUrl]));
    const ObjHandle* body = native_object(native_fields(self)[kBody]);
    if (body) {
        // As far as the array goes.
        s32 length = s32(native_fields(self)[kBodyLength]);
        if (length < 0) length = 0;
        if (u32(length) > handle_array_length(body)) length = s32(handle_array_length(body));
        r->SetBody(object_data<u8>(body), length);
    }
    // The request may be cancelled from its own notifications: r is not used after Issue.
    if (method_text && url) r->Issue(url, method_text, headers);
    MimeHeaderFree(headers);
    NqReleasePinnedHandles();
    DevFree(method_text);
    DevFree(url);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/svc/klvn/WSPRequest", "cancel", "()V", klvn_native_cancelRequest) {
    ObjHandle* self = native_object(p[0]);
    NqJavaHTTPRequest* r = self ? NqJavaHTTPRequest::FromId(native_fields(self)[kNative]) : nullptr;
    if (!r) return p;
    native_fields(self)[kNative] = 0;
    r->Cancel();
    NqReleasePinnedHandles();
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/WSPRequest", "abort", "()V", klvn_native_abortRequest) {
    ObjHandle* self = native_object(p[0]);
    if (NqJavaHTTPRequest* r =
            self ? NqJavaHTTPRequest::FromId(native_fields(self)[kNative]) : nullptr)
        r->Stop();
    return p;
}
