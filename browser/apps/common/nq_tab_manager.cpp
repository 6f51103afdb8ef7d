#include "browser/apps/common/NqTabManager.h"

#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/transition/NqTransition.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"

namespace {
enum : uint16_t { kKeyLeft = 232, kKeyRight = 233 };
enum : int32_t { kForwardTransition = 6, kBackwardTransition = 7 };
} // namespace

NqTabManager::NqTabManager() : NqView(kVisible_Flag | kCanFocus_Flag) {
    NqTransitionSet::Create(&fTransitions);
}

NqTabManager* NqTabManager::Create() {
    NqTabManager* m = new NqTabManager;
    if (!m->makeTabMenu()) {
        m->Release();
        return nullptr;
    }
    return m;
}

bool NqTabManager::makeTabMenu() {
    if (fTabMenu) return true;
    NqView* menu = NqWidget::Create(NqMenuView::kWidgetType, kVisible_Flag);
    fTabMenu = static_cast<NqMenuView*>(menu);
    if (!fTabMenu) return false;
    // The tabs are one row across the top (the tab row's mark-up may say otherwise).
    fTabMenu->setMenuType(NqMenuViewSkin::kMenuGrid);
    fTabMenu->setRowCount(1);
    return true;
}

namespace {
// The widget factories are asked under their list's lock: the tab menu, a widget itself, is
// made when the manager inflates.
NqView* tab_manager_factory(const char* name, int32_t, uint32_t) {
    return name && strcmp(name, "tabmanager") == 0 ? NqTabManager::CreateForInflation() : nullptr;
}
} // namespace

void NqTabManager::RegisterFactory() {
    NqWidget::RegisterFactory(&tab_manager_factory);
}

void NqTabManager::UnregisterFactory() {
    NqWidget::UnregisterFactory(&tab_manager_factory);
}

void NqTabManager::RegisterFactoryOnce() {
    // The suite's start registers it (level of the applications' toolkit); a host loop that
    // starts lower has it registered here, once.
    NqView* probe = NqWidget::CreateByName("tabmanager", NqView::kVisible_Flag);
    if (probe) {
        probe->Release();
        return;
    }
    RegisterFactory();
}

NqTabManager::~NqTabManager() {
    if (fTransitions) NqTransitionSet::Destroy(fTransitions);
    if (fContent) fContent->Release();
    if (fTabMenu) {
        NqEventSink::RemoveListener(fTabMenu, this);
        fTabMenu->Release();
    }
}

int32_t NqTabManager::tabCount() const {
    NqDataSource* s = fTabMenu ? fTabMenu->getDataSource() : nullptr;
    return s ? s->getRowCount() : 0;
}

bool NqTabManager::tabsVisible() const {
    int32_t n = tabCount();
    return n > 1 || (fShowSingleTab && n > 0);
}

void NqTabManager::setShowSingleTab(bool on) {
    fShowSingleTab = on;
    layoutChildren();
}

void NqTabManager::setContentSpacer(uint8_t pixels) {
    fContentSpacer = pixels;
    layoutChildren();
}

void NqTabManager::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqView::inflate(dom, node);
    if (!dom || !node) return;
    bool single = false;
    if (dom->findBool(node, "show-single-tab", &single)) fShowSingleTab = single;
    int32_t spacer = 0;
    if (dom->getAttrInts(node, "content-spacer", &spacer, 1) == 1) fContentSpacer = uint8_t(spacer);
    const NqRODomNode* tabs = nullptr;
    for (const NqRODomNode* c = NqRODom::FirstChild(node); c; c = NqRODom::NextSibling(c))
        if (!NqRODom::IsText(c) && strcmp(NqRODom::GetName(c), "tabs") == 0) {
            tabs = c;
            break;
        }
    if (!NQ_CHECK_MSG(tabs != nullptr, "pChild != nil") || !makeTabMenu()) return;
    fTabMenu->setFocusable(false);
    fTabMenu->inflate(dom, tabs);
    NqEventSink::AddListener(fTabMenu, this);
    if (fTabMenu->getParent() != this) addChild(fTabMenu, 0);
    layoutChildren();
}

void NqTabManager::inflateDone(const NqRODom* dom, const NqRODomNode* node) {
    NqView::inflateDone(dom, node);
    // The inflater's view of the id "content".
    NqViewInflate* factory = NqViewInflate::Of(dom);
    if (!NQ_CHECK_MSG(factory != nullptr, "pFactory != nil")) return;
    NqView* content = factory->findView("content");
    if (content && content != this && content != fContent) {
        content->AddRef();
        content->removeFromParent();
        setContent(content, kAtOnce);
        content->Release();
    }
}

NqTabManager* NqTabManager::CreateForInflation() {
    return new NqTabManager;
}

void NqTabManager::setTabsDataSource(NqDataSource* source) {
    if (!makeTabMenu()) return;
    if (fTabMenu->getParent() != this) {
        NqEventSink::AddListener(fTabMenu, this);
        addChild(fTabMenu, 0);
    }
    fTabMenu->setDataSource(source);
    layoutChildren();
}

void NqTabManager::layoutChildren() {
    int32_t h = 0;
    fTabsShown = tabsVisible();
    if (fTabMenu) {
        fTabMenu->setVisible(fTabsShown);
        if (fTabsShown) {
            NqSize available{getWidth(), getHeight()};
            NqSize preferred{getWidth(), 0};
            fTabMenu->getPreferredSize(&preferred, &available);
            h = preferred.fHeight;
            fTabMenu->setBounds(0, 0, getWidth(), h);
        }
    }
    if (fContent) {
        int32_t top = h + (int32_t(fContentSpacer) << 16);
        int32_t rest = getHeight() - top;
        fContent->setBounds(0, top, getWidth(), rest > 0 ? rest : 0);
    }
}

void NqTabManager::sizeChanged() {
    NqView::sizeChanged();
    layoutChildren();
}

void NqTabManager::setContent(NqView* view, int32_t kind) {
    if (view == fContent) return;
    NqView* old = fContent;
    if (view) {
        view->setVisible(false);
        if (view->getParent() != this) addChild(view, -1);
    }
    if (old) {
        if (kind == kAtOnce || !view) {
            NQ_ASSERT_MSG(removeChild(old), "this->removeChild(fpContent)");
            if (view) view->setVisible(true);
        } else {
            // The transition keeps the old view until it ends.
            old->AddRef();
            NqTransition::run(fTransitions,
                              kind == kForward ? kForwardTransition : kBackwardTransition, old,
                              view, &NqTransition::RemoveViewDone, old, nullptr, nullptr);
        }
        old->Release();
    } else if (view) {
        view->setVisible(true);
    }
    if (view) view->AddRef();
    fContent = view;
    layoutChildren();
    if (fContent) focusInLayer(fContent, true);
}

bool NqTabManager::onKey(NqEvent* e) {
    NqKeyEvent* k = NqKeyEvent::Cast(e);
    if (k && fTabMenu && tabCount() > 1 && (k->getKey() == kKeyLeft || k->getKey() == kKeyRight))
        return NqEventSink::Dispatch(fTabMenu, e) == kNqEventHandled;
    return NqView::onKey(e);
}

bool NqTabManager::HandleEvent(NqEvent* e) {
    // The tab row's widget events (they carry the menu's sink) go on to the listeners as the
    // manager's own.
    if (e->getType() == NqWidgetEvent::kType && fTabMenu &&
        e->getFast32() == fTabMenu->getSinkID()) {
        NqEvent copy(*e);
        copy.setFast32(getSinkID());
        NqEventSink::SendToListeners(this, &copy);
        if (fTabMenu->getDataSource() && tabsVisible() != fTabsShown) layoutChildren();
        return true;
    }
    if (fContent && e->getType() != kKey_NqEvent &&
        NqEventSink::Dispatch(fContent, e) == kNqEventHandled)
        return true;
    return NqView::HandleEvent(e);
}

void NqTabManager::focusChanged(bool gained, NqView* other, int32_t reason) {
    if (gained && fContent) {
        focusInLayer(fContent, true);
        return;
    }
    NqView::focusChanged(gained, other, reason);
}
