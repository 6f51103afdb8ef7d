// The save-items view of the save-as service: a page's objects offered by name in a soft-key
// popup, the chosen one saved through the "NaSaveAs" handler like any save request.
#include "browser/apps/saveas/NaSaveAsService.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

NaSaveAsObjectList* gOffered; // one reference

bool pick(void* user, uint16_t index) {
    // A row of a list offered before this one chooses nothing.
    if (user != gOffered) return false;
    return NaSaveAsService::PickItem(index);
}

class SaveItemsInit : public NqInitObject {
  public:
    SaveItemsInit() : NqInitObject(kLastToolkit) {}
    void Init() override {}
    void Terminate() override {
        if (gOffered) gOffered->Release();
        gOffered = nullptr;
    }
};
SaveItemsInit gSaveItemsInit;

} // namespace

NaSaveAsObjectList* NaSaveAsService::OfferedItems() {
    return gOffered;
}

bool NaSaveAsService::PickItem(int32_t index) {
    if (!gOffered || index < 0 || index >= gOffered->count()) return false;
    auto* request = new NqEvent(kNotify_NqEvent, 0);
    request->addRefCnt(kObjectListParam, gOffered);
    request->addInt(kObjectIndexParam, index);
    NqEventHandler::DispatchOrDelete(kHandlerName, request, NqEventHandler::kGlobal_Search);
    return true;
}

bool NaSaveAsService::ShowItems(NaSaveAsObjectList* list) {
    if (!list || list->count() == 0) return false;
    list->AddRef();
    if (gOffered) gOffered->Release();
    gOffered = list;
    auto* set = new NqSoftKeys;
    for (int32_t i = 0; i < list->count() && i <= 0xFFFF; i++) {
        NqString name;
        list->at(i)->getSuggestedName(&name);
        set->addProcedure(pick, list, uint16_t(i), name.isEmpty() ? "?" : name.text(), nullptr, 0);
    }
    bool open = NqSoftKeyPopup::Open(set, nullptr, nullptr, nullptr);
    set->Release();
    return open;
}
