// Settings trees from any mark-up through the settings engine: the first byte picks which of
// a few boolean settings are set (for "enabled-prov" and "disabled-prov"), the rest is the tree.
// Beside the engine's own types the browser's "homepage", "proxylist" and certificate lists
// ("rootcerts", "rootcerts-ssl", "currentcerts", "rootcerts-wtls") are made as the browser
// settings make them (the proxies those list are the configuration's, none here; the root
// lists read the build's root store, the current connection has no chain).
// Whatever the depth, types and attributes, the built tree holds no element deeper than the
// screens the stack can hold, every row answers its texts, find answers for any name, and the
// heap stays sound.
#include <cstdint>
#include <cstring>

#include "browser/apps/browsersettings/NaCertificateSetting.h"
#include "browser/apps/browsersettings/NaCurrentCertSetting.h"
#include "browser/apps/browsersettings/NaHomepageSetting.h"
#include "browser/apps/browsersettings/NaProxyListSetting.h"
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/apps/nq_appctx.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

const char* const kKeys[4] = {"a", "b", "c", "d"};

class FuzzStore : public NaSettingsStore {
  public:
    bool getString(const char* key, NqString* out) override {
        out->set(key);
        return true;
    }
    bool setString(const char*, const char*) override { return true; }
    bool getInt(const char* key, int32_t* out) override {
        *out = int32_t(strlen(key)) * 7 % 5; // equal ranks happen
        return true;
    }
    bool setInt(const char*, int32_t) override { return true; }
    bool getBool(const char* key, bool* out) override {
        for (int32_t i = 0; i < 4; i++)
            if (strcmp(key, kKeys[i]) == 0) {
                *out = bits & (1u << i);
                return true;
            }
        *out = false;
        return false;
    }
    bool loadTree(NqRODom* dom) override { return dom->parseText(text, length, nullptr, true); }
    NqImage* getDefaultIcon(int32_t) override { return nullptr; }

    uint32_t bits = 0;
    const char* text = nullptr;
    int32_t length = 0;
};

class FuzzApp : public NaSettingsApp {
  public:
    explicit FuzzApp(FuzzStore* store) : fStore(store) {}
    NaSettingsStore* getStore() override { return fStore; }

  private:
    FuzzStore* fStore;
};

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_events(nq_fuzz::kSystemEvents);
    new NqEventQ(1);
}

// Every element the factory answered, with whether it is a list. An address the allocator
// gives again replaces the earlier entry, so a live element's entry is its own.
struct Made {
    const NaSettingElement* element;
    bool list;
};
Made g_made[8192];
int32_t g_madeCount;

bool is_list(const NaSettingElement* e) {
    for (int32_t k = 0; k < g_madeCount; k++)
        if (g_made[k].element == e) return g_made[k].list;
    __builtin_trap(); // an element the factory never answered
}

// A root list's rows as its page reads them: every row names its certificate.
NaSettingElement* read_roots(NaCertificateSetting* e) {
    NaRootCertSource* rows = e->getSource();
    rows->reload();
    NqString s;
    for (int32_t i = 0; i < rows->getRowCount(); i++)
        if (!rows->getString(&s, 0, i) || !rows->at(i)) __builtin_trap();
    return e;
}

// A chain's rows (none without a secure connection) with their details.
NaSettingElement* read_chain(NaCurrentCertSetting* e, NaCurrentCertSetting::ChainProc chain) {
    NaCurrentCertSource* rows = e->getSource();
    rows->reload(chain);
    NqString s;
    for (int32_t i = 0; i < rows->getRowCount(); i++)
        if (!rows->getString(&s, 0, i) || !rows->detailsAt(i)) __builtin_trap();
    return e;
}

class RecordingApp : public FuzzApp {
  public:
    using FuzzApp::FuzzApp;
    // The browser settings' own types, made and inflated as their application does.
    NaSettingElement* browserElement(const NqRODom* dom, const NqRODomNode* node) {
        NaSettingElement* e = nullptr;
        if (NqRODom::isAttrEqual(node, "type", "homepage"))
            e = new NaHomepageSetting;
        else if (NqRODom::isAttrEqual(node, "type", "proxylist"))
            e = new NaProxyListSetting;
        else if (NqRODom::isAttrEqual(node, "type", "rootcerts") ||
                 NqRODom::isAttrEqual(node, "type", "rootcerts-ssl"))
            e = read_roots(new NaCertificateSetting);
        else if (NqRODom::isAttrEqual(node, "type", "currentcerts"))
            e = read_chain(new NaCurrentCertSetting, nullptr);
        else if (NqRODom::isAttrEqual(node, "type", "rootcerts-wtls"))
            e = read_chain(new NaCurrentCertSetting(TVGetWtlsTrustedCerts), TVGetWtlsTrustedCerts);
        if (!e) return nullptr;
        e->setStore(getStore());
        e->setApp(this);
        e->inflate(dom, node);
        if (e->isEmpty()) {
            e->Release();
            return nullptr;
        }
        return e;
    }
    NaSettingElement* createElement(const NqRODom* dom, const NqRODomNode* node) override {
        const char* type = NqRODom::GetAttr(node, "type");
        NaSettingElement* e = browserElement(dom, node);
        if (!e) e = NaSettingsApp::createElement(dom, node);
        if (!e) return e;
        bool list = type && strcmp(type, "list") == 0;
        for (int32_t k = 0; k < g_madeCount; k++)
            if (g_made[k].element == e) {
                g_made[k].list = list;
                return e;
            }
        if (g_madeCount < 8192) g_made[g_madeCount++] = Made{e, list};
        return e;
    }
};

// Depth counts from 1 at the root.
void walk(NaSettingElement* e, int32_t depth, NaSettingElement* root) {
    if (depth > kNaSettingsMaxStack) __builtin_trap();
    if (e->isEmpty()) __builtin_trap(); // empty elements never stay in the tree
    NqString s;
    e->getValueText(&s);
    e->getTitle();
    if (!e->getName() || root->find(e->getName()) == nullptr) __builtin_trap();
    if (!is_list(e)) return;
    NaSettingListDataSource* rows = static_cast<NaSettingList*>(e)->getSource();
    for (int32_t i = 0; i < rows->getRowCount(); i++) {
        if (!rows->getString(&s, 0, i)) __builtin_trap();
        rows->getString(&s, 1, i);
        walk(rows->at(i), depth + 1, root);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    start();
    NqSetCurrAppCtx(1);
    FuzzStore* store = new FuzzStore;
    store->bits = data[0];
    store->text = reinterpret_cast<const char*>(data + 1);
    store->length = int32_t(size - 1);
    g_madeCount = 0;
    RecordingApp* app = new RecordingApp(store);
    if (app->LoadRoot(store)) {
        NaSettingElement* root = app->getRoot();
        walk(root, 1, root);
        root->find("x");
        root->find(nullptr);
    }
    app->Release();
    store->Release();
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
