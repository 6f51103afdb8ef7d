// The widget base, the widget factory by type and name, and the soft-key commands of widgets.
#include <cstring>
#include <new>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_factory_list.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/menu/NqTabMenuView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/NqStockWidgets.h"

namespace {

NqFactoryList<NqWidget::Factory> g_factories;
NqWidgetSoftKeyCmds g_defaults;

constexpr const char* kNames[NqWidget::kTypeCount] = {
    nullptr, "button",   "checkbox",        "radiogroup", "image",       "layer",
    "menu",  "progress", "progressview",    "scrollbar",  "softkeyview", "tabmenu",
    "text",  "textedit", "textinputstatus", "titlebar",   "view"};
constexpr const char* kCommands = "none,mark,markall,select,unmark,unmarkall";

// The skin of the application the widget is made in, with a reference of the widget's own; a
// widget made outside every application is reported and takes the current skin.
NqUISkin* app_skin() {
    NqApplication* app = NqApplication::GetCurrApp();
    NQ_ASSERT_MSG(app, "app");
    NqUISkin* skin = app ? app->getSkin() : nullptr;
    if (!skin) return NqUISkin::GetCurrent();
    NqUISkin::AddRef(skin);
    return skin;
}

} // namespace

NqWidget::NqWidget(uint32_t flags) : NqView(flags), fSkin(app_skin()) {}

NqWidget::~NqWidget() {
    NqUISkin::Release(fSkin);
    fSkin = nullptr;
}

NqWidgetSoftKeyCmds* NqWidget::getSoftKeyCmds() {
    return nullptr;
}

void NqWidget::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqView::inflate(dom, node);
    if (!dom || !node) return;
    const NqRODomNode* cmds = NqRODom::FirstChild(node, "softkey-cmds");
    NqWidgetSoftKeyCmds* own = cmds ? getSoftKeyCmds() : nullptr;
    if (own) ParseSoftkeyCmds(own, dom, cmds);
}

NqView* NqWidget::Create(int32_t type, uint32_t flags) {
    if (NqView* v = g_factories.ask(static_cast<const char*>(nullptr), type, flags)) return v;
    if (type == kNone) return nullptr;
    if (type < 0 || type >= kTypeCount) {
        NQ_ASSERT_MSG(false, "!\"bad widget_type enum\"");
        return nullptr;
    }
    if (type == kView) return new NqView(flags & NqView::kViewFlagsMask);
    if (type == 5) return new NqViewLayer(flags & NqView::kViewFlagsMask);
    if (type == NqMenuView::kWidgetType) return NqMenuView_New(flags);
    if (type == NqTabMenuView::kWidgetType) return NqTabMenuView_New(flags);
    return NqStockWidgets_Create(type, flags); // nil for a type the module has none of
}

NqView* NqWidget::CreateByName(const char* name, uint32_t flags) {
    if (!name) return nullptr;
    if (NqView* v = g_factories.ask(name, int32_t(0), flags)) return v;
    for (int32_t t = 1; t < kTypeCount; t++)
        if (strcmp(kNames[t], name) == 0) return Create(t, flags);
    return nullptr;
}

void NqWidget::RegisterFactory(Factory factory) {
    g_factories.add(factory);
}

void NqWidget::UnregisterFactory(Factory factory) {
    g_factories.remove(factory);
}

// --- soft-key commands -----------------------------------------------------------------------

NqWidgetSoftKeyCmds::~NqWidgetSoftKeyCmds() {
    clear();
}

void NqWidgetSoftKeyCmds::clear() {
    for (int32_t i = 0; i < fCount; i++)
        fItems[i].~NqWidgetSoftKeyCmd();
    if (fItems) NqFree(fItems);
    fItems = nullptr;
    fCount = fCapacity = 0;
}

const NqWidgetSoftKeyCmd* NqWidgetSoftKeyCmds::find(int32_t command) const {
    for (int32_t i = 0; i < fCount; i++)
        if (fItems[i].fCommand == command) return &fItems[i];
    return nullptr;
}

void NqWidgetSoftKeyCmds::append(const NqWidgetSoftKeyCmd& cmd) {
    if (fCount == fCapacity) {
        int32_t cap = fCapacity ? fCapacity * 2 : 4;
        auto* items = static_cast<NqWidgetSoftKeyCmd*>(
            NqMallocEx(cap * int32_t(sizeof(NqWidgetSoftKeyCmd)), kNqMemSeverityFatal));
        for (int32_t i = 0; i < fCount; i++) {
            new (&items[i]) NqWidgetSoftKeyCmd(fItems[i]);
            fItems[i].~NqWidgetSoftKeyCmd();
        }
        if (fItems) NqFree(fItems);
        fItems = items;
        fCapacity = cap;
    }
    new (&fItems[fCount++]) NqWidgetSoftKeyCmd(cmd);
}

void NqWidget::ParseSoftkeyCmds(NqWidgetSoftKeyCmds* list, const NqRODom* dom,
                                const NqRODomNode* element) {
    if (!dom || !element) return;
    if (!list) list = &g_defaults;
    list->fLocale = NqLocale::GetCurrent();
    NqRODom::ElementIterator it(dom, element, "cmd");
    while (const NqRODomNode* c = it.Next()) {
        int32_t command = NqRODom::findAttrList(c, "command", kCommands, ',');
        if (command < 0) continue;
        NqWidgetSoftKeyCmd cmd{command, 0, 0, NqString()};
        cmd.fIntent = uint8_t(NqSoftKeys::getIntAttr(dom, c, "intent", 0));
        dom->getAttrResID(c, "label", &cmd.fLabelID);
        dom->findString(c, "label", &cmd.fLabel);
        if (cmd.fLabel.isEmpty() && cmd.fIntent == 0) continue;
        list->append(cmd);
    }
}

NqWidgetSoftKeyCmds* NqWidget::GetDefaultSoftKeyCmds() {
    int32_t locale = NqLocale::GetCurrent();
    if (g_defaults.count() && locale != g_defaults.fLocale) {
        NqResources* res = NqResourceFactory::OpenSystem();
        for (int32_t i = 0; res && i < g_defaults.count(); i++)
            if (g_defaults.at(i).fLabelID)
                res->getString(g_defaults.at(i).fLabelID, &g_defaults.at(i).fLabel);
        if (res) res->Release();
        g_defaults.fLocale = locale;
    }
    return &g_defaults;
}

bool NqWidget::addSoftKeyCmd(NqView* widget, NqWidgetSoftKeyCmds* own, NqSoftKeys* set,
                             int32_t command) {
    const NqWidgetSoftKeyCmd* c = GetDefaultSoftKeyCmds()->find(command);
    if (!c && own) c = own->find(command);
    if (!c || !set || !widget) {
        NQ_ASSERT_MSG(c, "!\"missing widget softkey cmd\"");
        return false;
    }
    const char* label =
        c->fLabel.isEmpty() ? NqSoftKeys::GetStandardLabel(c->fIntent) : c->fLabel.text();
    set->addCommand(uint32_t(command), 0, widget->getSinkID(), label, nullptr, c->fIntent);
    return true;
}

bool NqWidget::addSoftKeyCmd(NqWidget* widget, NqSoftKeys* set, int32_t command) {
    return addSoftKeyCmd(widget, widget ? widget->getSoftKeyCmds() : nullptr, set, command);
}

void NqWidget::Stop() {
    g_defaults.clear();
    g_factories.clear();
}
