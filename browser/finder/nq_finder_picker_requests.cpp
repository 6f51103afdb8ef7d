// The picker's request builders and the readers and writers of its parameters.
#include <cstring>

#include "browser/finder/NqFinderPicker.h"
#include "browser/finder/NqFolderFilter.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"

const char kNqPickFilter[] = "filter";
const char kNqPickType[] = "picktype";
const char kNqPickAllowMultiSelect[] = "allowMultiSelect";
const char kNqPickInitialSelection[] = "initialSelection";
const char kNqPickSelectVerb[] = "pickselectverb";
const char kNqPickReply[] = "finderPick";
const char kNqPickReplyList[] = "finderPickList";

namespace {
NqServiceEvent* new_request(NqEvent* response) {
    return new NqServiceEvent(NqServiceEvent::kRequest, response, 0,
                              response ? response->getSinkID() : 0);
}

NqRefCnt* with_reference(NqRefCnt* object) {
    if (object) object->AddRef();
    return object;
}

void set_object(NqEvent* e, const char* name, NqRefCnt* object) {
    e->removeParam(name, NqEvent::kRefCntParam);
    if (object) e->addRefCnt(name, object);
}

void common(NqServiceEvent* e, const char* url, NqRefCnt* filter, bool allowMultiSelect,
            const char* initialSelection) {
    e->setURL(url);
    NqFinderPicker::SetFilter(e, filter);
    NqFinderPicker::SetAllowMultiSelect(e, allowMultiSelect);
    NqFinderPicker::SetInitialSelection(e, initialSelection);
}
} // namespace

void NqFinderPicker::PickFiles(NqEvent* response, const char* categoryURL, NqRefCnt* filter,
                               int32_t pickType, NqRefCnt* selectVerb, bool allowMultiSelect,
                               const char* initialSelection) {
    NqServiceEvent* e = new_request(response);
    common(e, categoryURL ? categoryURL : "cat:", filter ? filter : NqFolderFilter::Any(),
           allowMultiSelect, initialSelection);
    SetPickType(e, pickType);
    if (selectVerb) SetSelectVerb(e, selectVerb);
    NqService::Send("picker-files", e);
}

void NqFinderPicker::PickFilesByRoles(NqEvent* response, NqTArray<uint32_t>* roles,
                                      NqRefCnt* selectVerb, const char* initialSelection) {
    NqFolderRoleFilter* filter = new NqFolderRoleFilter(roles);
    PickFiles(response, nullptr, filter, kRolePick, selectVerb, false, initialSelection);
    filter->Release();
}

void NqFinderPicker::PickFilesByRole(NqEvent* response, uint32_t roles, NqRefCnt* selectVerb,
                                     const char* initialSelection) {
    NqFolderRoleFilter* filter = new NqFolderRoleFilter(roles & kNqPickableRoles_Mask);
    PickFiles(response, nullptr, filter, kRolePick, selectVerb, false, initialSelection);
    filter->Release();
}

void NqFinderPicker::PickInCategory(NqEvent* response, const char* categoryURL, NqRefCnt* filter,
                                    bool allowMultiSelect, const char* initialSelection) {
    PickFiles(response, categoryURL, filter, kCategoryPick, nullptr, allowMultiSelect,
              initialSelection);
}

void NqFinderPicker::PickImages(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                                const char* initialSelection) {
    PickInCategory(response, "cat:nq_images", filter ? filter : NqFolderFilter::Images(),
                   allowMultiSelect, initialSelection);
}

void NqFinderPicker::PickSounds(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                                const char* initialSelection) {
    PickInCategory(response, "cat:nq_sounds", filter ? filter : NqFolderFilter::Sounds(),
                   allowMultiSelect, initialSelection);
}

void NqFinderPicker::PickVideo(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                               const char* initialSelection) {
    PickInCategory(response, "cat:nq_video", filter ? filter : NqFolderFilter::Video(),
                   allowMultiSelect, initialSelection);
}

void NqFinderPicker::PickVCal(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                              const char* initialSelection) {
    NqServiceEvent* e = new_request(response);
    common(e, "cat:vcal", filter, allowMultiSelect, initialSelection);
    NqService::Send("picker-vcal", e);
}

void NqFinderPicker::PickVCard(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                               const char* initialSelection) {
    NqServiceEvent* e = new_request(response);
    common(e, "cat:vcard", filter, allowMultiSelect, initialSelection);
    NqService::Send("picker-vcard", e);
}

void NqFinderPicker::SetFilter(NqEvent* e, NqRefCnt* filter) {
    set_object(e, kNqPickFilter, filter);
}
NqRefCnt* NqFinderPicker::GetFilter(const NqEvent* e) {
    return with_reference(e->findRefCnt(kNqPickFilter));
}
void NqFinderPicker::SetPickType(NqEvent* e, int32_t type) {
    e->removeParam(kNqPickType, NqEvent::kIntParam);
    e->addInt(kNqPickType, type);
}
int32_t NqFinderPicker::GetPickType(const NqEvent* e) {
    int32_t type = 0;
    return e->findInt(kNqPickType, &type) ? type : 0;
}
void NqFinderPicker::SetAllowMultiSelect(NqEvent* e, bool allow) {
    e->removeParam(kNqPickAllowMultiSelect, NqEvent::kBoolParam);
    e->addBool(kNqPickAllowMultiSelect, allow);
}
bool NqFinderPicker::GetAllowMultiSelect(const NqEvent* e) {
    bool allow = false;
    return e->findBool(kNqPickAllowMultiSelect, &allow) && allow;
}
void NqFinderPicker::SetInitialSelection(NqEvent* e, const char* url) {
    e->removeParam(kNqPickInitialSelection, NqEvent::kStringParam);
    if (url) e->addString(kNqPickInitialSelection, url);
}
bool NqFinderPicker::GetInitialSelection(const NqEvent* e, NqString* out) {
    return e->findStringAsNqString(kNqPickInitialSelection, out);
}
void NqFinderPicker::SetSelectVerb(NqEvent* e, NqRefCnt* verb) {
    set_object(e, kNqPickSelectVerb, verb);
}
NqRefCnt* NqFinderPicker::GetSelectVerb(const NqEvent* e) {
    return with_reference(e->findRefCnt(kNqPickSelectVerb));
}
void NqFinderPicker::SetPick(NqEvent* reply, const char* url) {
    reply->removeParam(kNqPickReply, NqEvent::kStringParam);
    if (url) reply->addString(kNqPickReply, url);
}
const char* NqFinderPicker::GetPick(const NqEvent* reply) {
    return reply->findString(kNqPickReply);
}
void NqFinderPicker::SetPickList(NqEvent* reply, NqSharedStringBag* urls) {
    set_object(reply, kNqPickReplyList, urls);
}
NqSharedStringBag* NqFinderPicker::GetPickList(const NqEvent* reply) {
    // Only a string bag is stored under this name.
    return static_cast<NqSharedStringBag*>(with_reference(reply->findRefCnt(kNqPickReplyList)));
}

void NqFinderPicker::SetURL(NqEvent* e, const char* url) {
    if (!NQ_CHECK_MSG(e && e->getType() == kService_NqEvent, "pEv->isServiceEvent()")) return;
    static_cast<NqServiceEvent*>(e)->setURL(url);
}

const char* NqFinderPicker::GetURL(NqEvent* e) {
    if (!NQ_CHECK_MSG(e && e->getType() == kService_NqEvent, "ev.isServiceEvent()")) return nullptr;
    return static_cast<NqServiceEvent*>(e)->getURL();
}

void NqFinderPicker_Stop() {
    NqFolderFilter::ReleaseShared();
}

namespace {
// The shared filters go when the content services stop.
class PickerInit : public NqInitObject {
  public:
    PickerInit() : NqInitObject(kContent) {}
    void Terminate() override { NqFinderPicker_Stop(); }
};
PickerInit gPickerInit;
} // namespace
