// The settings engine's application: the element factory, the stack of open screens and the
// requests it serves.
#include <cstring>

#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingOptions.h"
#include "browser/apps/settings/NaSettingTextEdits.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

struct ElementType {
    const char* name;
    NaSettingElement* (*make)();
    int32_t iconKind; // -1: none
};

const ElementType kTypes[] = {
    {"list", []() -> NaSettingElement* { return new NaSettingList; }, NaSettingsStore::kListIcon},
    {"orderedlist", []() -> NaSettingElement* { return new NaSettingOrderedList; },
     NaSettingsStore::kOtherIcon},
    {"option", []() -> NaSettingElement* { return new NaSettingOptions; },
     NaSettingsStore::kOtherIcon},
    {"details", []() -> NaSettingElement* { return new NaSettingDetails; },
     NaSettingsStore::kOtherIcon},
    {"textedits", []() -> NaSettingElement* { return new NaSettingTextEdits; },
     NaSettingsStore::kOtherIcon},
    {"url", []() -> NaSettingElement* { return new NaSettingUrl; }, NaSettingsStore::kOtherIcon},
    {"message", []() -> NaSettingElement* { return new NaSettingMessageElement; }, -1},
};

} // namespace

NaSettingsApp::NaSettingsApp() : NqApplication(0) {
    setFocusable(false);
    setOpaque(true);
    NqJustifyLayout* layout = new NqJustifyLayout;
    setLayout(layout, false);
    layout->Release();
}

NaSettingsApp::~NaSettingsApp() {
    CloseAll();
    if (fpSettingsRoot) fpSettingsRoot->Release();
    if (fResponse) {
        NqServiceEvent::SetResult(fResponse, 1);
        NqEvent::Post(fResponse);
    }
}

NaSettingElement* NaSettingsApp::createElement(const NqRODom* dom, const NqRODomNode* node) {
    return CreateElement(dom, node);
}

NaSettingElement* NaSettingsApp::CreateElement(const NqRODom* dom, const NqRODomNode* node) {
    const char* type = NqRODom::GetAttr(node, "type");
    if (!NQ_CHECK_MSG(type != nullptr, "type")) return nullptr;
    // A tree deeper than the screens it could open loses the nodes below that depth.
    if (!NQ_CHECK_MSG(fInflateDepth < kNaSettingsMaxStack, "depth")) return nullptr;
    const ElementType* kind = nullptr;
    for (const ElementType& t : kTypes)
        if (strcmp(t.name, type) == 0) kind = &t;
    if (!NQ_CHECK_MSG(kind != nullptr, "type")) return nullptr;
    NaSettingElement* element = kind->make();
    NaSettingsStore* store = getStore();
    if (kind->iconKind >= 0 && store) {
        if (NqImage* icon = store->getDefaultIcon(kind->iconKind)) {
            element->setIcon(icon);
            icon->Release();
        }
    }
    element->setApp(this);
    element->setStore(store);
    fInflateDepth++;
    element->inflate(dom, node);
    fInflateDepth--;
    if (element->isEmpty()) {
        element->Release();
        return nullptr;
    }
    return element;
}

bool NaSettingsApp::LoadRoot(NaSettingsStore* store) {
    if (fpSettingsRoot) {
        fpSettingsRoot->Release();
        fpSettingsRoot = nullptr;
    }
    NqRODom dom;
    bool loaded = store && store->loadTree(&dom);
    if (!NQ_CHECK_MSG(loaded && dom.valid(), "pDom && pDom->valid()")) return false;
    fInflateDepth = 0;
    fpSettingsRoot = createElement(&dom, dom.getRootNode());
    NQ_ASSERT_MSG(fpSettingsRoot != nullptr, "fpSettingsRoot != nil");
    return fpSettingsRoot != nullptr;
}

void NaSettingsApp::Open(NaSettingElement* element) {
    if (!element) return;
    if (!NQ_CHECK_MSG(!element->isNoOpen(), "open")) return;
    Push(element);
}

NaSettingElement* NaSettingsApp::getCurrent() const {
    return fElementStackDepth > 0 ? fElementStack[fElementStackDepth - 1] : nullptr;
}

NaSettingElement* NaSettingsApp::at(int32_t depth) const {
    return depth >= 0 && depth < fElementStackDepth ? fElementStack[depth] : nullptr;
}

bool NaSettingsApp::Push(NaSettingElement* element) {
    if (!NQ_CHECK_MSG(fElementStackDepth >= 0 && fElementStackDepth < kNaSettingsMaxStack,
                      "fElementStackDepth >= 0 && fElementStackDepth < kNaSettingsMaxStack"))
        return false;
    element->createView();
    NqViewLayer* view = element->getView();
    if (view) {
        if (NqSoftKeys* own = element->getSoftKeys()) view->setSoftKeys(own);
        element->viewMade();
        if (NaSettingElement* current = getCurrent()) current->setState(NaSettingElement::kCovered);
        element->AddRef();
        fElementStack[fElementStackDepth++] = element;
        NqApplication::pushLayer(this, view, 0);
        element->markPushed();
        const char* title = element->getTitle();
        setTitle(title ? title : "");
        view->setVisible(true);
        element->fitView();
        element->focus();
    }
    element->setState(NaSettingElement::kOpened);
    return true;
}

void NaSettingsApp::Pop() {
    if (!NQ_CHECK_MSG(fElementStackDepth > 0, "fElementStackDepth > 0")) return;
    if (fElementStackDepth == 1) {
        requestQuit(this, true, false);
        return;
    }
    NaSettingElement* popped = fElementStack[--fElementStackDepth];
    fElementStack[fElementStackDepth] = nullptr;
    popped->setState(NaSettingElement::kClosed);
    popped->Release();
    NaSettingElement* current = getCurrent();
    const char* title = current->getTitle();
    setTitle(title ? title : "");
    current->setState(NaSettingElement::kUncovered);
    current->focus();
}

void NaSettingsApp::CloseAll() {
    while (fElementStackDepth > 0) {
        NaSettingElement* e = fElementStack[--fElementStackDepth];
        fElementStack[fElementStackDepth] = nullptr;
        e->setState(NaSettingElement::kClosed);
        e->Release();
    }
}

void NaSettingsApp::serve(const char* path) {
    CloseAll();
    if (!LoadRoot(getStore())) {
        requestQuit(this, true, false);
        return;
    }
    const char* name = path;
    while (name && *name == '/')
        name++;
    NaSettingElement* target = name && *name ? fpSettingsRoot->find(name) : nullptr;
    Open(target ? target : fpSettingsRoot);
}

void NaSettingsApp::postLayout() {
    NqApplication::postLayout();
    if (NaSettingElement* current = getCurrent()) current->fitView();
}

void NaSettingsApp::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFFFFFFFF);
}

bool NaSettingsApp::HandleEvent(NqEvent* event) {
    if (NaSettingElement* current = getCurrent()) {
        current->AddRef();
        bool handled = current->HandleEvent(event);
        current->Release();
        if (handled) return true;
    }
    if (event->getType() == kService_NqEvent) {
        NqServiceEvent* s = NqServiceEvent::FromEvent(event);
        uint16_t message = s ? s->getMessage() : 0;
        if (message == NqServiceEvent::kRequest || message == NqServiceEvent::kRequestPreview) {
            if (NqEvent* response = s->getResponse()) {
                if (fResponse) delete fResponse;
                fResponse = response;
            }
            // A preview is answered when the application ends; it opens no screen.
            if (message == NqServiceEvent::kRequest) serve(s->getURLPath());
        }
        return true;
    }
    return NqApplication::HandleEvent(event);
}
