// Page information requests and their element lists.
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

NaMetaElement::NaMetaElement(Kind kind, const char* name, const char* value) : fKind(kind) {
    fName.set(name ? name : "");
    fValue.set(value ? value : "");
}

NqView* NaMetaElement::createView() const {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return nullptr;
    NqRODom dom;
    dom.fVariables.addString("name", getName());
    dom.fVariables.addString("value", getValue());
    NqView* view = nullptr;
    if (dom.loadResource(res, fKind == kLabel ? kLabelLayout : kTextLayout)) {
        NqViewInflate inflater;
        view = inflater.inflate(&dom, dom.getRootNode());
        if (view) {
            bool noName = fName.length() == 0, noValue = fValue.length() == 0;
            if (NqView* v = inflater.findView("name")) v->setVisible(!noName);
            if (NqView* v = inflater.findView("value")) v->setVisible(!noValue);
            if (noName && noValue) view->setVisible(false);
        }
    }
    res->Release();
    return view;
}

NaMetaElementList::~NaMetaElementList() {
    for (int32_t i = fCount; i-- > 0;)
        delete fItems[i];
    if (fItems) NqFree(fItems);
}

bool NaMetaElementList::append(NaMetaElement* element) {
    if (!element) return false;
    if (fCount == fCapacity) {
        int32_t room = fCapacity ? fCapacity * 2 : 4;
        NaMetaElement** grown =
            static_cast<NaMetaElement**>(NqMalloc(int32_t(sizeof(NaMetaElement*)) * room));
        if (!grown) {
            delete element;
            return false;
        }
        for (int32_t i = 0; i < fCount; i++)
            grown[i] = fItems[i];
        if (fItems) NqFree(fItems);
        fItems = grown;
        fCapacity = room;
    }
    fItems[fCount++] = element;
    return true;
}

const NaMetaElement* NaMetaElementList::at(int32_t index) const {
    return index >= 0 && index < fCount ? fItems[index] : nullptr;
}

void NaMetaViewService::AddLabelElement(NaMetaElementList* list, const char* name,
                                        const char* value) {
    if (NQ_CHECK(list != nullptr)) list->append(new NaMetaElement(NaMetaElement::kLabel, name, value));
}

void NaMetaViewService::AddTextElement(NaMetaElementList* list, const char* name,
                                       const char* value) {
    if (NQ_CHECK(list != nullptr)) list->append(new NaMetaElement(NaMetaElement::kText, name, value));
}

void NaMetaViewService::Request(NqEvent* response, NaMetaElementList* list, const char* title,
                                NqSoftKeys* softKeys) {
    uint32_t target = response ? response->getSinkID() : 0;
    NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, target);
    if (NQ_CHECK_MSG(list != nullptr, "pElementList"))
        request->addPtrWithProc(kListParam, list, FreeElementList, false);
    if (title) request->addString(kTitleParam, title);
    if (softKeys) request->addRefCnt(kSoftKeysParam, softKeys);
    NqService::Send(kService, request);
}

bool NaMetaViewService::HasElementList(const NqEvent* event) {
    void* p = nullptr;
    NqMetaPtrProc proc = nullptr;
    return event && event->findPtr(kListParam, &p, &proc) && proc == FreeElementList && p;
}

NaMetaElementList* NaMetaViewService::TakeElementList(NqEvent* event) {
    if (!HasElementList(event)) return nullptr;
    return static_cast<NaMetaElementList*>(event->detachPtr(kListParam));
}

bool NaMetaViewService::GetTitle(const NqEvent* event, NqString* out) {
    const char* t = event ? event->findString(kTitleParam) : nullptr;
    if (out) out->set(t ? t : "");
    return t && *t;
}

NqSoftKeys* NaMetaViewService::GetSoftKeys(const NqEvent* event) {
    return event ? static_cast<NqSoftKeys*>(event->findRefCnt(kSoftKeysParam)) : nullptr;
}

void* NaMetaViewService::FreeElementList(void* list, int32_t copy, int32_t) {
    if (copy) {
        NqAssertFailed("!ref", __FILE__, __LINE__);
        return nullptr;
    }
    delete static_cast<NaMetaElementList*>(list);
    return nullptr;
}
