// The bookmark form: a new bookmark (its URL asked first when it has none, then its name) or a
// stored one, with its name, URL and folder; the store's answers turned into prompts and notices.
#include <cstring>

#include "browser/apps/bookmarks/NaBookmarkApp.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/apps/common/NaFreeSpace.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {

constexpr uint32_t kTextFavorites = 17500, kTextFavoriteAdded = 17507, kTextFolderAdded = 17509,
                   kTextNamePrompt = 17518, kTextNameInvalid = 17519, kTextNameTaken = 17520,
                   kTextMaximum = 17527, kTextNewFavorite = 17529, kTextAbandon = 17540,
                   kTextRoot = 17818;
constexpr char kFreeSpacePath[] = "sys/bookmarks/";
constexpr char kFreeSpaceType[] = "bookmarktype";

NqView* make_view(const char* name) {
    if (name && strcmp(name, "bookmark-app") == 0) return new NaBookmarkApp;
    return nullptr;
}

// The URL as the form shows it: without a leading "http://".
const char* shown_url(const NqString& url) {
    static constexpr char kHttp[] = "http://";
    return url.startsWith(kHttp) ? url.text() + sizeof kHttp - 1 : url.text();
}

} // namespace

NaBookmarkApp::NaBookmarkApp() : NqApplication(0), fStore(new NaBookmarkDbStore) {
    setOpaque(true);
}

NaBookmarkApp::~NaBookmarkApp() {
    if (fResponse) NqEvent::Post(fResponse);
    fStore->Release();
}

void NaBookmarkApp::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFFFFFFFF);
}

void NaBookmarkApp::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqApplication::inflate(dom, node);
    // The title as its resource reference names it ("res:17500" reads "Favorites").
    NqString title;
    if (dom->findString(node, "title", &title)) setTitle(title.text());
    // A layer's soft keys are its own: the screen's set is read here.
    inflateSoftKeys(dom, node);
}

NqApplication* NaBookmarkApp::Create() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return nullptr;
    NqString markup;
    bool found = res->getString(kLayout, &markup);
    NQ_ASSERT_MSG(found, "false");
    NaBookmarkApp* app = nullptr;
    if (found) {
        NqRODom dom(markup.text(), markup.length(), res, true);
        NqViewInflate inflater;
        inflater.addViewFactory(make_view);
        NqView* root = dom.valid() ? inflater.inflate(&dom, dom.getRootNode()) : nullptr;
        NQ_ASSERT_MSG(root != nullptr, "false");
        if (root && root->isLayer())
            app = static_cast<NaBookmarkApp*>(root);
        else if (root)
            root->Release();
    }
    res->Release();
    if (!app) return nullptr;
    app->fViewName = static_cast<NqTextView*>(app->findByName("name", nullptr));
    app->fViewUrl = static_cast<NqTextView*>(app->findByName("url", nullptr));
    app->fViewFolder = static_cast<NqTextView*>(app->findByName("folder", nullptr));
    if (!NQ_CHECK_MSG(app->fViewName != nullptr, "pApp->fpViewName != nil") ||
        !NQ_CHECK_MSG(app->fViewUrl != nullptr, "pApp->fpViewUrl != nil") ||
        !NQ_CHECK_MSG(app->fViewFolder != nullptr, "pApp->fpViewFolder != nil")) {
        app->Release();
        return nullptr;
    }
    if (NqSoftKeys* keys = app->getSoftKeys())
        keys->setCommandEnabled(kMove, 0, app->getSinkID(),
                                NaBookmarkService::HasFolders(app->fStore));
    return app;
}

void NaBookmarkApp::viewText(const char* name, NqString* out) const {
    out->set("");
    NqTextView* view = strcmp(name, "name") == 0  ? fViewName
                       : strcmp(name, "url") == 0 ? fViewUrl
                                                  : fViewFolder;
    if (view) view->getText(out);
}

void NaBookmarkApp::refresh() {
    fViewName->setText(fItem.getTitle().text(), 0);
    fViewUrl->setText(shown_url(fItem.getUrl()), 0);
    NqString folder;
    NaBookmarkItem parent;
    if (fItem.getParentId() != 0 && fStore->getItem(fItem.getParentId(), &parent) == 0)
        folder = parent.getTitle();
    else
        NqAppText(kTextRoot, &folder);
    fViewFolder->setText(folder.text(), 0);
    if (NqSoftKeys* keys = getSoftKeys()) {
        bool open = !fItem.isLocked();
        keys->setCommandEnabled(kMove, 0, getSinkID(),
                                open && NaBookmarkService::HasFolders(fStore));
        keys->setCommandEnabled(kRename, 0, getSinkID(), open);
        keys->setCommandEnabled(kEditUrl, 0, getSinkID(), open);
    }
    invalidate();
}

void NaBookmarkApp::quit() {
    if (fQuitting) return;
    fQuitting = true;
    if (NqEvent* response = fResponse) {
        fResponse = nullptr;
        NqEvent::Post(response);
    }
    requestQuit(this, true, false);
}

void NaBookmarkApp::notice(uint32_t text, uint16_t answerCode) {
    NqAppText(text, &fLastNotice);
    NqFormatString::Substitute(&fLastNotice, 'N', fItem.getTitle().text());
    if (answerCode != 0xFFFF) {
        if (NaBookmarkEvent* e = NaBookmarkEvent::Make(answerCode, getSinkID(), fItem.getId())) {
            fDialog = NqCommonDialog::ShowNoticeForEvent(e, fLastNotice.text(), nullptr, 0);
            return;
        }
    }
    fDialog = NqCommonDialog::ShowNotice(fLastNotice.text(), 0, nullptr, 0);
}

void NaBookmarkApp::promptName(uint32_t text, const char* initial) {
    NqAppText(text, &fLastPrompt);
    if (NaBookmarkEvent* e =
            NaBookmarkEvent::Make(NaBookmarkEvent::kNamed, getSinkID(), fItem.getId()))
        fDialog = NqCommonDialog::ShowRename(e, fLastPrompt.text(), initial,
                                             NaBookmarkSettings::maxTitleChars, 0);
}

void NaBookmarkApp::openUrlEditor() {
    NqString title;
    NqAppText(fMode == kEditing ? uint32_t(kEditUrl) : kTextNewFavorite, &title);
    NaEditUrlApp::Request(
        NaBookmarkEvent::Make(NaBookmarkEvent::kUrlEdited, getSinkID(), fItem.getId()),
        fItem.getUrl().text(), title.text(), NaBookmarkSettings::maxUrlSize);
}

// True when the item was written.
bool NaBookmarkApp::save() {
    int32_t r = fMode == kEditing ? fStore->updateItem(&fItem) : fStore->addItem(&fItem);
    switch (r) {
    case 0:
        fItem.snapshot();
        if (fResponse) {
            auto* saved = new NaBookmarkItem(fItem);
            saved->snapshot();
            fResponse->addRefCnt("item", saved);
            saved->Release();
        }
        if (fMode == kNewWithUrl) // closes when the notice is dismissed
            notice(fItem.isFolder() ? kTextFolderAdded : kTextFavoriteAdded,
                   NaBookmarkEvent::kDialogAnswer);
        return true;
    case 2:
        promptName(kTextNameTaken, fItem.getTitle().text());
        return false;
    case 3:
        promptName(kTextNameInvalid, fItem.getTitle().text());
        return false;
    case 7: { // no room: the free-space helper is asked, and the save tried again on its yes
        NaBookmarkEvent* e =
            NaBookmarkEvent::Make(NaBookmarkEvent::kFreeSpace, getSinkID(), fItem.getId());
        if (!e) return false;
        e->addString(NqCommonDialog::kNewNameEntry, fItem.getTitle().text());
        NaFreeSpaceRequest(e, kFreeSpacePath, kFreeSpaceType,
                           fItem.getTitle().length() + fItem.getUrl().length() + 16);
        return false;
    }
    default:
        notice(kTextMaximum, 0xFFFF);
        return false;
    }
}

void NaBookmarkApp::start(NqEvent* request) {
    NqServiceEvent* s = NqServiceEvent::FromEvent(request);
    if (NqEvent* response = s ? s->getResponse() : nullptr) {
        if (fResponse) delete fResponse;
        fResponse = response;
    }
    if (NaBookmarkItem* given = NaBookmarkService::GetItem(request)) {
        fItem = *given;
        if (given->getId() != NaBookmarkItem::kNoID) fItem.snapshot(); // as stored
        fItem.setTitle(given->getTitle().text());
        if (fItem.getId() != NaBookmarkItem::kNoID) {
            fMode = kEditing;
        } else if (fItem.getUrl().isEmpty()) {
            fMode = kNewWithoutUrl;
            openUrlEditor();
        } else {
            fMode = kNewWithUrl;
        }
    } else {
        fItem = NaBookmarkItem();
        fItem.setTitle(request->findString("title"));
        const char* url = NaEditUrlApp::GetUrl(request);
        fItem.setUrl(url);
        fItem.adoptWmlParams(NaBookmarkService::GetVars(request));
        fMode = kNewWithUrl;
    }
    refresh();
}

void NaBookmarkApp::bookmarkEvent(NaBookmarkEvent* event) {
    int32_t response = -1;
    switch (event->getCode()) {
    case NaBookmarkEvent::kFreeSpace:
        if (NqServiceEvent::GetResult(event) == 1 && save() && fMode != kNewWithUrl) refresh();
        return;
    case NaBookmarkEvent::kUrlEdited: {
        const char* url = NaEditUrlApp::GetUrl(event);
        if (!url) {
            if (fMode == kNewWithoutUrl) quit();
            return;
        }
        fItem.setUrl(url);
        if (fMode == kNewWithoutUrl)
            promptName(kTextNamePrompt, fItem.getTitle().text());
        else if (fMode == kEditing)
            save();
        refresh();
        return;
    }
    case NaBookmarkEvent::kNamed:
        if (NqCommonDialog::GetResponse(event, &response) && response == 0) {
            fStore->setTitle(&fItem, event->findString(NqCommonDialog::kNewNameEntry));
            if (fMode == kNewWithoutUrl)
                fMode = kNewWithUrl;
            else if (fMode == kEditing)
                save();
            refresh();
        } else if (fMode == kNewWithoutUrl || fMode == kNewWithUrl) {
            quit();
        }
        return;
    case NaBookmarkEvent::kFolderChosen:
        NQ_ASSERT_MSG(fMode != kNewWithoutUrl, "fMode != 1");
        fItem.setParentId(event->getChildId());
        if (fMode == kEditing) save();
        refresh();
        return;
    case NaBookmarkEvent::kDialogAnswer:
        if (NqCommonDialog::GetResponse(event, &response) && response == 0) quit();
        return;
    default:
        return;
    }
}

bool NaBookmarkApp::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        switch (NqCmdEvent::GetCommand(event)) {
        case kOK:
            if (fMode != kNewWithUrl)
                quit();
            else
                save();
            return true;
        case kEditUrl:
            openUrlEditor();
            return true;
        case kRename:
            promptName(kTextNamePrompt, fItem.getTitle().text());
            return true;
        case kMove:
            NaBookmarkService::ShowFolderChooser(getSinkID(), fStore, fItem.getParentId(),
                                                 fItem.getId());
            return true;
        case kCancel:
            if (fMode == kNewWithUrl) {
                NqAppText(kTextAbandon, &fLastPrompt);
                if (NaBookmarkEvent* e = NaBookmarkEvent::Make(NaBookmarkEvent::kDialogAnswer,
                                                               getSinkID(), fItem.getId()))
                    fDialog = NqCommonDialog::ShowForEvent(e, fLastPrompt.text(),
                                                           NqCommonDialog::kYesNo, nullptr, 0, 0);
            } else {
                quit();
            }
            return true;
        default:
            break;
        }
    }
    if (NaBookmarkEvent::Is(event)) {
        bookmarkEvent(static_cast<NaBookmarkEvent*>(event));
        return true;
    }
    if (event->getType() == kService_NqEvent) {
        NqServiceEvent* s = NqServiceEvent::FromEvent(event);
        if (s && s->getMessage() == NqServiceEvent::kRequest) {
            start(event);
            return true;
        }
    }
    return NqApplication::HandleEvent(event);
}

NqApplication* bookmarks() {
    return NaBookmarkApp::Create();
}

namespace {
constexpr const char kVarsParam[] = "vars";
}

NqMID* NaBookmarkService::GetVars(NqEvent* request) {
    if (!request) return nullptr;
    NqMID* list = nullptr;
    if (NqMID* given = request->findMid(kVarsParam)) {
        // Variables already as a list: the item holds one more reference.
        if (!VarsIsEmpty(given) && NqMidRef(given) > 0) list = given;
    } else {
        const char* text = request->findString(kVarsParam);
        if (!text) {
            NqServiceEvent* s = NqServiceEvent::FromEvent(request);
            const NqMetaData* query = s ? s->getURLQueryParams() : nullptr;
            text = query ? query->findString(kVarsParam, nullptr) : nullptr;
        }
        list = VarsSetFromQuery(nullptr, text);
    }
    if (list && VarsIsEmpty(list)) {
        NqMidUnref(list);
        list = nullptr;
    }
    return list;
}
