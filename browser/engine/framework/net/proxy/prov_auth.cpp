// Proxy authentication of a logical proxy (pxauthinfo..K).
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"

#include <cstring>

bool ProxyReadAuthInfo(int32_t n, uint8_t scheme, NqMID** user, NqMID** password) {
    *user = *password = nullptr;
    const char* wanted = scheme == 1 ? "HTTP-BASIC" : scheme == 2 ? "HTTP-DIGEST" : nullptr;
    if (!wanted) return false;
    char key[kProxyKeySize];
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                  "browser:pxlogical..%d.pxauthinfo", n))
        return false;
    int32_t entries[kProxyMostIndexes];
    int32_t count = ProxyChildIndexes(key, entries, kProxyMostIndexes);
    for (int32_t i = 0; i < count; i++) {
        char type[kProxyPortSize];
        if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                      "browser:pxlogical..%d.pxauthinfo..%d.pxauth-type", n, entries[i]) ||
            !ProxyReadText(key, type, sizeof type, "pvaluesize <= sizeof(pvalue)") ||
            strcmp(type, wanted) != 0)
            continue;
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                 "browser:pxlogical..%d.pxauthinfo..%d.pxauth-id", n, entries[i]);
        NqMID* id = nullptr;
        if (!NqConfigGetStringMID(key, &id) || !id) {
            NqMID* client = nullptr;
            if (!NetGetClientId(&client) || !client) continue;
            id = client;
        }
        *user = id;
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                 "browser:pxlogical..%d.pxauthinfo..%d.pxauth-pw", n, entries[i]);
        if (!NqConfigGetStringMID(key, password)) *password = nullptr;
        return true;
    }
    return false;
}
