// The tab menu: the tab row made from the mark-up, the per-tab sources, left and right moving
// between tabs, and the room the row takes above the content's items.
#include "browser/framework/view/menu/NqTabMenuView.h"

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/widget/NqViewLayout.h"

NqTabMenuView::NqTabMenuView(uint32_t flags) : NqMenuView(nullptr, flags) {}

NqTabMenuView::~NqTabMenuView() {
    releaseTabs();
    if (fTabMenu) {
        NqEventSink::RemoveListener(fTabMenu, this);
        fTabMenu->Release();
    }
}

NqView* NqTabMenuView_New(uint32_t flags) {
    return new NqTabMenuView(flags);
}

void NqTabMenuView::releaseTabs() {
    for (int32_t i = fTabCount; i-- > 0;)
        if (fTabData[i]) fTabData[i]->Release();
    if (fTabData) NqFree(fTabData);
    fTabData = nullptr;
    fTabCount = 0;
}

void NqTabMenuView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    // The element's menu attributes are the tabs'; the content's come from its own child.
    NqView::inflate(dom, node);
    if (!dom || !node) return;
    NqDataSource* tabs = NqDataSource::Create("default-data");
    tabs->inflate(dom, NqRODom::findChildElement(node, "default-data"));
    if (const NqRODomNode* content = NqRODom::findChildElement(node, "tab-content-menu"))
        NqMenuView::inflate(dom, content);
    releaseTabs();
    // Outside an inflation the tabs' sources are the toolkit's own, with nothing to listen to.
    NqViewInflate plain;
    NqViewInflate* inflater = NqViewInflate::Of(dom);
    if (!inflater) inflater = &plain;
    int32_t n = tabs->getRowCount();
    if (n > 0) {
        fTabData = static_cast<NqDataSource**>(
            NqMallocEx(int32_t(sizeof(NqDataSource*)) * n, kNqMemSeverityFatal));
        fTabCount = n;
        for (int32_t i = 0; i < n; i++)
            fTabData[i] = nullptr;
        fTabData[0] = getDataSource();
        if (fTabData[0]) fTabData[0]->AddRef();
        NqRODom::ElementIterator it(dom, node, "tab-content-data");
        for (int32_t i = 1; i < n; i++) {
            const NqRODomNode* data = it.Next();
            if (!data) break;
            NqRODom::ElementIterator first(dom, data);
            if (const NqRODomNode* child = first.Next())
                fTabData[i] = inflater->createDataSource(dom, child);
        }
    }
    if (fTabMenu) {
        NqEventSink::RemoveListener(fTabMenu, this);
        fTabMenu->removeFromParent();
        fTabMenu->Release();
    }
    fTabMenu = NqMenuView::CreateWithSource(tabs, kVisible_Flag);
    tabs->Release();
    if (!fTabMenu) return;
    // One row of tabs.
    fTabMenu->setMenuType(NqMenuViewSkin::kMenuGrid);
    fTabMenu->setRowCount(1);
    fTabMenu->inflate(dom, node);
    fTabMenu->setFocusable(false);
    fTabMenu->setVisible(true);
    addChildAt(fTabMenu, 0, 0);
    NqEventSink::AddListener(fTabMenu, this);
    placeTabs();
}

void NqTabMenuView::placeTabs() {
    // Without a size of its own yet the row is placed when the view gets one.
    if (!fTabMenu || getWidth() <= 0 || getHeight() <= 0) return;
    NqSize room{getWidth(), getHeight()}, want{0, 0};
    fTabMenu->getPreferredSize(&want, &room);
    fTabMenu->setBounds(0, 0, want.fWidth, want.fHeight);
}

void NqTabMenuView::sizeChanged() {
    placeTabs();
    NqMenuView::sizeChanged();
}

int32_t NqTabMenuView::getTopReserve() {
    return fTabMenu ? fTabMenu->getHeight() : 0;
}

bool NqTabMenuView::onKey(NqEvent* e) {
    if (fTabMenu && e->getType() == kKey_NqEvent) {
        uint16_t key = NqBaseKeyEvent::GetKey(e);
        if (key == 232) return fTabMenu->move(NqMenuViewCore::kLeft);
        if (key == 233) return fTabMenu->move(NqMenuViewCore::kRight);
    }
    return NqMenuView::onKey(e);
}

bool NqTabMenuView::HandleEvent(NqEvent* e) {
    if (e->getType() == NqWidgetEvent::kType) {
        if (!NQ_CHECK(fTabMenu)) return false;
        return true;
    }
    return NqMenuView::HandleEvent(e);
}

bool NqTabMenuView::showTab(int32_t index) {
    // An index from an event that the table does not hold changes nothing.
    if (unsigned(index) >= unsigned(fTabCount)) return false;
    NqDataSource* source = fTabData[index];
    if (!source || source == getDataSource()) return false;
    setDataSource(source);
    return true;
}

int32_t NqTabMenuView::getSelectedTab() {
    if (!fTabMenu) return 0;
    return fTabMenu->getSelection();
}

NqDataSource* NqTabMenuView::getTabData(int32_t index) const {
    if (!NQ_CHECK_MSG(unsigned(index) < unsigned(fTabCount), "unsigned(index) < unsigned(fUseCount)"))
        return nullptr;
    return fTabData[index];
}
