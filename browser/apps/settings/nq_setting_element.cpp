// The element base: attributes, the view layer from its description, the closing commands and
// the discard question.
#include <cstring>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingElement.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"

NaSettingElement::~NaSettingElement() {
    releaseView();
    if (fSoftKeys) fSoftKeys->Release();
    if (fIcon) fIcon->Release();
    if (fStore) fStore->Release();
}

bool NaSettingElement::getValueText(NqString*) {
    return false;
}

void NaSettingElement::fitView() {
    if (!fView || !fApp) return;
    NqRect r;
    fApp->getLocalBounds(&r);
    fView->setBoundsRect(&r);
    // A new size places the screen's views again (its menu or fields have no size before).
    doLayout();
}

const char* NaSettingElement::getTitle() {
    if (!fTitle.isEmpty()) return fTitle.text();
    return fLabel.isEmpty() ? nullptr : fLabel.text();
}

const char* NaSettingElement::getLabel() {
    if (!fLabel.isEmpty()) return fLabel.text();
    return fTitle.isEmpty() ? nullptr : fTitle.text();
}

const char* NaSettingElement::getName() {
    return fName.text();
}

NqImage* NaSettingElement::getIcon() {
    return fIcon;
}

void NaSettingElement::setIcon(NqImage* icon) {
    if (icon) icon->AddRef();
    if (fIcon) fIcon->Release();
    fIcon = icon;
}

NaSettingElement* NaSettingElement::find(const char* name) {
    return !name || strcmp(fName.text(), name) == 0 ? this : nullptr;
}

void NaSettingElement::releaseView() {
    if (!fView) return;
    // The container may be gone already when the application ends.
    if (fPushed && fApp && fApp->getRootAC()) NqApplication::popLayer(fApp, fView);
    fPushed = false;
    fView->Release();
    fView = nullptr;
}

void NaSettingElement::setState(int32_t state) {
    switch (state) {
    case kOpened:
    case kUncovered:
        if (fView) fView->setVisible(true);
        break;
    case kCovered:
        if (fView) fView->setVisible(false);
        break;
    case kClosed:
        releaseView();
        break;
    default:
        NQ_ASSERT_MSG(false, "state");
    }
}

void NaSettingElement::focus() {
    if (!fView) return;
    // The layer's first focusable view takes the focus.
    fView->setFocus(firstFocusable(fView), 0);
}

NqView* NaSettingElement::firstFocusable(NqView* view) {
    for (NqView* c = view->firstChild(); c; c = c->nextSibling()) {
        if (c->canFocus()) return c;
        if (NqView* inner = firstFocusable(c)) return inner;
    }
    return nullptr;
}

bool NaSettingElement::handleCommand(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent) return false;
    uint32_t command = NqCmdEvent::GetCommand(event);
    if (command == kCancelCommand || command == kBackCommand || command == kDoneCommand) {
        if (isModified())
            ConfirmDiscard();
        else if (fApp)
            fApp->Pop();
        return true;
    }
    NQ_ASSERT_MSG(false, "command");
    return false;
}

bool NaSettingElement::handleWidgetEvent(NqEvent*) {
    return false;
}

bool NaSettingElement::handleDialogResponse(NqEvent* event) {
    int32_t marker = 0;
    event->findInt(kDialogParam, &marker);
    if (marker != 1 || NqCommonDialog::EventResponse(event) != NqCommonDialog::kPositive)
        return false;
    if (fApp) fApp->Pop();
    return true;
}

void NaSettingElement::inflate(const NqRODom* dom, const NqRODomNode* node) {
    dom->findString(node, "label", &fLabel);
    dom->findString(node, "title", &fTitle);
    if (fLabel.isEmpty()) fLabel = fTitle;
    if (fTitle.isEmpty()) fTitle = fLabel;
    dom->findString(node, "name", &fName);
    if (const char* security = NqRODom::GetAttr(node, "security"))
        NQ_ASSERT_MSG(strcmp(security, "no") == 0, "security");
    if (const NqRODomNode* keys = NqRODom::findChildElement(node, "softkeys")) {
        if (fSoftKeys) fSoftKeys->Release();
        fSoftKeys =
            NqSoftKeys::inflate(dom, keys, fApp ? fApp->getSinkID() : 0, nullptr, nullptr, nullptr);
    }
    uint32_t skin = 0;
    if (dom->getAttrResID(node, "skin", &skin)) fSkin = skin;
    if (NqImage* icon = dom->getAttrImage(node, "icon")) {
        setIcon(icon);
        icon->Release();
    }
}

void NaSettingElement::setStore(NaSettingsStore* store) {
    if (store) store->AddRef();
    if (fStore) fStore->Release();
    fStore = store;
}

void NaSettingElement::setApp(NaSettingsApp* app) {
    fApp = app;
}

bool NaSettingElement::isEmpty() {
    return false;
}

void NaSettingElement::doLayout() {
    // Setting the view's layout again with "now" lays it out.
    if (fView && fView->getLayout()) fView->setLayout(fView->getLayout(), true);
}

void NaSettingElement::createView() {}

bool NaSettingElement::isModified() {
    return false;
}

bool NaSettingElement::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) return handleCommand(event);
    if (NqCommonDialog::IsDialogEvent(event)) return handleDialogResponse(event);
    if (event->getType() == kWidget_NqEvent) return handleWidgetEvent(event);
    return false;
}

void NaSettingElement::ConfirmDiscard() {
    NqString question("Cancel changes without saving?");
    if (NqResources* res = NqAppResourcesOpen()) {
        res->getString(kDiscardQuestion, &question);
        res->Release();
    }
    NqEvent* answer =
        NqCommonDialog::NewEvent(NqCommonDialog::kPositive, fApp ? fApp->getSinkID() : 0);
    answer->addInt(kDialogParam, 1);
    NqCommonDialog::ShowForEvent(answer, question.text(), NqCommonDialog::kYesNo, nullptr, 0, 3);
}

bool NaSettingElement::IsEnabled(NaSettingsStore* store, const NqRODomNode* node) {
    if (!store) return true;
    bool value = false;
    if (const char* key = NqRODom::GetAttr(node, "enabled-prov"))
        if (store->getBool(key, &value) && !value) return false;
    if (const char* key = NqRODom::GetAttr(node, "disabled-prov"))
        if (store->getBool(key, &value) && value) return false;
    return true;
}

bool NaSettingElement::CreateView(uint32_t defaultId) {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return false;
    NqRODom dom;
    bool loaded = dom.loadResource(res, fSkin ? fSkin : defaultId);
    NQ_ASSERT_MSG(loaded && dom.valid(), "dom.valid()");
    NqView* root = nullptr;
    if (loaded && dom.valid()) {
        NqViewInflate inflater;
        root = inflater.inflate(&dom, dom.getRootNode());
    }
    if (root && !root->isLayer()) {
        root->Release();
        root = nullptr;
    }
    NQ_ASSERT_MSG(root != nullptr, "pViewLayer != nil");
    if (root) {
        releaseView();
        fView = static_cast<NqViewLayer*>(root);
        fView->setVisible(false);
        if (!fView->getLayout() && fApp && fApp->getLayout())
            fView->setLayout(fApp->getLayout(), false);
        const NqRODomNode* keys = NqRODom::findChildElement(dom.getRootNode(), "softkeys");
        NQ_ASSERT_MSG(keys != nullptr, "pSoftkeyNode != nil");
        if (keys) {
            if (NqSoftKeys* set = NqSoftKeys::inflate(&dom, keys, fApp ? fApp->getSinkID() : 0,
                                                      nullptr, nullptr, nullptr)) {
                fView->setSoftKeys(set);
                set->Release();
            }
        }
    }
    res->Release();
    return root != nullptr;
}
