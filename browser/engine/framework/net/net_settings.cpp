// Network settings (see nq_net_settings.h).
#include "browser/engine/framework/net/nq_net_settings.h"

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_config.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr char kProduct[] = "VU.Vovazav";
constexpr char kVersion[] = "7.0.2.3.g.1.110 (GUI)";
constexpr char kTrailerDefault[] = "MMP/2.0";
constexpr char kTrailerKey[] = "browser:user-agent-trailer";

// A text setting of 1 to max bytes as a new handle; null when absent, empty or longer.
NqMID* setting(const char* key, int32_t max) {
    NqMID* value = nullptr;
    if (!NqConfigGetStringMID(key, &value) || !value) return nullptr;
    int32_t length = int32_t(strlen(static_cast<const char*>(NqMidGetPtr(value))));
    if (length == 0 || length > max) {
        NqMidUnref(value);
        return nullptr;
    }
    return value;
}

NqMID* text_mid(const char* text) {
    return NqMidFromCString(text, 4);
}

void cert_key(char* key, int32_t size, int32_t index, bool user) {
    snprintf(key, size_t(size), "%s:%s..%d.%s", "browser", "cacertificate", int(index),
             user ? "userstate" : "operatorstate");
}

} // namespace

// The built-in roots: none is shipped yet (the table is the place for them).
const NetWtlsRootCert kBuiltInRoots[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t kBuiltInRootCount = 0;

int32_t NetBuiltInWtlsRootCount() {
    return kBuiltInRootCount;
}

bool NetGetWtlsRootCert(int32_t index, NetWtlsRootCert* cert) {
    if (!cert || index < 0) return false;
    *cert = NetWtlsRootCert{};
    if (index < kBuiltInRootCount) {
        *cert = kBuiltInRoots[index];
        return true;
    }
    char key[64];
    snprintf(key, sizeof key, "%s:%s.%s.%i", "phone", "wtls", "rootcert.",
             int(index - kBuiltInRootCount));
    int32_t size = 0;
    if (!NqConfigGetBinaryBuf(key, nullptr, &size) || size <= 0) return false;
    void* block = NqMalloc(size);
    if (!block) return false;
    int32_t read = size;
    if (!NqConfigGetBinaryBuf(key, block, &read) || read != size) {
        NqFree(block);
        return false;
    }
    *cert = NetWtlsRootCert{0, static_cast<const uint8_t*>(block), size, nullptr, block};
    return true;
}

void NetFreeWtlsRootCert(NetWtlsRootCert* cert) {
    if (!cert) return;
    NqFree(cert->owned);
    *cert = NetWtlsRootCert{};
}

int32_t NetCountWtlsRootCerts() {
    int32_t n = kBuiltInRootCount;
    while (n < kNetMostWtlsRoots) {
        NetWtlsRootCert cert;
        if (!NetGetWtlsRootCert(n, &cert)) break;
        NetFreeWtlsRootCert(&cert);
        n++;
    }
    return n;
}

bool NetConvertClientId(const uint8_t* id, int32_t length, char* text, int32_t size) {
    if (!id || length < 1) return false;
    char digit;
    int32_t start;
    switch (id[0]) {
    case 2:
        digit = '4', start = 4;
        break;
    case 3:
    case 6:
        digit = '2', start = 4;
        break;
    case 4:
        if (length != 15) return false;
        digit = '6', start = 1;
        break;
    case 5:
        digit = '5', start = 4;
        break;
    default:
        return false; // 0 and 1 name no id; above 6 is unknown
    }
    int32_t end = length - 2;
    if (end < start || end - start + 2 > size) return false;
    int32_t n = 0;
    text[n++] = digit;
    for (int32_t i = start; i < end; i++) {
        if (id[i] > 9) return false;
        text[n++] = char('0' + id[i]);
    }
    text[n] = '\0';
    return true;
}

bool NetGetClientId(NqMID** value) {
    if (!value) return false;
    *value = setting("phone:client-id", 65535);
    if (*value) return true;
    uint8_t id[36];
    int32_t length = 0;
    if (DevGetClientId(id, int32_t(sizeof id), &length) != 0 || length <= 0) return false;
    if (length > int32_t(sizeof id)) length = int32_t(sizeof id);
    char text[40];
    if (!NetConvertClientId(id, length, text, int32_t(sizeof text))) return false;
    *value = text_mid(text);
    return true;
}

NqMID* NetGetUaProfUrl() {
    return setting("phone:uaprof..0.url", 65535);
}

bool NetProvCertEnabled(int32_t index, bool user) {
    if (!NQ_CHECK(index < kNetCertIndexLimit) || index < 0) return true;
    char key[64], value[8];
    cert_key(key, sizeof key, index, user);
    int32_t length = sizeof value;
    if (!NqConfigGetStringBuf(key, value, &length) || length >= int32_t(sizeof value)) return true;
    value[length] = '\0';
    return strcmp(value, "off") != 0;
}

void NetProvSetCertState(int32_t index, bool user, bool on) {
    if (!NQ_CHECK(index < kNetCertIndexLimit) || index < 0) return;
    char key[64];
    cert_key(key, sizeof key, index, user);
    NqConfigSetString(key, on ? "on" : "off");
}

bool NetProvCertUsable(int32_t index) {
    return NetProvCertEnabled(index, true) && NetProvCertEnabled(index, false);
}

NqMID* NetGetUserAgentName(int32_t appType) {
    NQ_ASSERT(appType < kLast_NqNetAppType);
    if (NqMID* name = NqNetConfigGet(kTypeNetConfigUserAgentName)) return name;
    if (NqMID* name = setting("browser:user-agent-name", kNetUserAgentPartMax)) return name;
    char text[64];
    snprintf(text, sizeof text, "%s/%s", kProduct, kVersion);
    return text_mid(text);
}

const char* NetConfigDefault(int32_t attr) {
    if (!NQ_CHECK(attr >= 0 && attr <= kTypeNetConfigLastStringAttr)) return nullptr;
    static const char* const kDefaults[] = {nullptr, "", kTrailerDefault};
    return kDefaults[attr];
}

void NetSettingsInstallDefaults() {
    if (NqConfigGetType(kTrailerKey) == 4) NqConfigSetString(kTrailerKey, kTrailerDefault);
}

NqMID* NetGetStringAttr(int32_t attr) {
    if (!NQ_CHECK(attr >= 0 && attr <= kTypeNetConfigLastStringAttr)) return nullptr;
    switch (attr) {
    case kTypeNetConfigUserAgent:
        return setting("browser:user-agent", 65535);
    case kTypeNetConfigUserAgentName:
        NqAssertFailed("use NqNetSetUAName", __FILE__, __LINE__);
        return nullptr;
    default:
        if (NqMID* trailer = setting(kTrailerKey, kNetUserAgentPartMax)) return trailer;
        return text_mid(NetConfigDefault(attr));
    }
}

NqMID* NetConfigGetAttr(int32_t attr) {
    if (NqMID* value = NqNetConfigGet(attr)) return value;
    return NetGetStringAttr(attr);
}

bool NetUserAgentUnset() {
    return NqConfigGetType("browser:user-agent") == 4;
}

bool NetUserAgentDefaulted() {
    return NqNetConfigUserAgentEmpty() && NetUserAgentUnset();
}

