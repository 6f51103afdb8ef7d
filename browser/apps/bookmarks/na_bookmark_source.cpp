// The bookmark folder's data source and the "bookmark" scheme.
#include <cstring>

#include "browser/apps/bookmarks/NaBookmarkDataSource.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/apps/common/NaComposeService.h"
#include "browser/apps/common/NaFolderContent.h"
#include "browser/apps/common/NaHomepageUtils.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {

enum : uint32_t {
    kTextTitle = 17500,
    kTextFavoriteNotDeleted = 17501,
    kTextFavoritesNotDeleted = 17502,
    kTextFolderNotDeleted = 17503,
    kTextFavoriteDeleted = 17504,
    kTextFolderDeleted = 17505,
    kTextFavoriteLocked = 17521,
    kTextFolderLocked = 17522,
    kTextAllDeleted = 17532,
    kTextDeleteAllQuestion = 17533,
    kTextFolderNotEmpty = 17535,
    kTextUnassigned = 17537,
    kTextNewFolder = 17017,
    kTextFolderAdded = 17509,
    kTextNotRenamed = 17510,
    kTextRenameFavorite = 17516,
    kTextRenameFolder = 17517,
    kTextNameInvalid = 17519,
    kTextNameTaken = 17520,
    kTextMaximum = 17527,
    kTextMoveTaken = 17530,
    kTextEditUrl = 17820,
    kTextNotMoved = 17531,
    kTextHotkeys = 17538,
    kFolderIcon = 20001,
    kBookmarkIcon = 20108,
};
constexpr uint32_t kPickBit = 0x80000000u;

NqDataSource* make_hotkeys(uint32_t) {
    auto* source = new NaBookmarkHotkeysDataSource;
    if (source->init()) return source;
    source->Release();
    return nullptr;
}

NqDataSource* make_source(uint32_t argument) {
    auto* source = new NaBookmarkDataSource;
    if (source->setFolder(argument & ~kPickBit, argument & kPickBit ? 0 : 1)) return source;
    source->Release();
    return nullptr;
}

class SchemeInit : public NqInitObject {
  public:
    SchemeInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NaBookmarkScheme_Register(); }
};
SchemeInit gSchemeInit;

} // namespace

NaBookmarkDataSource::NaBookmarkDataSource() : fStore(new NaBookmarkDbStore) {}

NaBookmarkDataSource::~NaBookmarkDataSource() {
    if (fListening) fStore->removeListener(getSinkID());
    if (fFolderRowKeys) fFolderRowKeys->Release();
    if (fItemKeys) fItemKeys->Release();
    if (fFolderIcon) fFolderIcon->Release();
    if (fBookmarkIcon) fBookmarkIcon->Release();
    fStore->Release();
}

bool NaBookmarkDataSource::setFolder(uint32_t folderId, int32_t mode) {
    if (!NQ_CHECK_MSG(mode == 0 || mode == 1, "false")) mode = 1;
    if (fStore->getItem(folderId, &fFolder) != 0 || !fFolder.isFolder()) return false;
    fMode = mode;
    if (!fListening) fListening = fStore->addListener(getSinkID()) == 0;
    NqString title;
    NqAppText(kTextTitle, &title);
    setTitle(title.text());
    if (!fFolderIcon) fFolderIcon = NqAppImage(kFolderIcon);
    if (!fBookmarkIcon) fBookmarkIcon = NqAppImage(kBookmarkIcon);
    buildMenus();
    reload();
    return true;
}

namespace {
constexpr uint32_t kMenus = 25003;
constexpr uint32_t kFolderCommand = 17016;

bool skip_nopick(const NqRODom* dom, const NqRODomNode* element, void*) {
    bool nopick = false;
    return dom->findBool(element, "nopick", &nopick) && nopick;
}
} // namespace

void NaBookmarkDataSource::buildMenus() {
    if (fFolderRowKeys) fFolderRowKeys->Release();
    if (fItemKeys) fItemKeys->Release();
    fFolderRowKeys = fItemKeys = nullptr;
    NqResources* res = NqAppResourcesOpen();
    if (!res) return;
    NqString markup;
    if (res->getString(kMenus, &markup)) {
        NqRODom dom(markup.text(), markup.length(), res, true);
        const NqRODomNode* root = dom.valid() ? dom.getRootNode() : nullptr;
        NqRODom::ElementIterator it(&dom, root, "softkeys");
        while (const NqRODomNode* set = it.Next()) {
            NqSoftKeys* keys = NqSoftKeys::inflate(&dom, set, getSinkID(),
                                                   fMode == 0 ? skip_nopick : nullptr, nullptr,
                                                   nullptr);
            if (!keys) continue;
            if (fFolder.getId() != 0) // folders live only below the root
                keys->setCommandEnabled(kFolderCommand, 0, getSinkID(), false);
            const char* type = NqRODom::GetAttr(set, "type");
            if (type && !strcmp(type, "bm:currFolder")) {
                setFolderSoftKeys(keys);
                keys->Release();
            } else if (type && !strcmp(type, "bm:folder")) {
                fFolderRowKeys = keys;
            } else if (type && !strcmp(type, "bm:item")) {
                fItemKeys = keys;
            } else {
                NqAssertFailed("false", __FILE__, __LINE__);
                keys->Release();
            }
        }
    }
    res->Release();
}

NqSoftKeys* NaBookmarkDataSource::getSoftKeys(int32_t row) {
    NaBookmarkItem item;
    if (row < 0 || row >= getRowCount() || fStore->getChild(&fFolder, row, &item) != 0)
        return NqFolderDataSource::getSoftKeys(-1);
    NqSoftKeys* keys = item.isFolder()                                      ? fFolderRowKeys
                       : item.getType() == NaBookmarkItem::kType_Bookmark ? fItemKeys
                                                                          : nullptr;
    if (!keys) return nullptr;
    bool folders = !item.isFolder() && NaBookmarkService::HasFolders(fStore);
    NaBookmarkSoftKeysVisitor visitor(nullptr, false, item.isLocked(), folders);
    keys->accept(&visitor, NqSoftKeys::kALL_EntryTypes);
    keys->AddRef();
    return keys;
}

void NaBookmarkDataSource::reload() {
    if (!NQ_CHECK_MSG(fStore->reload(&fFolder) == 0 && !fFolder.isDirty(), "false")) {
        resetRows(0);
        return;
    }
    resetRows(fFolder.getChildCount());
}

NqFolderEntry* NaBookmarkDataSource::createRow(int32_t row) {
    NaBookmarkItem item;
    if (!NQ_CHECK_MSG(fStore->getChild(&fFolder, row, &item) == 0, "false")) return nullptr;
    auto* entry = new NqFolderEntry();
    entry->fURL = NaBookmarkService::AppendMode(NaBookmarkService::ItemUrl(item.getId()), fMode);
    entry->fName = item.getTitle();
    entry->fValue = int32_t(item.getId());
    if (item.isFolder()) entry->setFlags(NqFolderEntry::kFlag1, true);
    return entry;
}

NqImage* NaBookmarkDataSource::getImage(int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number < NqFolderEntry::kImageFieldCount,
                      "imageNumber < NqFolderEntry::kImageFieldCount"))
        return nullptr;
    if (number != 0) return NqFolderDataSource::getImage(number, row);
    if (row < 0 || row >= getRowCount()) return nullptr;
    NqImage* icon = rowIsFolder(row) ? fFolderIcon : fBookmarkIcon;
    if (icon) icon->AddRef();
    return icon;
}

uint32_t NaBookmarkDataSource::rowId(int32_t row) {
    NqFolderEntry* entry = getRow(row);
    return entry ? uint32_t(entry->fValue) : NaBookmarkItem::kNoID;
}

bool NaBookmarkDataSource::rowIsFolder(int32_t row) {
    NqFolderEntry* entry = getRow(row);
    return entry && (entry->fFlags & NqFolderEntry::kFlag1);
}

void NaBookmarkDataSource::notice(uint32_t text, const char* title) {
    NqAppText(text, &fLastNotice);
    if (title) NqFormatString::Substitute(&fLastNotice, 'N', title);
    NqCommonDialog::ShowNotice(fLastNotice.text(), 0, nullptr, 0);
}

void NaBookmarkDataSource::prompt(uint16_t code, uint32_t row, uint32_t text,
                                  const char* initial) {
    NqAppText(text, &fLastPrompt);
    if (NaBookmarkEvent* e = NaBookmarkEvent::Make(code, getSinkID(), row))
        NqCommonDialog::ShowRename(e, fLastPrompt.text(), initial,
                                   NaBookmarkSettings::maxTitleChars, 0);
}

bool NaBookmarkDataSource::rowCommand(uint32_t command, int32_t row) {
    NaBookmarkItem item;
    if (fStore->getChild(&fFolder, row, &item) != 0) return true;
    switch (command) {
    case kDetails: {
        auto* item2 = new NaBookmarkItem(item);
        item2->snapshot();
        NaBookmarkService::OpenItem(
            NaBookmarkEvent::Make(NaBookmarkEvent::kItemClosed, getSinkID(), uint32_t(row)), item2);
        item2->Release();
        return true;
    }
    case kSend: { // the link, ending with a line feed
        NqString body = item.getUrl();
        if (!body.endsWith("\n")) body.append("\n");
        NaComposeService::Compose(0, nullptr, nullptr, nullptr, nullptr, body.text(), nullptr, 0,
                                  2, nullptr);
        return true;
    }
    case kEditUrl: {
        NqString title;
        NqAppText(kTextEditUrl, &title);
        NaEditUrlApp::Request(
            NaBookmarkEvent::Make(NaBookmarkEvent::kUrlEdited, getSinkID(), uint32_t(row)),
            item.getUrl().text(), title.text(), NaBookmarkSettings::maxUrlSize);
        return true;
    }
    case kSetHomepage:
        fPendingHomepage = item.getUrl();
        NaHomepageUtils::ConfirmSetHomepage(fPendingHomepage.text(), getSinkID());
        return true;
    default:
        return false;
    }
}

void NaBookmarkDataSource::urlEdited(NaBookmarkEvent* event) {
    const char* url = NaEditUrlApp::GetUrl(event);
    NaBookmarkItem item;
    if (!url || fStore->getChild(&fFolder, int32_t(event->getId()), &item) != 0) return;
    item.setUrl(url);
    if (fStore->updateItem(&item) != 0) {
        notice(kTextMaximum, item.getTitle().text());
        return;
    }
    reload();
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

bool NaBookmarkDataSource::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command == kDetails || command == kSend || command == kEditUrl ||
            command == kSetHomepage) {
            int32_t row = -1;
            if (!NQ_CHECK_MSG(NqDataSourceEvent::GetRowIndex(event, &row) && row >= 0,
                              "row >= 0"))
                return true;
            return rowCommand(command, row);
        }
        if (command == NaHomepageUtils::kSetHomepageCommand) {
            int32_t answer = -1;
            if (event->findInt("DialogEventType", &answer) && answer == 0 &&
                !fPendingHomepage.isEmpty())
                NaHomepageUtils::SetHomepage(fPendingHomepage.text());
            fPendingHomepage.set("");
            return true;
        }
        if (command == kHotkeys) {
            NaBookmarkService::OpenHotkeys(nullptr);
            return true;
        }
        if (command == kFavorite) {
            NaBookmarkService::PickInFolder(
                NaBookmarkEvent::Make(NaBookmarkEvent::kBookmarkMade, getSinkID(),
                                      NaBookmarkItem::kNoID),
                0, fFolder.getId());
            return true;
        }
        if (command == kRename) {
            int32_t row = -1;
            NaBookmarkItem item;
            if (!NQ_CHECK_MSG(NqDataSourceEvent::GetRowIndex(event, &row) && row >= 0,
                              "row >= 0") ||
                fStore->getChild(&fFolder, row, &item) != 0)
                return true;
            prompt(NaBookmarkEvent::kRenamed, uint32_t(row),
                   item.isFolder() ? kTextRenameFolder : kTextRenameFavorite,
                   item.getTitle().text());
            return true;
        }
        if (command == kNewFolder) {
            if (fFolder.getId() != 0) return true; // folders live only below the root
            prompt(NaBookmarkEvent::kFolderNamed, NaBookmarkItem::kNoID, kTextNewFolder, "");
            return true;
        }
        if (command == kDelete) {
            int32_t row = -1;
            if (!NQ_CHECK_MSG(NqDataSourceEvent::GetRowIndex(event, &row) && row >= 0,
                              "row >= 0"))
                return true;
            NaBookmarkItem item;
            if (fStore->getChild(&fFolder, row, &item) != 0) return true;
            if (item.isFolder() && item.getChildCount() > 0 &&
                !NaBookmarkSettings::nonEmptyFolderDeletable) {
                notice(kTextFolderNotEmpty, nullptr);
                return true;
            }
            if (NaBookmarkEvent* e = NaBookmarkEvent::Make(NaBookmarkEvent::kDeleteConfirmed,
                                                           getSinkID(), uint32_t(row)))
                NqCommonDialog::ConfirmDeleteForEvent(e);
            return true;
        }
        if (command == kDeleteAll) {
            if (NaBookmarkEvent* e = NaBookmarkEvent::Make(NaBookmarkEvent::kDeleteAllConfirmed,
                                                           getSinkID(), NaBookmarkItem::kNoID)) {
                NqString question;
                NqAppText(kTextDeleteAllQuestion, &question);
                NqCommonDialog::ShowForEvent(e, question.text(), NqCommonDialog::kYesNo, nullptr, 0,
                                             NqDialog::kWarning_Intent);
            }
            return true;
        }
        return NqFolderDataSource::HandleEvent(event);
    }
    if (NaBookmarkEvent::Is(event)) {
        auto* b = static_cast<NaBookmarkEvent*>(event);
        if (b->getCode() == NaBookmarkEvent::kChanged) {
            reload();
            notifyChange(-1, NqDataSourceEvent::kUnknownChange);
            return true;
        }
        if (b->getCode() == NaBookmarkEvent::kDeleteConfirmed ||
            b->getCode() == NaBookmarkEvent::kDeleteAllConfirmed) {
            confirmed(b);
            return true;
        }
        if (b->getCode() == NaBookmarkEvent::kRenamed ||
            b->getCode() == NaBookmarkEvent::kFolderNamed) {
            named(b);
            return true;
        }
        if (b->getCode() == NaBookmarkEvent::kFolderChosen) {
            moved(b);
            return true;
        }
        if (b->getCode() == NaBookmarkEvent::kUrlEdited) {
            urlEdited(b);
            return true;
        }
        if (b->getCode() == NaBookmarkEvent::kBookmarkMade ||
            b->getCode() == NaBookmarkEvent::kItemClosed) {
            reload();
            notifyChange(-1, NqDataSourceEvent::kUnknownChange);
            return true;
        }
    }
    return NqFolderDataSource::HandleEvent(event);
}

void NaBookmarkDataSource::confirmed(NaBookmarkEvent* event) {
    int32_t response = -1;
    if (!NqCommonDialog::GetResponse(event, &response) || response != 0) return;
    if (event->getCode() == NaBookmarkEvent::kDeleteAllConfirmed) {
        int32_t r = fStore->deleteChildren(&fFolder, false);
        notice(r == 0 ? kTextAllDeleted : r == 4 ? kTextFavoriteLocked : kTextFavoritesNotDeleted,
               nullptr);
        reload();
        notifyChange(-1, NqDataSourceEvent::kUnknownChange);
        return;
    }
    int32_t row = int32_t(event->getId());
    NaBookmarkItem item;
    if (fStore->getChild(&fFolder, row, &item) != 0) return;
    bool folder = item.isFolder();
    NqString title = item.getTitle();
    int32_t r = fStore->deleteItem(&item, false);
    if (r == 0) {
        notice(folder ? kTextFolderDeleted : kTextFavoriteDeleted, title.text());
        reload();
        notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    } else if (r == 4) {
        notice(folder ? kTextFolderLocked : kTextFavoriteLocked, title.text());
    } else {
        notice(folder ? kTextFolderNotDeleted : kTextFavoriteNotDeleted, title.text());
    }
}

void NaBookmarkDataSource::named(NaBookmarkEvent* event) {
    int32_t response = -1;
    if (!NqCommonDialog::GetResponse(event, &response) || response != 0) return;
    const char* typed = event->findString(NqCommonDialog::kNewNameEntry);
    bool adding = event->getCode() == NaBookmarkEvent::kFolderNamed;
    NaBookmarkItem item;
    if (adding) {
        item.setType(NaBookmarkItem::kType_Folder);
        item.setParentId(fFolder.getId());
    } else if (fStore->getChild(&fFolder, int32_t(event->getId()), &item) != 0) {
        return;
    }
    fStore->setTitle(&item, typed);
    int32_t r = adding ? fStore->addItem(&item) : fStore->updateItem(&item);
    if (r == 0) {
        if (adding) notice(kTextFolderAdded, item.getTitle().text());
        reload();
        notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    } else if (r == 2 || r == 3) { // asked again, with the text as typed
        prompt(event->getCode(), event->getId(), r == 2 ? kTextNameTaken : kTextNameInvalid,
               typed);
    } else {
        notice(adding ? kTextMaximum : kTextNotRenamed, item.getTitle().text());
    }
}

void NaBookmarkDataSource::moved(NaBookmarkEvent* event) {
    NaBookmarkItem item;
    if (fStore->getChild(&fFolder, int32_t(event->getId()), &item) != 0) return;
    item.setParentId(event->getChildId());
    int32_t r = fStore->updateItem(&item);
    if (r == 0) {
        reload();
        notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    } else {
        notice(r == 2 ? kTextMoveTaken : kTextNotMoved, item.getTitle().text());
    }
}

// --- the hot keys

NaBookmarkHotkeysDataSource::NaBookmarkHotkeysDataSource() : fStore(new NaBookmarkDbStore) {}

NaBookmarkHotkeysDataSource::~NaBookmarkHotkeysDataSource() {
    fStore->Release();
}

bool NaBookmarkHotkeysDataSource::init() {
    fStore->getHotkeys(&fKeys);
    NqString title;
    NqAppText(kTextHotkeys, &title);
    setTitle(title.text());
    NqAppText(kTextUnassigned, &fUnassigned);
    resetRows(NaBookmarkHotkeys::kMaxHotkeys);
    return true;
}

NqFolderEntry* NaBookmarkHotkeysDataSource::createRow(int32_t row) {
    if (!NQ_CHECK_MSG(row >= 0 && row < NaBookmarkHotkeys::kMaxHotkeys,
                      "row >= 0 && row < NaBookmarkHotkeys::kMaxHotkeys"))
        return nullptr;
    auto* entry = new NqFolderEntry();
    NqString url;
    NaBookmarkItem item;
    uint32_t id = fKeys.get(row);
    if (NaBookmarkService::HotkeyUrl(fStore, row, &url) && fStore->getItem(id, &item) == 0) {
        entry->fName = item.getTitle();
        entry->fURL = url;
        entry->fValue = int32_t(id);
    } else {
        if (id != NaBookmarkItem::kNoID) { // names nothing that opens: the key is free again
            fKeys.set(row, NaBookmarkItem::kNoID);
            fStore->setHotkeys(&fKeys);
        }
        entry->fName = fUnassigned;
        entry->fValue = -1;
    }
    return entry;
}

bool NaBookmarkHotkeysDataSource::write(int32_t row) {
    bool ok = fStore->setHotkeys(&fKeys) == 0;
    resetRows(NaBookmarkHotkeys::kMaxHotkeys);
    notifyChange(row, 3);
    return ok;
}

bool NaBookmarkHotkeysDataSource::assign(int32_t row, const char* url) {
    if (row < 0 || row >= NaBookmarkHotkeys::kMaxHotkeys || !url) return false;
    const char* ref = strchr(url, ':');
    uint32_t id = NaBookmarkStore::IdOfRef(ref ? ref + 1 : url);
    NaBookmarkItem item;
    if (id == NaBookmarkItem::kNoID || fStore->getItem(id, &item) != 0 || item.isFolder())
        return false;
    fKeys.set(row, id);
    return write(row);
}

bool NaBookmarkHotkeysDataSource::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command == kAssign || command == kDelete) {
            int32_t row = -1;
            if (!NQ_CHECK_MSG(NqDataSourceEvent::GetRowIndex(event, &row) && row >= 0 &&
                                  row < NaBookmarkHotkeys::kMaxHotkeys,
                              "row >= 0 && row < NaBookmarkHotkeys::kMaxHotkeys"))
                return false;
            if (command == kDelete) {
                fKeys.set(row, NaBookmarkItem::kNoID);
                write(row);
            } else if (NaBookmarkEvent* answer = NaBookmarkEvent::Make(
                           NaBookmarkEvent::kHotkeyPicked, getSinkID(), uint32_t(row))) {
                NaBookmarkService::PickInFolder(answer, 0, 0);
            }
            return true;
        }
        return NqFolderDataSource::HandleEvent(event);
    }
    if (NaBookmarkEvent::Is(event) &&
        static_cast<NaBookmarkEvent*>(event)->getCode() == NaBookmarkEvent::kHotkeyPicked) {
        assign(int32_t(static_cast<NaBookmarkEvent*>(event)->getId()),
               NqFinderPicker::GetPick(event));
        return true;
    }
    return NqFolderDataSource::HandleEvent(event);
}

// --- the scheme

NqContent* NaBookmarkContentNew(uint32_t folderId, int32_t mode) {
    return new NaFolderContent(make_source, folderId | (mode == 0 ? kPickBit : 0));
}

bool NaBookmarkSchemeProc(uint16_t message, const char*, NqEvent* response, int32_t* result,
                          NqEvent* request) {
    if (message != NqServiceEvent::kRequest) return false;
    if (result) *result = 1;
    NqServiceEvent* service = request ? NqServiceEvent::FromEvent(request) : nullptr;
    const char* url = service ? service->getURL() : nullptr;
    if (!url) return false;
    if (NaBookmarkService::IsHotkeysRequest(request)) {
        NqContent* content = new NaFolderContent(make_hotkeys, 0);
        bool taken = NqService::RequestWithContent(NaFolderContent::kFolderType, content, response);
        content->Release();
        return taken;
    }
    const char* colon = strchr(url, ':');
    NqString ref(colon ? colon + 1 : "");
    if (ref.startsWith("?")) ref.set(""); // the root, with a query
    if (!ref.isEmpty() && !ref.startsWith("#")) return false; // names nothing
    NaBookmarkDbStore store;
    NaBookmarkItem item;
    if (store.getItemByRef(ref.text(), &item) != 0) return false;
    if (!item.isFolder()) {
        if (item.getPostData()) { // asked first: the page is sent again only on Yes
            NaBookmarkSchemeRequest::Ask(&item);
            return true;
        }
        return NaBookmarkOpen(&store, &item);
    }
    int32_t mode = NaBookmarkService::GetMode(request);
    NqContent* content = NaBookmarkContentNew(item.getId(), mode == 0 ? 0 : 1);
    bool taken = NqService::RequestWithContent(NaFolderContent::kFolderType, content, response);
    content->Release();
    return taken;
}

bool NaBookmarkOpen(NaBookmarkStore* store, NaBookmarkItem* item) {
    if (!store || !item) return false;
    if (NaBookmarkSettings::pickToFront) {
        NaBookmarkItem moved(*item);
        moved.snapshot();
        store->moveItem(&moved, 0, item->getParentId());
    }
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    if (item->getPostData()) request->addMid("postdata", item->getPostData());
    if (item->getWmlParams()) request->addMid("vars", item->getWmlParams());
    if (NqService::DispatchURL(item->getUrl().text(), request)) return true;
    delete request;
    return false;
}

NaBookmarkSchemeRequest::NaBookmarkSchemeRequest(NaBookmarkStore* store, NaBookmarkItem* item)
    : fStore(store), fItem(new NaBookmarkItem(*item)) {
    fStore->AddRef();
    fItem->snapshot();
}

NaBookmarkSchemeRequest::~NaBookmarkSchemeRequest() {
    fItem->Release();
    fStore->Release();
}

uint32_t NaBookmarkSchemeRequest::Ask(NaBookmarkItem* item) {
    // A store handle of its own: the scheme's lives for the one request only.
    auto* handle = new NaBookmarkDbStore;
    auto* asking = new NaBookmarkSchemeRequest(handle, item);
    handle->Release();
    NqString text;
    NqAppText(kResendCommand, &text);
    NqEvent* answer = new NqCmdEvent(kResendCommand, 0, asking->getSinkID());
    // Whatever closes the dialog answers: a dismissal by code too, else the request would wait
    // for ever with its store handle.
    uint32_t dialog = NqCommonDialog::ShowForEvent(answer, text.text(), NqCommonDialog::kYesNo,
                                                   nullptr, 0, 0, true);
    if (dialog == 0) asking->Release();
    return dialog;
}

bool NaBookmarkSchemeRequest::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && NqCmdEvent::GetCommand(event) == kResendCommand) {
        int32_t response = -1;
        if (NqCommonDialog::GetResponse(event, &response) && response == 0)
            NaBookmarkOpen(fStore, fItem);
        Release(); // answered: done
        return true;
    }
    return NqEventSink::HandleEvent(event);
}

namespace {

// One request of the scheme: the sink the factory makes for it serves it as the scheme's
// procedure does, answers the response unless it was handed on, and goes.
class SchemeRequestSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        NqServiceEvent* request = NqServiceEvent::FromEvent(event);
        if (!request) return NqEventSink::HandleEvent(event);
        uint16_t m = request->getFast16();
        NqEvent* response = m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview
                                ? request->getResponse()
                                : nullptr;
        int32_t result = 0;
        // Only a folder (or the hot-key list) hands the response on with its content; any other
        // request is answered here: 1 when served, 0 when not.
        bool handsOn = NaBookmarkService::IsHotkeysRequest(event) || names_folder(request);
        bool served = NaBookmarkSchemeProc(m, request->getURLPath(), handsOn ? response : nullptr,
                                           &result, event);
        if (response && !(handsOn && served)) {
            NqServiceEvent::SetResult(response, served ? result : 0);
            NqEvent::Post(response);
        }
        Release(); // served: done
        return true;
    }

  private:
    // Whether the URL names a folder: the root ("bookmark:", "bookmark:?...") or "#ID" of one.
    static bool names_folder(NqServiceEvent* request) {
        const char* url = request->getURL();
        const char* colon = url ? strchr(url, ':') : nullptr;
        if (!colon || colon[1] == 0 || colon[1] == '?') return colon != nullptr;
        if (colon[1] != '#') return false;
        NaBookmarkDbStore store;
        NaBookmarkItem item;
        return store.getItemByRef(colon + 1, &item) == 0 && item.isFolder();
    }
};

uint32_t scheme_factory(int32_t, const char*, void*, NqEvent*) {
    return (new SchemeRequestSink)->getSinkID();
}

} // namespace

void NaBookmarkScheme_Register() {
    if (!NqService::IsRegistered(NaBookmarkService::kScheme))
        NqService::RegisterFactory(NaBookmarkService::kScheme, &scheme_factory);
}
