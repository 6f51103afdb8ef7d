// The browser menu: its skin, the states of its entries before each showing, and its commands
// with the answers of the applications they open (see NaBrowserMenu.h).
#include "browser/apps/browsermenu/NaBrowserMenu.h"

#include <cstring>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/apps/common/NaComposeService.h"
#include "browser/apps/common/NaHomepageUtils.h"
#include "browser/apps/common/NaServiceUtils.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/apps/history/NaHistory.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

const NaBrowserMenuPage* g_page = nullptr;
int32_t g_maxUrlSize = NaBrowserMenu::kMaxUrlSizeDefault;

constexpr char kSearchEntry[] = "searchtext";
constexpr char kMsgTypesParam[] = "msgtypes";
constexpr char kUrlParam[] = "url";
constexpr int32_t kDefaultMsgTypes = 0;
constexpr int32_t kComposeMethod = 2;
// Network reset codes of the system notification.
constexpr uint16_t kResetCache = 1, kResetHistory = 2, kResetCookies = 4, kResetBrowser = 45;
constexpr int32_t kAskItems = 1, kAskSave = 2;

const NaBrowserMenuPage* page() {
    return g_page ? g_page : NaBrowserMenu::GluePage();
}

// Switches bit 0 (and for Home bit 1) of the menu's own entries by the page's state.
class MenuVisitor : public NqSoftKeys::Visitor {
  public:
    bool visitEvent(NqEvent* event, const char* name, Entry& entry) override {
        if (!event || !name || strcmp(name, NaBrowserMenu::kHandlerName) != 0 ||
            event->getType() != kCmd_NqEvent)
            return true;
        uint32_t command = event->getFast32();
        if (command < NaBrowserMenu::kHome || command > NaBrowserMenu::kSendLink) return true;
        const NaBrowserMenuPage* p = page();
        uint8_t flags = getFlags(entry);
        int32_t on = -1;
        NqString text;
        switch (command) {
        case NaBrowserMenu::kSendPage:
        case NaBrowserMenu::kSetHomepage:
            on = p->getUrl(&text) && !text.isEmpty();
            break;
        case NaBrowserMenu::kSavedPages:
            on = p->savedPagesExist();
            break;
        case NaBrowserMenu::kForward:
            on = p->canForward();
            break;
        case NaBrowserMenu::kSendLink:
            on = p->getLink(&text);
            break;
        case NaBrowserMenu::kHome: {
            uint8_t want = p->canHome() ? uint8_t(flags | NqSKItem::kEnabled_Flag)
                                        : uint8_t(flags & ~NqSKItem::kEnabled_Flag);
            if (want != flags) setFlags(entry, want);
            return true;
        }
        default:
            return true;
        }
        uint8_t want = on ? uint8_t(flags | NqSKItem::kVisible_Flag)
                          : uint8_t(flags & ~NqSKItem::kVisible_Flag);
        if (want != flags) setFlags(entry, want);
        return true;
    }
};

} // namespace

NaBrowserMenu::NaBrowserMenu() {
    fToken = new NqEventHandlerToken(kHandlerName, getSinkID());
    NqResources* res = NqAppResourcesOpen();
    NqRODom dom;
    bool loaded = res && dom.loadResource(res, kSkinId) && dom.valid();
    if (res) res->Release();
    const NqRODomNode* root = loaded ? dom.getRootNode() : nullptr;
    if (!NQ_CHECK_MSG(root != nullptr, "Couldn't get root node in browsermenu XML skin")) return;
    const NqRODomNode* keys = NqRODom::findChildElement(root, "softkeys");
    if (!NQ_CHECK_MSG(keys != nullptr, "Couldn't find 'softkeys' node in browsermenu XML skin"))
        return;
    fSoftKeys = NqSoftKeys::inflate(&dom, keys, getSinkID(), nullptr, nullptr, nullptr);
    NQ_CHECK_MSG(fSoftKeys != nullptr, "Error inflating browsermenu XML into softkeys");
}

NaBrowserMenu::~NaBrowserMenu() {
    if (fSoftKeys) fSoftKeys->Release();
    if (fToken) fToken->Release();
}

NqSoftKeys* NaBrowserMenu::getSoftKeys() {
    UpdateStates(fSoftKeys);
    return fSoftKeys;
}

void NaBrowserMenu::UpdateStates(NqSoftKeys* set) {
    if (!set) return;
    MenuVisitor visitor;
    set->accept(&visitor, NqSoftKeys::kALL_EntryTypes);
}

bool NaBrowserMenu::RunCommand(uint32_t command) {
    NqEvent* e = new NqCmdEvent(command, 0, kNqInvalidEventSinkID);
    bool taken = NqEventHandler::Dispatch(kHandlerName, e, NqEventHandler::kGlobal_Search);
    if (!taken) delete e;
    return taken;
}

void NaBrowserMenu::SetPage(const NaBrowserMenuPage* p) {
    g_page = p;
}

const NaBrowserMenuPage* NaBrowserMenu::GetPage() {
    return page();
}

void NaBrowserMenu::SetMaxUrlSize(int32_t bytes) {
    g_maxUrlSize = bytes > 0 ? bytes : kMaxUrlSizeDefault;
}

bool NaBrowserMenu::HandleEvent(NqEvent* event) {
    if (!event) return false;
    if (NqCommonDialog::IsDialogEvent(event)) return handleDialog(event);
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = event->getFast32();
        if (command <= kSearchReply) return handleReply(event, command);
        if (command == NaHomepageUtils::kSetHomepageCommand) {
            int32_t answer = 1;
            event->findInt(NqCommonDialog::kResponseParam, &answer);
            NqString url;
            if (answer == 0 && page()->getUrl(&url) && !url.isEmpty())
                NaHomepageUtils::SetHomepage(url.text());
            return true;
        }
        if (handleCommand(event, command)) return true;
    }
    return NqEventSink::HandleEvent(event);
}

NqEvent* NaBrowserMenu::reply(uint32_t code) {
    return new NqCmdEvent(code, 0, getSinkID());
}

void NaBrowserMenu::notice(uint32_t text) {
    NqString s;
    NqAppText(text, &s);
    NqCommonDialog::ShowNotice(s.text(), 0, nullptr, 0);
}

void NaBrowserMenu::ask(uint32_t text, int32_t tag) {
    NqString s;
    NqAppText(text, &s);
    NqEvent* e = NqCommonDialog::NewEvent(NqCommonDialog::kPositive, getSinkID());
    e->addInt(kDialogTag, tag);
    NqCommonDialog::ShowForEvent(e, s.text(), 6, nullptr, 0, NqDialog::kWarning_Intent, true);
}

void NaBrowserMenu::broadcastReset(uint16_t code) {
    NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
    n.SetNetworkReset(code);
    NqSysEvents_Broadcast(&n);
}

bool NaBrowserMenu::handleCommand(NqEvent* event, uint32_t command) {
    const NaBrowserMenuPage* p = page();
    const char* msgTypes = event->findString(kMsgTypesParam);
    switch (command) {
    case kHome:
        NqBrowserInvocationService::OpenURL("device:home", 0, nullptr);
        return true;
    case kBookmarks:
        NaBookmarkService::PickInFolder(reply(kBookmarkReply), 1, 0);
        return true;
    case kAddBookmark:
        addBookmark();
        return true;
    case kSendPage:
        sendPage(msgTypes);
        return true;
    case kSaveItems:
        saveItems(false);
        return true;
    case kOpenPage: {
        NqString url, title;
        p->getUrl(&url);
        NqAppText(kOpenPage, &title);
        NaEditUrlApp::Request(reply(kEditUrlReply), nullptr, title.text(), g_maxUrlSize);
        return true;
    }
    case kDetails:
        showDetails();
        return true;
    case kRefresh:
        p->act(NaBrowserMenuPage::kReload);
        return true;
    case kHistory:
        NaHistory::LaunchHistoryPicker(reply(kHistoryReply));
        return true;
    case kSettings: {
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, getSinkID());
        request->setURL("bsettings:");
        NqService::Send("BrowserSettings", request);
        return true;
    }
    case kSavedPages: {
        // The saved pages' picker for browsing: its answer (reply code 2) is the picked page's
        // URL, opened as a new request. The "snapshot" scheme alone answers with the folder's
        // content and shows nothing.
        auto* request =
            new NqServiceEvent(NqServiceEvent::kRequest, reply(kSavedPagesReply), 0, getSinkID());
        request->setURL("snapshot:");
        NqFinderPicker::SetPickType(request, 2);
        NqService::Send("snapshot-pick", request);
        return true;
    }
    case kSavePage:
        savePage(false);
        return true;
    case kRestart:
        broadcastReset(kResetBrowser);
        p->act(NaBrowserMenuPage::kRestart);
        return true;
    case kSetHomepage: {
        NqString url;
        if (p->getUrl(&url) && !url.isEmpty())
            NaHomepageUtils::ConfirmSetHomepage(url.text(), getSinkID());
        else
            notice(kNotMarked);
        return true;
    }
    case kForward:
        p->act(NaBrowserMenuPage::kForward);
        return true;
    case kSendLink:
        sendLink(msgTypes);
        return true;
    case kCopyText:
        p->act(NaBrowserMenuPage::kCopyText);
        return true;
    case kMarkLink:
        return true;
    case kSearch:
        askSearch();
        return true;
    case kExit:
        NqBrowserInvocationService::OpenURL("internal:exit", 0, nullptr);
        return true;
    case kClearCookies:
        broadcastReset(kResetCookies);
        return true;
    case kClearCache:
        broadcastReset(kResetCache);
        return true;
    case kClearHistory:
        broadcastReset(kResetHistory);
        return true;
    case kTop:
        p->act(NaBrowserMenuPage::kTop);
        return true;
    case kBottom:
        p->act(NaBrowserMenuPage::kBottom);
        return true;
    case kKeyExchange:
        NqBrowserInvocationService::OpenURL("device:key-exch", 0, nullptr);
        return true;
    case kAbout: {
        const char* url = event->findString(kUrlParam);
        NqService::RequestURL(url ? url : "about:", nullptr, nullptr);
        return true;
    }
    case kExitMode:
        p->act(NaBrowserMenuPage::kExitMode);
        return true;
    default:
        return false;
    }
}

bool NaBrowserMenu::handleReply(NqEvent* event, uint32_t code) {
    switch (code) {
    case kHistoryReply: {
        const char* url = NqFinderPicker::GetPick(event);
        if (url && *url) NqBrowserInvocationService::OpenURL(url, 0, nullptr);
        return true;
    }
    case kBookmarkReply:
    case kSavedPagesReply: {
        const char* url = NqFinderPicker::GetPick(event);
        if (url && *url) {
            auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, getSinkID());
            request->setURL(url);
            if (!NqService::DispatchURL(url, request)) delete request;
        }
        return true;
    }
    case kEditUrlReply: {
        const char* url = event->findString(kUrlParam);
        if (url && *url) NqBrowserInvocationService::OpenURL(url, 0, nullptr);
        return true;
    }
    case kSearchReply: {
        int32_t response = NqCommonDialog::kNegative;
        NqCommonDialog::GetResponse(event, &response);
        if (response != NqCommonDialog::kPositive) return true; // cancelled
        const char* text = event->findString(kSearchEntry);
        if (text && *text) page()->find(text);
        return true;
    }
    default:
        return false;
    }
}

bool NaBrowserMenu::handleDialog(NqEvent* event) {
    int32_t tag = 0;
    event->findInt(kDialogTag, &tag);
    if (tag >= 3) tag = 0;
    if (NqCommonDialog::EventResponse(event) != NqCommonDialog::kPositive) return true;
    if (tag == kAskItems) saveItems(true);
    if (tag == kAskSave) savePage(true);
    return true;
}

void NaBrowserMenu::addBookmark() {
    const NaBrowserMenuPage* p = page();
    NqString url;
    if (!p->getUrl(&url) || url.isEmpty() || url.length() > g_maxUrlSize || !p->isBookmarkable()) {
        notice(kNotMarked);
        return;
    }
    NqString title;
    p->getTitle(&title);
    NaBookmarkItem* item = new NaBookmarkItem();
    item->setTitle(title.text()); // cut to the store's "max-title-chars"
    item->setUrl(url.text());
    if (NqMID* post = p->getPostData()) item->adoptPostData(post);
    if (NqMID* vars = p->getVars()) item->adoptWmlParams(vars);
    NaBookmarkService::EditItem(nullptr, item);
    item->Release();
}

void NaBrowserMenu::sendText(const NqString& text, const char* msgTypes) {
    int32_t types =
        msgTypes && *msgTypes ? NaComposeService::ParseMsgTypes(msgTypes) : kDefaultMsgTypes;
    NaComposeService::Compose(0, nullptr, nullptr, nullptr, nullptr, text.text(), nullptr, types,
                              kComposeMethod, nullptr);
}

void NaBrowserMenu::sendPage(const char* msgTypes) {
    const NaBrowserMenuPage* p = page();
    NqString url;
    if (!p->getUrl(&url) || url.isEmpty()) {
        notice(kNotMarked);
        return;
    }
    // A saved page is sent as the page it was saved from.
    uint32_t sequence;
    const char* plain = nullptr;
    if (SnapshotParseUrl(url.text(), &sequence, &plain) && plain) {
        NqString own(plain);
        url = own;
    }
    if (p->isInternal(url.text())) return;
    NqString title, body, label;
    p->getTitle(&title);
    if (title.length() > 1) {
        NqAppText(kTitleText, &label);
        body.append(label.text());
        body.append("\n");
        body.append(title.text());
        body.append("\n\n");
    }
    NqAppText(kLinkText, &label);
    body.append(label.text());
    body.append("\n");
    body.append(url.text());
    body.append("\n");
    sendText(body, msgTypes);
}

void NaBrowserMenu::sendLink(const char* msgTypes) {
    NqString link;
    if (!page()->getLink(&link) || link.isEmpty()) {
        notice(kNoLink);
        return;
    }
    if (!link.endsWith("\n")) link.append("\n");
    sendText(link, msgTypes);
}

void NaBrowserMenu::saveItems(bool asked) {
    const NaBrowserMenuPage* p = page();
    NqString url;
    if (!p->getUrl(&url)) {
        notice(kNotSaved);
        return;
    }
    if (!asked && !p->isComplete()) {
        ask(kItemsLoading, kAskItems);
        return;
    }
    if (!p->showItems()) notice(kNotSaved);
}

void NaBrowserMenu::savePage(bool asked) {
    const NaBrowserMenuPage* p = page();
    NqString url;
    if (!p->getUrl(&url)) {
        notice(kNotSaved);
        return;
    }
    if (!asked && !p->isComplete()) {
        ask(kPageLoading, kAskSave);
        return;
    }
    // The page may have gone while the question was open.
    NqRefCnt* context = p->capture();
    if (!context) {
        notice(kNotSaved);
        return;
    }
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, getSinkID());
    request->addRefCnt("newsnapcontext", context);
    context->Release();
    NqService::Send("snapshotsrv", request);
}

void NaBrowserMenu::showDetails() {
    NqString url, type, name;
    if (!NQ_CHECK_MSG(page()->getDetails(&url, &type, &name), "pObj != nil")) return;
    NaMetaElementList* list = new NaMetaElementList();
    NqString label;
    NqAppTextOr(17815, "Url:", &label);
    NaMetaViewService::AddLabelElement(list, "url", label.text());
    NaMetaViewService::AddTextElement(list, "url", url.text());
    NaMetaViewService::AddLabelElement(list, "type", "Type:");
    NaMetaViewService::AddTextElement(list, "type", type.text());
    NqAppTextOr(17816, "Name:", &label);
    NaMetaViewService::AddLabelElement(list, "name", label.text());
    NaMetaViewService::AddTextElement(list, "name", name.text());
    NqString title;
    NqAppText(kDetails, &title);
    NaMetaViewService::Request(nullptr, list, title.text(), nullptr);
}

void NaBrowserMenu::askSearch() {
    NqString title;
    NqAppText(kSearch, &title);
    NqCommonDialog::ShowRename(reply(kSearchReply), title.text(), "", 0, 0, kSearchEntry);
}
