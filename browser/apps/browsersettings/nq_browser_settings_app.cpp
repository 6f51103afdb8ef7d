// The browser settings: the key conversions of its store and the tree from the pack.
#include <cstring>

#include "browser/apps/browsersettings/NaBrowserSettingsApp.h"
#include "browser/apps/browsersettings/NaCertificateSetting.h"
#include "browser/apps/browsersettings/NaCurrentCertSetting.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/apps/browsersettings/NaHomepageSetting.h"
#include "browser/apps/browsersettings/NaProxyListSetting.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_string.h"

namespace {

const char* const kScrollSteps[3] = {"line", "halfpage", "fullpage"};
const char* const kEntrySpeeds[4] = {"fast", "medium", "slow", "off"};
constexpr char kEntryKey[] = "ui:entry.cycletime";
constexpr char kEntryCurrent[] = "ui:entry.cycletime.current";

bool same(const char* a, const char* b) {
    return a && b && strcmp(a, b) == 0;
}

// "ui:entry.cycletime.SPEED"
void entry_key(const char* speed, char* out, size_t size) {
    size_t n = strlen(kEntryKey);
    if (n + 1 + strlen(speed) + 1 > size) {
        out[0] = '\0';
        return;
    }
    memcpy(out, kEntryKey, n);
    out[n] = '.';
    strcpy(out + n + 1, speed);
}

} // namespace

bool NaBrowserSettingsValueStore::getString(const char* key, NqString* out) {
    if (same(key, "browser:scroll.pixels")) {
        int32_t v = 0;
        NqConfigGetInt(key, &v);
        out->set(v == -1 ? "halfpage" : v == -2 ? "fullpage" : "line");
        return true;
    }
    if (same(key, "browser:homepage")) {
        if (NqConfigGetNqString(key, out)) return true;
        return NqConfigGetNqString("phone:homepage", out);
    }
    if (same(key, kEntryKey)) {
        NqString current;
        if (!NqConfigGetNqString(kEntryCurrent, &current)) return false;
        for (const char* speed : kEntrySpeeds) {
            char k[64];
            entry_key(speed, k, sizeof k);
            NqString text;
            if (NqConfigGetNqString(k, &text) && text.equals(current)) {
                out->set(speed);
                return true;
            }
        }
        return false;
    }
    return NaSettingsStore::getString(key, out);
}

bool NaBrowserSettingsValueStore::setString(const char* key, const char* text) {
    if (same(key, "browser:scroll.pixels")) {
        int32_t index = 0;
        for (int32_t i = 0; i < 3; i++)
            if (same(text, kScrollSteps[i])) index = i;
        return NqConfigSetInt(key, -index);
    }
    if (same(key, "phone:proxy.current")) {
        NqString stored;
        if (NqConfigGetNqString(key, &stored) && stored.equalsCString(text ? text : ""))
            return true;
        if (!NqConfigSetString(key, text ? text : "")) return false;
        NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
        n.SetNetworkReset(kNetworkResetCode);
        NqSysEvents_Broadcast(&n);
        return true;
    }
    if (same(key, kEntryKey)) {
        const char* speed = kEntrySpeeds[1]; // an unknown option takes the default
        for (const char* s : kEntrySpeeds)
            if (same(text, s)) speed = s;
        char k[64];
        entry_key(speed, k, sizeof k);
        NqString value;
        if (!NqConfigGetNqString(k, &value)) return false;
        return NqConfigSetString(kEntryCurrent, value.text());
    }
    return NaSettingsStore::setString(key, text);
}

bool NaBrowserSettingsValueStore::loadTree(NqRODom* dom) {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return false;
    bool loaded = dom->loadResource(res, kTree);
    res->Release();
    return loaded;
}

NqImage* NaBrowserSettingsValueStore::getDefaultIcon(int32_t) {
    return nullptr;
}

NaSettingElement* NaBrowserSettingsApp::createElement(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement* list = nullptr;
    if (NqRODom::isAttrEqual(node, "type", "proxylist"))
        list = new NaProxyListSetting;
    else if (NqRODom::isAttrEqual(node, "type", "homepage"))
        list = new NaHomepageSetting;
    else if (NqRODom::isAttrEqual(node, "type", "rootcerts") ||
             NqRODom::isAttrEqual(node, "type", "rootcerts-ssl"))
        list = new NaCertificateSetting;
    else if (NqRODom::isAttrEqual(node, "type", "currentcerts"))
        list = new NaCurrentCertSetting;
    else if (NqRODom::isAttrEqual(node, "type", "rootcerts-wtls"))
        list = new NaCurrentCertSetting(TVGetWtlsTrustedCerts);
    if (list) {
        list->setStore(fStore);
        list->setApp(this);
        list->inflate(dom, node);
        if (list->isEmpty()) {
            list->Release();
            return nullptr;
        }
        return list;
    }
    return CreateElement(dom, node);
}

NaBrowserSettingsApp::NaBrowserSettingsApp() : fStore(new NaBrowserSettingsValueStore) {}

NaBrowserSettingsApp::~NaBrowserSettingsApp() {
    // The screens go before the store they read.
    CloseAll();
    fStore->Release();
}

// The application table's factory.
NqApplication* bsettings() {
    return new NaBrowserSettingsApp;
}
