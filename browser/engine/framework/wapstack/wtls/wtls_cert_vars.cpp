// Display variables of a certificate and attributes of the trusted authorities.
#include "browser/engine/framework/wapstack/wtls/wtls_cert_vars.h"

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/net/nq_certificate.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr int32_t kMaxNameLen = 15;
constexpr uint16_t kUtf8 = 106;
constexpr uint32_t kOneDay = 86399;
const char* const kImplied[] = {"OU", "O", "C", "CN"};

// A name field's value: as it stands in UTF-8, else each byte outside printable ASCII as "%xx".
void set_value(NqMID** vars, const char* name, const uint8_t* value, int32_t len,
               uint16_t charset) {
    if (charset == kUtf8) {
        *vars = VarsSetValue(*vars, name, int32_t(strlen(name)),
                             reinterpret_cast<const char*>(value), len);
        return;
    }
    char text[3 * 256 + 1];
    int32_t n = 0;
    for (int32_t i = 0; i < len && n + 3 < int32_t(sizeof text); i++) {
        uint8_t b = value[i];
        if (b >= 32 && b <= 126)
            text[n++] = char(b);
        else
            n += snprintf(text + n, sizeof text - size_t(n), "%%%02x", b);
    }
    *vars = VarsSetValue(*vars, name, int32_t(strlen(name)), text, n);
}

void name_vars(NqMID** vars, const WtlsIdentifier* id, const char* prefix) {
    if (!NQ_CHECK_MSG(id->type == kWtlsIdText, "id->type == IDENTIFIER_TEXT")) return;
    size_t prelen = strlen(prefix);
    char name[kMaxNameLen + 1];
    const uint8_t* title = nullptr;
    int32_t titleLen = 0;
    for (int32_t i = 0; i < 4; i++) {
        const uint8_t* f;
        int32_t n;
        if (!WtlsNameField(id, i, &f, &n)) break;
        NQ_ASSERT_MSG(prelen + strlen(kImplied[i]) <= kMaxNameLen,
                      "prelen + strlen(impliedKeyNames[i]) <= MAXNAMELEN");
        snprintf(name, sizeof name, "%s%s", prefix, kImplied[i]);
        set_value(vars, name, f, n, id->charset);
        // The title: the first of OU, O and CN that is not empty.
        if (!title && i != 2 && n > 0) {
            title = f;
            titleLen = n;
        }
    }
    snprintf(name, sizeof name, "%stitle", prefix);
    set_value(vars, name, title ? title : reinterpret_cast<const uint8_t*>(""), titleLen,
              id->charset);
    const uint8_t* f;
    int32_t n;
    for (int32_t i = 4; WtlsNameField(id, i, &f, &n); i++) {
        const uint8_t* eq = static_cast<const uint8_t*>(memchr(f, '=', size_t(n)));
        if (!eq) continue;
        int32_t keyLen = int32_t(eq - f);
        if (keyLen <= 0 || prelen + size_t(keyLen) > kMaxNameLen) continue;
        snprintf(name, sizeof name, "%s%.*s", prefix, int(keyLen),
                 reinterpret_cast<const char*>(f));
        if (VarsFindName(*vars, name)) continue;
        set_value(vars, name, eq + 1, n - keyLen - 1, id->charset);
    }
}

bool decode_trusted(int32_t index, WtlsCertInfo* info) {
    const WtlsTrustedCert* t = WtlsTrustedGet(index);
    if (!t) return false;
    const uint8_t* p = t->data;
    *info = WtlsCertInfo{};
    return WtlsCertDecode(&p, t->data + t->length, info) == kCertOk;
}

NqMID* bytes_handle(const void* data, int32_t len) {
    NqMID* mid = NqMidNew(len);
    if (!mid) return nullptr;
    if (len > 0) {
        void* p = NqMidLock(mid);
        memcpy(p, data, size_t(len));
        NqMidUnlock(mid);
    }
    return mid;
}

} // namespace

void WtlsCertToVarsAt(const WtlsCertInfo* info, NqMID** vars, uint32_t now) {
    if (!info || !vars) return;
    char date[128];
    NqCertificate::FormatPhoneDate(info->notBefore, date, sizeof date);
    *vars = VarsSetValueStr(*vars, "valid_not_before", date);
    if (info->notAfter > now && info->notAfter - now > kOneDay) {
        NqCertificate::FormatPhoneDate(info->notAfter, date, sizeof date);
        *vars = VarsSetValueStr(*vars, "valid_not_after", date);
        *vars = VarsSetValueStr(*vars, "expiry_label", "until");
    } else {
        uint32_t left = info->notAfter > now ? info->notAfter - now : 0;
        snprintf(date, sizeof date, "%02u:%02u", left / 3600, left / 60 % 60);
        *vars = VarsSetValueStr(*vars, "valid_not_after", date);
        *vars = VarsSetValueStr(*vars, "expiry_label", "in");
    }
    name_vars(vars, &info->issuer, "issuer_");
    name_vars(vars, &info->subject, "subject_");
}

void WtlsCertToVars(const WtlsCertInfo* info, NqMID** vars) {
    WtlsCertToVarsAt(info, vars, DevGetTimeOfDay());
}

bool WtlsTrustedToVars(int32_t index, NqMID** vars) {
    WtlsCertInfo info;
    if (!vars || !decode_trusted(index, &info)) return false;
    WtlsCertToVars(&info, vars);
    return true;
}

NqMID* WtlsTrustedAttribute(int32_t index, const char* name) {
    const WtlsTrustedCert* t = WtlsTrustedGet(index);
    WtlsCertInfo info;
    if (!t || !name || !decode_trusted(index, &info)) return nullptr;
    if (!strcmp(name, "keyhashsha")) return bytes_handle(t->keyHash, 20);
    if (!strcmp(name, "version")) return bytes_handle(&info.version, 1);
    if (!strcmp(name, "algorithm")) return bytes_handle(&info.sigAlg, 1);
    if (!strcmp(name, "validnotbefore")) return bytes_handle(&info.notBefore, 4);
    if (!strcmp(name, "validnotafter")) return bytes_handle(&info.notAfter, 4);
    const WtlsIdentifier* id = !strcmp(name, "issuer")    ? &info.issuer
                               : !strcmp(name, "subject") ? &info.subject
                                                          : nullptr;
    if (!id) return nullptr;
    if (!NQ_CHECK_MSG(id->type == kWtlsIdText, "!\"illegal identifier!\""))
        return bytes_handle("", 0);
    // The identifier as encoded: type, character set, length, then the name.
    return bytes_handle(id->name - 4, id->nameLen + 4);
}

int32_t WtlsGetServerCert(NqNetProxyInstance* proxy, uint8_t* data, int32_t* length) {
    return WspProxyGetCert(proxy, data, length);
}
