// The ordered list: items shown by rank from high to low, moved up and down, the ranks stored
// on Save and put back when the screen closes unsaved.
#include <cstdio>

#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqTextView.h"

NaOrderedListDataSource::~NaOrderedListDataSource() {
    for (int32_t i = 0; i < fCount; i++) delete fItems[i];
    if (fStore) fStore->Release();
}

void NaOrderedListDataSource::setStore(NaSettingsStore* store) {
    if (store) store->AddRef();
    if (fStore) fStore->Release();
    fStore = store;
}

int32_t NaOrderedListDataSource::getFieldCount(int32_t kind) {
    return kind == kAllFields || kind == kStringFields ? 1 : 0;
}

bool NaOrderedListDataSource::getString(NqString* out, int32_t number, int32_t row) {
    Item* item = at(row);
    if (number != 0 || !item) return false;
    if (fStringFormat.isEmpty()) {
        if (NqResources* res = NqAppResourcesOpen()) {
            res->getString(kRowFormat, &fStringFormat);
            res->Release();
        }
    }
    if (!NQ_CHECK_MSG(!fStringFormat.isEmpty(), "!fStringFormat.empty()")) return false;
    char number_text[16];
    snprintf(number_text, sizeof number_text, "%d", int(row + 1));
    *out = fStringFormat;
    NqFormatString::Substitute(out, '1', number_text);
    NqFormatString::Substitute(out, '2', item->label.text());
    return true;
}

bool NaOrderedListDataSource::add(const char* key, const char* label, int32_t rank) {
    if (!NQ_CHECK_MSG(fCount < kMaxItems, "items")) return false;
    fItems[fCount++] = new Item{NqString(key), NqString(label), rank, rank, false};
    return true;
}

void NaOrderedListDataSource::sort() {
    for (int32_t i = 0; i < fCount; i++)
        for (int32_t j = fCount - 1; j > i; j--) {
            NQ_ASSERT_MSG(fItems[j]->fCurrentRank != fItems[j - 1]->fCurrentRank,
                          "items[j]->fCurrentRank != items[j-1]->fCurrentRank");
            if (fItems[j - 1]->fCurrentRank < fItems[j]->fCurrentRank) {
                Item* t = fItems[j];
                fItems[j] = fItems[j - 1];
                fItems[j - 1] = t;
            }
        }
}

NaSettingOrderedList::NaSettingOrderedList() : fSource(new NaOrderedListDataSource) {}

bool NaSettingOrderedList::isEmpty() {
    return fSource && fSource->getRowCount() == 0;
}

NaSettingOrderedList::~NaSettingOrderedList() {
    releaseView();
    fSource->Release();
}

void NaSettingOrderedList::setStore(NaSettingsStore* store) {
    NaSettingElement::setStore(store);
    fSource->setStore(store);
}

void NaSettingOrderedList::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    dom->findString(node, "description", &fDescription);
    for (const NqRODomNode* c = NqRODom::FirstChild(node, "item"); c;
         c = NqRODom::NextSibling(c, "item")) {
        if (!IsEnabled(fStore, c)) continue;
        const char* key = NqRODom::GetAttr(c, "name");
        const char* label = NqRODom::GetAttr(c, "value");
        int32_t rank = 0;
        if (fStore && key) fStore->getInt(key, &rank);
        fSource->add(key ? key : "", label ? label : "", rank);
    }
    fSource->sort();
    fSource->notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

bool NaSettingOrderedList::getValueText(NqString* out) {
    NaOrderedListDataSource::Item* first = fSource->at(0);
    if (!first) return false;
    *out = first->label;
    return true;
}

void NaSettingOrderedList::createView() {
    if (!CreateView(kView)) return;
    fDescriptionView = fView->findByName("description", nullptr);
    NQ_ASSERT_MSG(fDescriptionView != nullptr, "fDescriptionView != nil");
    if (fDescriptionView) {
        static_cast<NqTextView*>(fDescriptionView)->setText(fDescription.text(), 0);
        fDescriptionView->setVisible(!fDescription.isEmpty());
    }
    fpMenu = static_cast<NqMenuView*>(fView->findByName("settings-menu", nullptr));
    NQ_ASSERT_MSG(fpMenu != nullptr, "fpMenu != nil");
    if (!fpMenu) return;
    fpMenu->setFocusable(true);
    fpMenu->setDataSource(fSource);
    fpMenu->setSelection(0);
    NqEventSink::AddListener(fpMenu, fApp);
}

void NaSettingOrderedList::viewMade() {
    updateSoftKeys();
}

void NaSettingOrderedList::updateSoftKeys() {
    NqSoftKeys* keys = fView ? fView->getSoftKeys() : nullptr;
    if (!NQ_CHECK_MSG(keys != nullptr, "pSoftKeys != nil") || !fpMenu) return;
    int32_t row = fpMenu->getSelection();
    uint32_t sink = fApp ? fApp->getSinkID() : 0;
    if (NqSKItem* up = keys->findCommand(kMoveUpCommand, 0, sink))
        up->setFlag(NqSKItem::kEnabled_Flag, row > 0);
    if (NqSKItem* down = keys->findCommand(kMoveDownCommand, 0, sink))
        down->setFlag(NqSKItem::kEnabled_Flag, row < fSource->getRowCount() - 1);
    fView->softKeysChanged();
}

void NaSettingOrderedList::move(int32_t by) {
    if (!fpMenu) return;
    int32_t row = fpMenu->getSelection();
    NaOrderedListDataSource::Item* a = fSource->at(row);
    NaOrderedListDataSource::Item* b = fSource->at(row + by);
    if (!a || !b) return;
    int32_t rank = a->fCurrentRank;
    a->fCurrentRank = b->fCurrentRank;
    b->fCurrentRank = rank;
    a->modified = b->modified = true;
    fSource->sort();
    fSource->notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    fpMenu->setSelection(row + by);
    updateSoftKeys();
}

bool NaSettingOrderedList::handleCommand(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent) return false;
    switch (NqCmdEvent::GetCommand(event)) {
    case kMoveUpCommand:
        move(-1);
        return true;
    case kMoveDownCommand:
        move(1);
        return true;
    case kSaveCommand:
        if (fStore) fStore->beginChanges();
        for (int32_t i = 0; i < fSource->getRowCount(); i++) {
            NaOrderedListDataSource::Item* item = fSource->at(i);
            if (!item->modified) continue;
            if (fStore) fStore->setInt(item->key.text(), item->fCurrentRank);
            item->savedRank = item->fCurrentRank;
            item->modified = false;
        }
        if (fStore) fStore->endChanges();
        if (fApp) fApp->Pop();
        return true;
    default:
        return NaSettingElement::handleCommand(event);
    }
}

bool NaSettingOrderedList::handleWidgetEvent(NqEvent* event) {
    // Every step of the selection may change which moves are possible.
    if (NqWidgetEvent::TypeOf(event) == NqWidgetEvent::kChosen) return false;
    updateSoftKeys();
    return true;
}

bool NaSettingOrderedList::isModified() {
    for (int32_t i = 0; i < fSource->getRowCount(); i++)
        if (fSource->at(i)->modified) return true;
    return false;
}

void NaSettingOrderedList::setState(int32_t state) {
    if (state == kClosed) {
        for (int32_t i = 0; i < fSource->getRowCount(); i++) {
            NaOrderedListDataSource::Item* item = fSource->at(i);
            item->fCurrentRank = item->savedRank;
            item->modified = false;
        }
        fSource->sort();
        fpMenu = nullptr;
        fDescriptionView = nullptr;
    }
    NaSettingElement::setState(state);
}
