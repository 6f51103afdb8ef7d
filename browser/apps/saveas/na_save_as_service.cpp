// The save-as service's steps: folder, name, unique path, free space, transfer, result.
#include "browser/apps/saveas/NaSaveAsService.h"

#include <cstring>

#include "browser/apps/common/NaFreeSpace.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/transfer/nq_content_sink.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/transfer/nq_transfer.h"

namespace {
const char kPrompt[] = "Enter a filename";
const char kTitle[] = "Saving file...";

bool lower_equal(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}
NaSaveAsService* gLastStarted = nullptr;

bool save_request(int32_t verb, const char*, void*, NqEvent* event) {
    if (verb != NqEventHandler::kHandle_Verb || !event) return false;
    auto* list = static_cast<NaSaveAsObjectList*>(
        event->findRefCnt(NaSaveAsService::kObjectListParam));
    int32_t index = 0;
    event->findInt(NaSaveAsService::kObjectIndexParam, &index);
    NqEvent* response = event->detachEvent(NaSaveAsService::kResponseParam);
    NaSaveAsObject* object = list ? list->at(index) : nullptr;
    if (object) {
        gLastStarted = NaSaveAsService::Start(object, response);
    } else if (response) {
        NqServiceEvent::SetResult(response, 0);
        NqEvent::Post(response);
    }
    delete event;
    return true;
}

class SaveAsInit : public NqInitObject {
  public:
    SaveAsInit() : NqInitObject(kLastToolkit) {}
    void Init() override { NaSaveAsService::Register(); }
    void Terminate() override { NaSaveAsService::Unregister(); }
};
SaveAsInit gSaveAsInit;
} // namespace

NaSaveAsObjectList::~NaSaveAsObjectList() {
    for (int32_t i = 0; i < fObjects.count(); i++) fObjects[i]->Release();
}

void NaSaveAsObjectList::append(NaSaveAsObject* object) {
    if (!object) return;
    object->AddRef();
    fObjects.Append(object);
}

NaSaveAsObject* NaSaveAsObjectList::at(int32_t index) const {
    return index >= 0 && index < fObjects.count() ? const_cast<NqTArray<NaSaveAsObject*>&>(fObjects)[index] : nullptr;
}

bool NaSaveAsService::Register() {
    return NqEventHandler::Register(kHandlerName, save_request, nullptr,
                                    NqEventHandler::kGlobal_Search);
}

NaSaveAsService* NaSaveAsService::LastRequested() {
    return gLastStarted;
}

void NaSaveAsService::Unregister() {
    NqEventHandler::Unregister(kHandlerName, NqEventHandler::kGlobal_Search);
}

uint16_t NaSaveAsService::EventType() {
    // Looked up each time: the registry empties when the event module stops.
    uint16_t type = 0;
    if (NqEvent::LookupType("filesave-event", &type)) return type;
    bool success = NqEvent::RegisterCustomType("filesave-event", &type);
    NQ_ASSERT_MSG(success, "success");
    return success ? type : 0;
}

NqEvent* NaSaveAsService::NewEvent(int32_t command, uint32_t sink) {
    uint16_t type = EventType();
    if (!type) return nullptr;
    NqEvent* e = new NqEvent(type, sink);
    e->addInt(kCommandParam, command);
    return e;
}

const char* NaSaveAsService::FailureText(int32_t failure) {
    switch (failure) {
    case kNoRoom: return "There is not enough room left to save this file";
    case kExists: return "Could not save over existing file";
    case kNotSavable: return "It is not possible to save this type of file";
    case kBadName: return "This file name cannot be used";
    default: return "Unknown error while saving";
    }
}

bool NaSaveAsService::NameAllowed(const char* name, int32_t length) {
    if (!name || length <= 0) return false;
    const char* p = name;
    const char* end = name + length;
    while (p < end) {
        const char* at = p;
        NqUnichar u = 0;
        if (!NqUTF8Next(&p, end, &u) || p <= at) return false;
        if (u < 0x20 || u == 0x7F || u == '/' || u == '\\') return false;
    }
    // "." and ".." alone, or ".." as a part between dots, could climb out of a folder.
    for (const char* c = name; c + 1 < end; c++)
        if (c[0] == '.' && c[1] == '.' && (c == name || c[-1] == '.' || c + 2 == end || c[2] == '.'))
            return false;
    return !(length == 1 && name[0] == '.');
}

NaSaveAsService::NaSaveAsService(NaSaveAsObject* object, NqEvent* response)
    : fObject(object), fpResponse(response) {
    if (fObject) fObject->AddRef();
}

NaSaveAsService::~NaSaveAsService() {
    if (gLastStarted == this) gLastStarted = nullptr;
    if (fObject) fObject->Release();
    delete fpResponse;
}

NaSaveAsService* NaSaveAsService::Start(NaSaveAsObject* object, NqEvent* response) {
    auto* service = new NaSaveAsService(object, response);
    // The service holds itself until it finishes.
    service->start();
    return service;
}

void NaSaveAsService::start() {
    if (!fObject) {
        fail(kUnknown);
        return;
    }
    fObject->getMimeType(&fMimeType);
    if (NqConfigIsTrue("app:save-as.dont-show-folder-picker")) {
        naming(nullptr);
        return;
    }
    NqEvent* reply = NewEvent(kFolderChosen, getSinkID());
    if (!reply) {
        fail(kUnknown);
        return;
    }
    NqFinderPicker::PickFiles(reply, "cat:", nullptr, 1, nullptr, false, nullptr);
}

void NaSaveAsService::naming(const char* folder) {
    NqString name;
    fObject->getSuggestedName(&name);
    const char* ext = fMimeType.isEmpty() ? nullptr : NqFsExtensionForType(fMimeType.text(), nullptr);
    fExtension.set(nullptr);
    if (ext && *ext) {
        NQ_ASSERT_MSG(ext[0] != '.', "extension without dot");
        fExtension = NqString::concat(".", NqString(ext));
        // The suggested name loses the extension only when it has it.
        int32_t n = fExtension.length();
        if (name.length() > n &&
            lower_equal(name.text() + name.length() - n, fExtension.text(), size_t(n)))
            name.truncate(name.length() - n);
    }
    if (folder) {
        fFolderPath.set(folder);
    } else {
        NqCategoryFilter folders = kNqCategoryFilters[1];
        if (fMimeType.isEmpty() ||
            !NqCategory::GetFirstEntry(fMimeType.text(), folders, &fFolderPath))
            fFolderPath.set(nullptr);
    }
    NqFsStatus st{};
    if (fFolderPath.isEmpty() || NqFsStat(fFolderPath.text(), &st) != kNqFsErrOk ||
        !(st.attributes & kNqFsAttrDir)) {
        fail(kUnknown);
        return;
    }
    // Room left in a path for the name: the folder, "/", the extension and the terminator.
    int32_t room = kNqFsMaxPath - 2 - fFolderPath.length() - fExtension.length();
    if (room > kNqCategoryNameChars) room = kNqCategoryNameChars;
    if (room < 3) {
        fail(kNotSavable);
        return;
    }
    if (name.length() > room) name.truncate(room);
    NqEvent* reply = NewEvent(kNameEntered, getSinkID());
    if (!reply) {
        fail(kUnknown);
        return;
    }
    NqCommonDialog::ShowRename(reply, kPrompt, name.text(), room, 0);
}

void NaSaveAsService::save(const char* name) {
    int32_t n = name ? int32_t(std::strlen(name)) : 0;
    if (!NameAllowed(name, n)) {
        fail(kBadName);
        return;
    }
    NqString wanted;
    wanted.format("%s%s", name, fExtension.text());
    // A path that names no file yet: an existing file is never written over.
    if (!NqCategory::MakeUniquePath(fFolderPath.text(), wanted.text(), fMimeType.text(), &fPath,
                                    false, 0)) {
        fail(kUnknown);
        return;
    }
    int32_t size = fObject->getSize();
    if (!NaFreeSpaceHasRoom(fFolderPath.text(), nullptr, uint32_t(size < 0 ? 0 : size))) {
        fail(kNoRoom);
        return;
    }
    NqContentSource* source = fObject->openSource();
    NqFileSink* sink = source ? NqContentSink::CreateFileAtPath(fPath.text(), 0) : nullptr;
    fTransfer = source && sink ? NqTransfer::NewTransfer(source, size, sink, kTitle, getSinkID(),
                                                         true)
                               : int16_t(0);
    if (sink) sink->Release();
    if (source) source->Release();
    if (!fTransfer) {
        NqFsDelete(fPath.text());
        fail(kUnknown);
    }
}

void NaSaveAsService::fail(int32_t failure) {
    NqCommonDialog::ShowNotice(FailureText(failure), 0, nullptr, 0);
    finish(0);
}

void NaSaveAsService::finish(int32_t result) {
    if (fFinished) return;
    fFinished = true;
    if (fpResponse) {
        NqServiceEvent::SetResult(fpResponse, result);
        NqEvent::Post(fpResponse);
        fpResponse = nullptr;
    }
    Release();
}

bool NaSaveAsService::HandleEvent(NqEvent* event) {
    if (fFinished) return NqEventSink::HandleEvent(event);
    uint16_t type = EventType();
    if (type && event->getType() == type) {
        int32_t command = -1;
        event->findInt(kCommandParam, &command);
        if (command == kFolderChosen) {
            const char* pick = NqFinderPicker::GetPick(event);
            const char* colon = pick ? std::strchr(pick, ':') : nullptr;
            const char* path = colon ? colon + 1 : nullptr;
            if (!path || path[0] != '/' || path[1] == '/') {
                NQ_ASSERT_MSG(!pick, "picked folder URL");
                finish(0);
                return true;
            }
            naming(path);
        } else if (command == kNameEntered) {
            int32_t response = -1;
            event->findInt(NqCommonDialog::kResponseParam, &response);
            if (response == 0) save(event->findString(NqCommonDialog::kNewNameEntry));
            else finish(0);
        }
        return true;
    }
    if (NqTransfer* t = NqTransfer::FromEvent(event)) {
        if (t->getTransferID() != fTransfer) return true;
        if (t->getTransferType() == NqTransfer::kEventEnd) {
            finish(1);
        } else if (t->getTransferType() == NqTransfer::kEventError) {
            // A broken copy leaves no part of the file behind.
            NqFsDelete(fPath.text());
            fail(kUnknown);
        }
        return true;
    }
    return NqEventSink::HandleEvent(event);
}
