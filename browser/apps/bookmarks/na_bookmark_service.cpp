// "bookmark:" URLs of items, hot keys, and the bookmark list's soft-key visitor.
#include <cstdlib>
#include <cstring>

#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

NqString NaBookmarkService::ItemUrl(uint32_t id) {
    NqString url;
    url.format("%s:#%d", kScheme, int32_t(id));
    return url;
}

NqString NaBookmarkService::AppendMode(const NqString& url, int32_t mode) {
    if (mode == 1) return url;
    NqString out(url);
    out.append("?bmmode=");
    out.appendInt(mode);
    return out;
}

int32_t NaBookmarkService::GetMode(NqEvent* request) {
    NqServiceEvent* service = request ? NqServiceEvent::FromEvent(request) : nullptr;
    const NqMetaData* query = service ? service->getURLQueryParams() : nullptr;
    const char* mode = query ? query->findString("bmmode", nullptr) : nullptr;
    if (!mode || *mode < '0' || *mode > '9') return 1;
    return int32_t(strtol(mode, nullptr, 10));
}

bool NaBookmarkService::IsHotkeysRequest(NqEvent* request) {
    bool on = false;
    return request && request->findBool(kHotkeysParam, &on) && on;
}

void NaBookmarkService::SetHotkeysRequest(NqEvent* request) {
    if (request) request->addBool(kHotkeysParam, true);
}

namespace {
const char kItemParam[] = "item";
const char kApplication[] = "bookmarks";
constexpr uint32_t kRootText = 17818;
} // namespace

void NaBookmarkService::AddBookmark(NqEvent* response, const char* title, const char* url,
                                    uint32_t folderId) {
    auto* item = new NaBookmarkItem;
    item->setTitle(title);
    item->setUrl(url);
    item->setParentId(folderId);
    EditItem(response, item);
    item->Release();
}

void NaBookmarkService::EditItem(NqEvent* response, NaBookmarkItem* item) {
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    if (item) request->addRefCnt(kItemParam, item);
    NqService::Send(kApplication, request);
}

void NaBookmarkService::OpenItem(NqEvent* response, NaBookmarkItem* item) {
    if (!item || item->isDirty()) {
        if (response) {
            NqServiceEvent::SetResult(response, 0);
            NqEvent::Post(response);
        }
        return;
    }
    if (!item->isFolder()) {
        EditItem(response, item);
        return;
    }
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    request->setURL(ItemUrl(item->getId()).text());
    NqService::Send(kScheme, request);
}

NaBookmarkItem* NaBookmarkService::GetItem(NqEvent* request) {
    return request ? static_cast<NaBookmarkItem*>(request->findRefCnt(kItemParam)) : nullptr;
}

// A request, not a preview: the launcher ends a picker it starts for a preview as soon as the
// preview is served, and the picker acts on requests only, so a preview would show nothing.
void NaBookmarkService::PickInFolder(NqEvent* response, int32_t mode, uint32_t folderId) {
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    request->setURL(AppendMode(ItemUrl(folderId), mode).text());
    NqService::Send("picker-bookmarks", request);
}

void NaBookmarkService::OpenHotkeys(NqEvent* response) {
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    request->setURL("bookmark:");
    SetHotkeysRequest(request);
    NqService::Send(kScheme, request);
}

bool NaBookmarkService::HasFolders(NaBookmarkStore* store) {
    NaBookmarkItem root, first;
    return store && store->getItem(0, &root) == 0 && store->getChild(&root, 0, &first) == 0 &&
           first.isFolder();
}

bool NaBookmarkService::HotkeyUrl(NaBookmarkStore* store, int32_t index, NqString* url) {
    NaBookmarkHotkeys keys;
    if (!store || store->getHotkeys(&keys) != 0) return false;
    uint32_t id = keys.get(index);
    NaBookmarkItem item;
    // A key naming a folder or an item that is gone opens nothing.
    if (id == NaBookmarkItem::kNoID || store->getItem(id, &item) != 0 || item.isFolder())
        return false;
    *url = ItemUrl(id);
    return true;
}

bool NaBookmarkService::OpenHotkey(int32_t index) {
    NaBookmarkDbStore store;
    NqString url;
    if (!HotkeyUrl(&store, index, &url)) return false;
    // A request of its own: the dispatch takes it when someone serves the URL.
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    if (NqService::DispatchURL(url.text(), request)) return true;
    delete request;
    return false;
}

bool NaBookmarkSoftKeysVisitor::visitCommand(uint32_t command, uint16_t extra16,
                                             uint32_t target, Entry& entry) {
    bool listed = command == 17004 || command == 17007 || command == 17820;
    if (listed || command == 17008) {
        bool enabled = !fInactive && (listed || fHasFolders);
        uint8_t flags = getFlags(entry);
        flags = enabled ? uint8_t(flags | NqSKItem::kEnabled_Flag)
                        : uint8_t(flags & ~NqSKItem::kEnabled_Flag);
        flags = enabled || fVisibleWhenDisabled ? uint8_t(flags | NqSKItem::kVisible_Flag)
                                                : uint8_t(flags & ~NqSKItem::kVisible_Flag);
        if (flags != getFlags(entry)) setFlags(entry, flags);
    }
    return NaScreenSoftKeysVisitor::visitCommand(command, extra16, target, entry);
}

NqSoftKeys* NaBookmarkService::FolderChoices(uint32_t target, NaBookmarkStore* store,
                                             uint32_t currentFolderId, uint32_t payload) {
    if (!store) return nullptr;
    auto* set = new NqSoftKeys;
    auto add = [&](uint32_t folderId, const char* label) {
        if (NaBookmarkEvent* e = NaBookmarkEvent::Make(NaBookmarkEvent::kFolderChosen, target,
                                                       payload)) {
            e->setChildId(folderId);
            set->addEvent(e, nullptr, label, nullptr, 0);
        }
    };
    if (currentFolderId != 0) {
        NqString root;
        NqAppText(kRootText, &root);
        add(0, root.text());
    }
    NaBookmarkItem rootItem, child; // folders list first: the walk ends at the first bookmark
    if (store->getItem(0, &rootItem) == 0)
        for (int32_t i = 0; store->getChild(&rootItem, i, &child) == 0 && child.isFolder(); i++)
                if (child.getId() != currentFolderId) add(child.getId(), child.getTitle().text());
    if (!set->first()) {
        set->Release();
        return nullptr;
    }
    return set;
}

bool NaBookmarkService::ShowFolderChooser(uint32_t target, NaBookmarkStore* store,
                                          uint32_t currentFolderId, uint32_t payload) {
    NqSoftKeys* set = FolderChoices(target, store, currentFolderId, payload);
    if (!set) return false;
    bool shown = NqSoftKeyPopup::Open(set, nullptr, nullptr, nullptr);
    set->Release();
    return shown;
}
