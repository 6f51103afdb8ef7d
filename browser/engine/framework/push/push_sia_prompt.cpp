// The session-initiation prompt (push_sia.h): an alert asking the user to fetch push data that
// a proxy holds, the proxies it is shown for, and the "sia" service that answers the alert.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_sia.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/event/nq_event_handler.h"

namespace {

constexpr const char* kCategory = "SIA";
constexpr const char* kSubtype = "sia";
constexpr uint8_t kPresentation = 9;
constexpr int32_t kParamProxyId = 6, kParamCriteria = 9, kParamName = 10, kParamAddress = 11;
// After the alert list (3005), whose alerts it reads at its start.
constexpr int32_t kSiaPromptLevel = 3006;

// The proxies an alert is shown for, each with one reference and a status callback.
struct Prompt {
    NqNetProxyInstance* held[kSiaPromptMax];
    NqMutex lock;
    bool registered;
};
Prompt& P() {
    static Prompt p;
    return p;
}

struct Locked {
    Locked() { P().lock.lock(); }
    ~Locked() { P().lock.unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

int32_t slot_of(NqNetProxyInstance* proxy) {
    for (int32_t i = 0; i < kSiaPromptMax; i++)
        if (P().held[i] == proxy) return i;
    return -1;
}

// The proxy's criteria block, or null.
NqMID* criteria_of(NqNetProxyInstance* proxy) {
    NqMID* key = nullptr;
    if (!ProxyGetParamMID(proxy, kParamCriteria, &key)) return nullptr;
    if (key && NqMidGetSize(key) <= 0) {
        NqMidUnref(key);
        key = nullptr;
    }
    return key;
}

struct KeyMatch {
    const uint8_t* key;
    int32_t length;
};
bool same_key(const void* key, int32_t length, void* context) {
    auto* m = static_cast<KeyMatch*>(context);
    return length == m->length && memcmp(key, m->key, size_t(length)) == 0;
}

// The id of the SIA alert with the key, 0 when none.
uint32_t alert_for(NqMID* key) {
    KeyMatch m{static_cast<const uint8_t*>(NqMidGetPtr(key)), NqMidGetSize(key)};
    uint32_t id = 0;
    return NqAlertFindByKey(kCategory, kSubtype, same_key, &m, &id) ? id : 0;
}

void status_changed(NqNetProxyInstance* proxy, int32_t state, void*);

void release_slot(int32_t i) {
    NqNetProxyInstance* proxy = P().held[i];
    P().held[i] = nullptr;
    if (!proxy) return;
    ProxyRemoveStatusCallback(proxy, status_changed, nullptr);
    ProxyRelease(proxy);
}

// Holds the proxy (a reference of its own); false when the four places are taken.
bool hold(NqNetProxyInstance* proxy) {
    if (slot_of(proxy) >= 0) return true;
    int32_t i = slot_of(nullptr);
    if (i < 0) return false;
    ProxyAddRef(proxy);
    P().held[i] = proxy;
    ProxyAddStatusCallback(proxy, status_changed, nullptr);
    return true;
}

// A session up: its alert goes and the proxy is let go.
void status_changed(NqNetProxyInstance* proxy, int32_t state, void*) {
    if (state != kProxyConnected) return;
    Locked locked;
    int32_t i = slot_of(proxy);
    if (i < 0) return;
    if (NqMID* key = criteria_of(proxy)) {
        if (uint32_t id = alert_for(key)) NqAlertRemove(id);
        NqMidUnref(key);
    }
    PushObserve("sia prompt: session up, alert removed");
    release_slot(i);
}

// A parameter's text in 64 bytes (through the proxy's own parameter operation, which a group
// answers from its member), "????" when the proxy has none.
void param_text(NqNetProxyInstance* proxy, int32_t index, char out[64]) {
    int32_t length = 63;
    bool got = proxy->fMethods && proxy->fMethods->GetParam
                   ? proxy->fMethods->GetParam(proxy, index, out, &length)
                   : ProxyGetParam(proxy, index, out, &length);
    if (!got || length <= 0) {
        strcpy(out, "????");
        return;
    }
    out[length < 63 ? length : 63] = 0;
}

// The prompt's texts (the network resource strings 0x100 to 0x104): the suite's resource image
// holds no network strings, so the English texts stand for every locale.
const char* const kTexts[] = {"Push Data Waiting", "You have push data waiting on %n",
                              "The push gateway is proxy %p at address %a", "Fetch", "Ignore"};

// The text with %p, %n and %a replaced by the proxy id, name and address.
void fill(const char* pattern, const char* id, const char* name, const char* address, char* out,
          size_t size) {
    size_t n = 0;
    for (const char* p = pattern; *p && n + 1 < size; p++) {
        const char* with = nullptr;
        if (p[0] == '%' && p[1] == 'p')
            with = id;
        else if (p[0] == '%' && p[1] == 'n')
            with = name;
        else if (p[0] == '%' && p[1] == 'a')
            with = address;
        if (!with) {
            out[n++] = *p;
            continue;
        }
        for (; *with && n + 1 < size; with++)
            out[n++] = *with;
        p++;
    }
    out[n] = 0;
}

// "PREFIX?criteria=HEX" of the key.
void response_url(const char* prefix, NqMID* key, char* out, size_t size) {
    int32_t length = NqMidGetSize(key);
    const auto* k = static_cast<const uint8_t*>(NqMidGetPtr(key));
    size_t n = size_t(snprintf(out, size, "%s?criteria=", prefix));
    for (int32_t i = 0; i < length && n + 3 <= size; i++)
        n += size_t(snprintf(out + n, size - n, "%02X", k[i]));
}

// The criteria block of "criteria=HEX", or null.
NqMID* decode_query(const char* query) {
    const char* at = query && strncmp(query, "criteria=", 9) == 0 ? query : nullptr;
    if (!at) return nullptr;
    at += 9;
    size_t digits = strspn(at, "0123456789abcdefABCDEF");
    if (digits == 0 || digits % 2 || digits / 2 > size_t(kNqAlertMaxKey)) return nullptr;
    NqMID* block = NqMidNew(int32_t(digits / 2));
    if (!block) return nullptr;
    auto* b = static_cast<uint8_t*>(NqMidLock(block));
    for (size_t i = 0; i < digits / 2; i++) {
        unsigned v = 0;
        sscanf(at + 2 * i, "%2x", &v);
        b[i] = uint8_t(v);
    }
    NqMidUnlock(block);
    return block;
}

// The "sia" service: path "activate" with the query "criteria=HEX" starts the proxy's session,
// any other path forgets the proxy's prompt; either only for a proxy whose prompt is shown.
bool service(uint16_t, const char* path, NqEvent*, int32_t* result, NqEvent* request) {
    *result = 1;
    if (!path) return false;
    if (strncmp(path, "sia:", 4) == 0) path += 4;
    const char* mark = strchr(path, '?');
    size_t verb = mark ? size_t(mark - path) : strlen(path);
    const char* query = mark ? mark + 1 : nullptr;
    if (!query && request)
        query = NqServiceEvent::FromEvent(request)
                    ? NqServiceEvent::FromEvent(request)->getURLQuery()
                    : nullptr;
    NqMID* block = decode_query(query);
    NqNetProxyInstance* proxy =
        block ? ProxyFind(kBlock_ProxyCriteria, block, kEnd_ProxyCriteria) : nullptr;
    if (block) NqMidUnref(block);
    if (!proxy) {
        PushObserve("sia service: no proxy for %.*s", int(verb), path);
        return false;
    }
    bool activate = verb == 8 && strncmp(path, "activate", 8) == 0;
    // Only an answer to a prompt shown: a "sia:" link of any page must not open sessions.
    bool asked;
    {
        Locked locked;
        asked = slot_of(proxy) >= 0;
    }
    if (!asked) {
        PushObserve("sia service: no prompt for the proxy");
        ProxyRelease(proxy);
        return false;
    }
    PushObserve("sia service: %s", activate ? "activate" : "delete");
    SiaPromptForget(proxy); // answered
    if (activate) {
        ProxyAddRef(proxy);
        PushSessionStart(proxy, 1);
    }
    ProxyRelease(proxy);
    return false;
}

bool take_existing(const void* key, int32_t length, void*) {
    NqMID* block = NqMidFromBytes(key, length, 0);
    NqNetProxyInstance* proxy =
        block ? ProxyFind(kBlock_ProxyCriteria, block, kEnd_ProxyCriteria) : nullptr;
    if (block) NqMidUnref(block);
    if (proxy) {
        hold(proxy);
        ProxyRelease(proxy);
    }
    return false; // every alert of the category
}

class SiaPromptInit : public NqInitObject {
  public:
    SiaPromptInit() : NqInitObject(kSiaPromptLevel) {}
    void Init() override { SiaPromptStart(); }
    void Terminate() override { SiaPromptStop(); }
};
SiaPromptInit gSiaPromptInit;

} // namespace

void SiaAskUser(NqNetProxyInstance* proxy) {
    if (!proxy) return;
    Locked locked;
    if (slot_of(proxy) >= 0) return;
    NqMID* key = criteria_of(proxy);
    if (!key) {
        PushObserve("sia prompt: the proxy has no criteria block");
        return;
    }
    if (alert_for(key)) {
        NqMidUnref(key);
        return;
    }
    char id[64], name[64], address[64];
    param_text(proxy, kParamProxyId, id);
    param_text(proxy, kParamName, name);
    param_text(proxy, kParamAddress, address);
    char text[384], details[384];
    fill(kTexts[1], id, name, address, text, sizeof text);
    fill(kTexts[2], id, name, address, details, sizeof details);
    char accept[2 * kNqAlertMaxKey + 40], drop[2 * kNqAlertMaxKey + 40];
    response_url("sia:activate", key, accept, sizeof accept);
    response_url("sia:delete", key, drop, sizeof drop);
    NqAlertImpl* alert =
        NqAlertCreate(kTexts[0], text, kCategory, kNqAlertPriorityMedium, kSubtype);
    if (!alert) {
        NqMidUnref(key);
        return;
    }
    NqAlertSetDetails(alert, details);
    NqAlertSetPresentation(alert, kPresentation);
    NqAlertSetKey(alert, NqMidGetPtr(key), NqMidGetSize(key));
    NqAlertAddResponse(alert, kTexts[3], 1, true, accept);
    NqAlertAddResponse(alert, kTexts[4], 3, false, drop);
    uint32_t posted = NqAlertPost(alert);
    NqAlertRelease(alert);
    NqMidUnref(key);
    if (posted && hold(proxy)) PushObserve("sia prompt: %s", text);
}

void SiaPromptForget(NqNetProxyInstance* proxy) {
    Locked locked;
    int32_t i = slot_of(proxy);
    if (i >= 0) release_slot(i);
}

int32_t SiaPromptHeld() {
    Locked locked;
    int32_t n = 0;
    for (NqNetProxyInstance* p : P().held)
        n += p != nullptr;
    return n;
}

void SiaPromptStart() {
    if (!P().registered && !NqService::IsRegistered("sia"))
        P().registered = NqService::RegisterProc("sia", &service);
    Locked locked;
    uint32_t id = 0;
    NqAlertFindByKey(kCategory, kSubtype, take_existing, nullptr, &id);
}

void SiaPromptStop() {
    Locked locked;
    for (int32_t i = 0; i < kSiaPromptMax; i++)
        release_slot(i);
    if (P().registered) NqEventHandler::Unregister("sia", NqEventHandler::kGlobal_Search);
    P().registered = false;
}
