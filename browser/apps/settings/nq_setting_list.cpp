// The list of settings: one row per enabled child, the child opened when its row is chosen.
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"

NaSettingListDataSource::~NaSettingListDataSource() {
    for (int32_t i = 0; i < fCount; i++) fRows[i]->Release();
}

int32_t NaSettingListDataSource::getFieldCount(int32_t kind) {
    switch (kind) {
    case kAllFields:
        return kImageFieldCount + kStringFieldCount;
    case kStringFields:
        return kStringFieldCount;
    case kImageFields:
        return kImageFieldCount;
    default:
        return 0;
    }
}

NqImage* NaSettingListDataSource::getImage(int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number < kImageFieldCount, "imageNumber < kImageFieldCount")) return nullptr;
    NaSettingElement* child = at(row);
    NqImage* icon = child ? child->getIcon() : nullptr;
    if (icon) icon->AddRef();
    return icon;
}

bool NaSettingListDataSource::getString(NqString* out, int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number < kStringFieldCount, "stringNumber < kStringFieldCount")) return false;
    NaSettingElement* child = at(row);
    if (!child) return false;
    if (number == 0) {
        const char* label = child->getLabel();
        out->set(label ? label : "");
        return true;
    }
    return child->getValueText(out);
}

bool NaSettingListDataSource::append(NaSettingElement* child) {
    if (!NQ_CHECK_MSG(fCount < kMaxRows, "rows")) return false;
    child->AddRef();
    fRows[fCount++] = child;
    notifyChange(fCount - 1, NqDataSourceEvent::kInsert);
    return true;
}

NaSettingElement* NaSettingListDataSource::at(int32_t row) const {
    return row >= 0 && row < fCount ? fRows[row] : nullptr;
}

NaSettingList::NaSettingList() : fSource(new NaSettingListDataSource) {}

NaSettingList::~NaSettingList() {
    releaseView();
    fSource->Release();
}

void NaSettingList::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    dom->findString(node, "hint", &fHint);
    for (const NqRODomNode* c = NqRODom::FirstChild(node, "setting"); c;
         c = NqRODom::NextSibling(c, "setting")) {
        if (!IsEnabled(fStore, c) || !fApp) continue;
        if (NaSettingElement* child = fApp->createElement(dom, c)) {
            if (!child->isEmpty()) fSource->append(child);
            child->Release();
        }
    }
}

bool NaSettingList::isEmpty() {
    return fSource->getRowCount() == 0;
}

bool NaSettingList::getValueText(NqString* out) {
    if (fHint.isEmpty() || !fStore) return false;
    if (!fStore->getString(fHint.text(), &fHintText)) return false;
    *out = fHintText;
    return true;
}

void NaSettingList::createView() {
    if (!CreateView(kView)) return;
    fMenu = static_cast<NqMenuView*>(fView->findByName("settings-menu", nullptr));
    NQ_ASSERT_MSG(fMenu != nullptr, "fpMenu != nil");
    if (!fMenu) return;
    NqEventSink::AddListener(fMenu, fApp);
    fMenu->setDataSource(fSource);
    fMenu->setSelection(0);
}

NaSettingElement* NaSettingList::find(const char* name) {
    if (NaSettingElement* self = NaSettingElement::find(name)) return self;
    for (int32_t i = 0; i < fSource->getRowCount(); i++)
        if (NaSettingElement* found = fSource->at(i)->find(name)) return found;
    return nullptr;
}

void NaSettingList::setState(int32_t state) {
    if (state == kUncovered && fMenu) {
        int32_t row = fMenu->getSelection();
        if (row >= 0 && row < fSource->getRowCount())
            fSource->notifyChange(row, NqDataSourceEvent::kChange);
    }
    if (state == kClosed) fMenu = nullptr;
    NaSettingElement::setState(state);
}

void NaSettingList::act() {
    if (!fMenu || !fApp) return;
    NaSettingElement* child = fSource->at(fMenu->getSelection());
    if (!child) return;
    child->setStore(fStore);
    fApp->Open(child);
}

bool NaSettingList::handleCommand(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kOpenCommand) {
        act();
        return true;
    }
    return NaSettingElement::handleCommand(event);
}

bool NaSettingList::handleWidgetEvent(NqEvent* event) {
    if (NqWidgetEvent::TypeOf(event) != NqWidgetEvent::kChosen) return false;
    act();
    return true;
}
