#include "browser/finder/NqFolderService.h"

#include <cstdlib>
#include <cstring>

#include "browser/apps/common/NqTabManager.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/common/nq_app_strings.h"
#include "browser/finder/NqMarkupFolderSource.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/framework/view/widget/NqFixedViewLink.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"

// --- the mark-up folder's rows -----------------------------------------------------------------

NqMarkupFolderDataSource::NqMarkupFolderDataSource(const NqRODom* dom)
    : fSource(new NqMarkupFolderSource(dom)) {
    fTitle = fSource->getTitle();
    fSkin = fSource->getSkin();
    setFolderSoftKeys(fSource->getDefaultSoftKeys());
    resetRows(fSource->countItems());
}

NqMarkupFolderDataSource::~NqMarkupFolderDataSource() {
    delete fSource;
}

NqFolderEntry* NqMarkupFolderDataSource::createRow(int32_t row) {
    NqFolderEntry* item = fSource->itemAt(row);
    if (!item) return nullptr;
    NqFolderEntry* copy = new NqFolderEntry;
    copy->fName = item->fName;
    copy->fURL = item->fURL;
    copy->fAltName = item->fAltName;
    copy->fFlags = item->fFlags;
    copy->fByte = item->fByte;
    copy->fValue = item->fValue;
    if (NqImage* icon = item->getImage(0)) {
        copy->setImage(0, icon);
        icon->Release();
    }
    return copy;
}

NqSoftKeys* NqMarkupFolderDataSource::getSoftKeys(int32_t row) {
    NqSoftKeys* keys = row >= 0 && row < getRowCount() ? fSource->softKeysAt(row) : nullptr;
    if (!keys) return NqFolderDataSource::getSoftKeys(-1);
    keys->AddRef();
    return keys;
}

// --- the view ----------------------------------------------------------------------------------

namespace {

NqFolderDataSource* folder_of(NqContent* content) {
    uint32_t caps = content ? content->getCapabilities() : 0;
    if (caps & NqContent::kCanDataSource) {
        // A folder object: the content's own folder data source.
        if (NqDataSource* s = content->getDataSource()) {
            s->AddRef();
            return static_cast<NqFolderDataSource*>(s);
        }
    }
    if (caps & NqContent::kCanDOM) {
        NqRODom* dom = content->getDOM();
        NqFolderDataSource* folder =
            new NqMarkupFolderDataSource(dom && dom->valid() ? dom : nullptr);
        delete dom;
        return folder;
    }
    NqAssertFailed("false", __FILE__, __LINE__);
    return nullptr;
}

} // namespace

namespace {
// The content menu's rows until the layout documents come: black text on white, the selected
// row white on blue, 20 pixels high.
const char kMenuLook[] =
    "<menu scrollbar-style='none' zoom-style='none' index-numbers='false'>"
    "<box type='normal' height='20'>"
    "<rect width='-1' style='solid' color='#ffffffff'/><text color='#ff000000'/></box>"
    "<box type='selected' height='20'>"
    "<rect width='-1' style='solid' color='#ff0000ff'/><text color='#ffffffff'/></box>"
    "</menu>";
} // namespace

namespace {

// The only element whose "id" is "content", when it is a "menu" inside a "tabmanager".
int32_t count_content_ids(const NqRODomNode* node, bool* menuInTabs, bool inTabs) {
    int32_t n = 0;
    for (const NqRODomNode* c = NqRODom::FirstChild(node); c; c = NqRODom::NextSibling(c)) {
        if (NqRODom::IsText(c)) continue;
        const char* name = NqRODom::GetName(c);
        const char* id = NqRODom::GetAttr(c, "id");
        if (id && strcmp(id, "content") == 0) {
            n++;
            if (inTabs && name && strcmp(name, "menu") == 0) *menuInTabs = true;
        }
        n += count_content_ids(c, menuInTabs, name && strcmp(name, "tabmanager") == 0);
    }
    return n;
}

// The layout document's resource: the folder's own "res:N", else the default.
uint32_t layout_resource(NqFolderDataSource* folder) {
    constexpr uint32_t kDefaultLayout = 25000;
    const char* skin = folder ? folder->getSkin().text() : nullptr;
    if (!skin || strncmp(skin, "res:", 4) != 0) return kDefaultLayout;
    char* end = nullptr;
    unsigned long id = strtoul(skin + 4, &end, 10);
    return end && !*end && id > 0 && id < 0xFFFFFFFFul ? uint32_t(id) : kDefaultLayout;
}

} // namespace

namespace {

// The most of a layout document read from a file.
constexpr int32_t kMostLayoutBytes = 32768;

// A folder's layout document kept in a file ("file:" and a path of the suite's files; one that
// leaves them is not read): false when it cannot be read or parsed.
bool load_layout_file(const char* skin, NqResources* resources, NqRODom* dom) {
    NqString path;
    if (!skin || strncmp(skin, "file:", 5) != 0 || !NqContentServiceFilePath(skin, &path))
        return false;
    int32_t fd = NqFsOpen(path.text(), kNqFsReadOnly);
    if (fd < 0) return false;
    char* text = static_cast<char*>(NqMalloc(kMostLayoutBytes + 1));
    int32_t length = 0;
    while (text && length <= kMostLayoutBytes) {
        int32_t n = NqFsRead(fd, text + length, kMostLayoutBytes + 1 - length);
        if (n <= 0) break;
        length += n;
    }
    NqFsClose(fd);
    // A document past the limit is not cut short: it is no layout at all.
    bool parsed = text && length > 0 && length <= kMostLayoutBytes &&
                  dom->parseText(text, length, resources, true) && dom->getRootNode();
    if (text) NqFree(text);
    return parsed;
}

// The layout document of the folder (its own "res:N" or "file:" document, else the default);
// false when none loads.
bool load_layout(NqFolderDataSource* folder, NqRODom* dom) {
    NqResources* resources = NqResourceFactory::OpenSystem();
    if (!resources) return false;
    if (folder && load_layout_file(folder->getSkin().text(), resources, dom)) {
        resources->Release();
        return true;
    }
    dom->Clear();
    uint32_t id = layout_resource(folder);
    // A folder's own "res:N" is the applications' resource when their pack holds it (the
    // content manager's views), else the system resources'.
    if (id != 25000) {
        NqResources* apps = NqAppResourcesOpen();
        bool own = apps && !apps->getHandle(id).isEmpty() && dom->loadResource(apps, id) &&
                   dom->getRootNode();
        if (apps) apps->Release();
        if (own) {
            resources->Release();
            return true;
        }
        dom->Clear();
    }
    // A folder's own layout that the packs do not hold is passed over for the default.
    if (id != 25000 && resources->getHandle(id).isEmpty()) id = 25000;
    bool loaded = dom->loadResource(resources, id) && dom->getRootNode();
    if (!loaded && id != 25000) loaded = dom->loadResource(resources, 25000) && dom->getRootNode();
    resources->Release();
    return loaded;
}

// The "menu" element inside the document's "tabmanager" element.
const NqRODomNode* find_element(const NqRODomNode* node, const char* name) {
    for (const NqRODomNode* c = NqRODom::FirstChild(node); c; c = NqRODom::NextSibling(c)) {
        if (NqRODom::IsText(c)) continue;
        const char* n = NqRODom::GetName(c);
        if (n && strcmp(n, name) == 0) return c;
        if (const NqRODomNode* found = find_element(c, name)) return found;
    }
    return nullptr;
}

const NqRODomNode* content_menu_node(const NqRODom& dom) {
    const NqRODomNode* tabs = find_element(dom.getRootNode(), "tabmanager");
    return tabs ? find_element(tabs, "menu") : nullptr;
}

// A focusable content menu: from the mark-up node, or with the look in code without one.
NqMenuView* make_menu(const NqRODom* dom, const NqRODomNode* node) {
    NqView* made =
        NqWidget::Create(NqMenuView::kWidgetType, NqView::kVisible_Flag | NqView::kCanFocus_Flag);
    if (!made) return nullptr;
    auto* menu = static_cast<NqMenuView*>(made);
    if (dom && node) {
        menu->inflate(dom, node);
    } else {
        NqRODom look(kMenuLook, int32_t(sizeof kMenuLook - 1), nullptr, true);
        if (look.valid()) menu->inflate(&look, look.getRootNode());
    }
    NqString noItems;
    NqAppText(kNqStrAppNoItems, &noItems);
    menu->setTextHint(noItems.text());
    menu->setFocusable(true);
    return menu;
}

} // namespace

bool NqFolderServiceView::inflateLayout() {
    NqRODom dom;
    if (!load_layout(fFolder, &dom)) return false;
    // The menu the view drives must be the tab manager's "content" menu, and the only view of
    // that id, or the layout is not used.
    bool menuInTabs = false;
    const NqRODomNode* root = dom.getRootNode();
    int32_t ids = count_content_ids(root, &menuInTabs, false);
    if (ids != 1 || !menuInTabs) return false;
    NqTabManager::RegisterFactoryOnce();
    NqJustifyLayout::RegisterFactoryOnce();
    NqViewInflate inflater;
    NqView* made = inflater.inflate(&dom, root);
    if (!NQ_CHECK_MSG(made != nullptr, "false")) return false;
    NqView* tabs = inflater.findView("tabmanager");
    NqView* menu = inflater.findView("content");
    if (!NQ_CHECK_MSG(tabs != nullptr, "fpTabManager != nil") ||
        !NQ_CHECK_MSG(menu != nullptr, "fpMenu != nil")) {
        made->Release();
        return false;
    }
    // The layout's soft keys are this view's: their commands come here, and the layer shows
    // them with the row's keys (the root keeps none of its own).
    // Their labels are the suite applications' texts.
    if (const NqRODomNode* sk = NqRODom::findChildElement(root, "softkeys")) {
        if (NqResources* texts = NqAppResourcesOpen()) {
            dom.SetResources(texts);
            texts->Release();
        }
        fSoftKeys = NqSoftKeys::inflate(&dom, sk, getSinkID(), nullptr, nullptr, nullptr);
    }
    made->setSoftKeys(nullptr, false);
    fRoot = made;
    fTabManager = static_cast<NqTabManager*>(tabs);
    fTabManager->AddRef();
    fMenu = static_cast<NqMenuView*>(menu);
    fMenu->AddRef();
    fMenu->setFocusable(true);
    fFromLayout = true;
    return true;
}

NqFolderServiceView::NqFolderServiceView(NqContent* content, uint32_t flags)
    : NqPluginView(flags | kVisible_Flag | kCanFocus_Flag) {
    fFolder = folder_of(content);
    if (fFolder) NqEventSink::AddListenerID(fFolder, getSinkID());
    buildViews();
}

void NqFolderServiceView::buildViews() {
    if (!inflateLayout()) {
        // No usable layout document: the tab manager and its menu with the look in code, and
        // the view's own soft keys (Back and the two marking commands).
        fTabManager = NqTabManager::Create();
        fMenu = fTabManager ? make_menu(nullptr, nullptr) : nullptr;
        if (!NQ_CHECK_MSG(fTabManager && fMenu, "fpMenu != nil")) return;
        fTabManager->setContent(fMenu, NqTabManager::kAtOnce);
        fRoot = fTabManager;
        fRoot->AddRef();
        fSoftKeys = new NqSoftKeys;
        NqString label;
        NqAppText(kNqStrAppBack, &label);
        fSoftKeys->addCommand(kBack_Cmd, 0, getSinkID(), label.text(), nullptr,
                              NqSoftKeys::kBack_Intent);
        NqAppText(kNqStrAppMarkItems, &label);
        fSoftKeys->addCommand(kMark_Cmd, 0, getSinkID(), label.text(), nullptr, 0);
        NqAppText(kNqStrAppStopMarking, &label);
        fSoftKeys->addCommand(kStopMarking_Cmd, 0, getSinkID(), label.text(), nullptr, 0);
    }
    NqString noItems;
    NqAppText(kNqStrAppNoItems, &noItems);
    fMenu->setTextHint(noItems.text());
    if (fFolder) {
        fFolder->setMenu(fMenu);
        if (NqDataSource* tabs = fFolder->getTabSource()) {
            fTabManager->setTabsDataSource(tabs);
            if (NqMenuView* row = fTabManager->getTabMenu())
                row->setSelection(fFolder->getInitialTab());
        }
    }
    addChild(fRoot, -1);
    NqEventSink::AddListener(fTabManager, this);
    NqEventSink::AddListener(fMenu, this);
    bindDataSource();
    // The preview: the layout's fixed views show the selected row's columns.
    if (NqDataSource* rows = items()) {
        fLink = new NqFixedViewLink;
        fLink->setDataSource(rows);
        fLink->bindViews(fRoot);
        NqEventSink::AddListener(fMenu, fLink);
    }
    NqDataSource* rows = items();
    if (rows && rows->getRowCount() > 0) fMenu->setSelection(0);
    if (fLink) fLink->update(fMenu->getSelection());
    watchItems();
}

// The views the layout made, their listeners and soft keys go (the folder stays).
void NqFolderServiceView::dropViews() {
    if (fWatched) {
        NqEventSink::RemoveListener(fWatched, this);
        fWatched->Release();
        fWatched = nullptr;
    }
    if (fTabManager) NqEventSink::RemoveListener(fTabManager, this);
    if (fLink) {
        if (fMenu) NqEventSink::RemoveListener(fMenu, fLink);
        fLink->Release();
        fLink = nullptr;
    }
    if (fMenu) {
        NqEventSink::RemoveListener(fMenu, this);
        fMenu->Release();
        fMenu = nullptr;
    }
    if (fTabManager) fTabManager->Release();
    fTabManager = nullptr;
    if (fRoot) {
        if (fRoot->getParent() == this) fRoot->removeFromParent();
        fRoot->Release();
        fRoot = nullptr;
    }
    if (fSoftKeys) fSoftKeys->Release();
    fSoftKeys = nullptr;
    fFromLayout = false;
}

NqFolderServiceView::~NqFolderServiceView() {
    if (fFolder) fFolder->setMenu(nullptr); // before the menu may go
    dropViews();
    if (fShown) fShown->Release();
    if (fFolder) {
        NqEventSink::RemoveListenerID(fFolder, getSinkID());
        fFolder->Release();
    }
}

void NqFolderServiceView::watchItems() {
    NqDataSource* rows = items();
    if (rows == fWatched) return;
    if (fWatched) {
        NqEventSink::RemoveListener(fWatched, this);
        fWatched->Release();
    }
    fWatched = rows;
    if (fWatched) {
        fWatched->AddRef();
        NqEventSink::AddListener(fWatched, this);
    }
}

NqDataSource* NqFolderServiceView::items() const {
    return fFolder ? fFolder->getItemSource() : nullptr;
}

void NqFolderServiceView::sizeChanged() {
    NqPluginView::sizeChanged();
    if (fRoot) fRoot->setSize(getWidth(), getHeight());
}

void NqFolderServiceView::onDraw(NqCanvas* canvas) {
    // The whole layer is the folder's: what lies below the rows is white, not the layer
    // that was shown before.
    canvas->drawColor(0xFFFFFFFF);
}

void NqFolderServiceView::focusChanged(bool gained, NqView* other, int32_t reason) {
    if (gained && fMenu) {
        focusInLayer(fMenu, true);
        return;
    }
    NqPluginView::focusChanged(gained, other, reason);
}

void NqFolderServiceView::setParams(NqMetaData*) {
    // Shown (again): the title and the soft keys.
    if (fFolder) sendTitle(fFolder->getTitle().text());
    updateSoftKeys();
}

void NqFolderServiceView::bindDataSource() {
    if (!fMenu) return;
    // Marking wraps the rows in the menu's own mark source; leaving mark mode drops the marks.
    if (fMenu->hasMarks()) fMenu->setAutoMark(false);
    fMenu->setDataSource(items());
    if (fMarkMode) fMenu->setAutoMark(true);
}

void NqFolderServiceView::getSelectedRows(NqTArray<int32_t>* rows) {
    NqDataSource* shown = items();
    int32_t count = shown ? shown->getRowCount() : 0;
    if (fMenu && fMarkMode)
        for (int32_t r = 0; r < count; r++)
            if (fMenu->isChecked(r)) rows->Append(r);
    if (!fMarkMode && fMenu) {
        int32_t row = fMenu->getSelection();
        if (row >= 0 && row < count) rows->Append(row);
    }
}

void NqFolderServiceView::updateSoftKeys() {
    int32_t row = fMenu ? fMenu->getSelection() : -1;
    int32_t count = items() ? items()->getRowCount() : 0;
    bool picker = getMode() == 0;
    NqTArray<int32_t> marked;
    if (fMarkMode) getSelectedRows(&marked);
    bool anyMarked = !marked.empty();
    bool select = false, open = false;
    int32_t context;
    if (row < 0 || row >= count || (fMarkMode && !anyMarked)) {
        context = fMarkMode ? 3 : 1;
    } else {
        select = picker && !(fFolder && fFolder->isContainer(row, picker) && !anyMarked);
        if (fMarkMode) {
            context = 2;
        } else {
            context = 0;
            open = !(picker && select) || (fFolder && fFolder->canAlsoOpen(row));
        }
    }
    NqSoftKeys* rowKeys = fFolder ? fFolder->getContextSoftKeys(row, context) : nullptr;
    NqSoftKeys* set = new NqSoftKeys;
    NqString label;
    if (select && !(rowKeys && rowKeys->findByIntent(22))) {
        NqAppText(kNqStrAppSelect, &label);
        set->addCommand(kSelect_Cmd, 0, getSinkID(), label.text(), nullptr, 22);
    }
    if (open && !(rowKeys && rowKeys->findByIntent(19))) {
        NqAppText(kNqStrAppOpen, &label);
        set->addCommand(kOpen_Cmd, 0, getSinkID(), label.text(), nullptr, 19);
    }
    fAction = open ? kOpen_Action : select ? kPick_Action : kNo_Action;
    if (rowKeys) {
        set->addAll(*rowKeys);
        rowKeys->Release();
    }
    if (fSoftKeys) {
        bool canMark =
            fFolder && fFolder->canMark() && !fMarkMode && !(picker && !fAllowMultiSelect);
        fSoftKeys->setCommandVisible(kMark_Cmd, 0, getSinkID(), canMark);
        fSoftKeys->setCommandEnabled(kMark_Cmd, 0, getSinkID(), canMark);
        fSoftKeys->setCommandVisible(kStopMarking_Cmd, 0, getSinkID(), fMarkMode);
        fSoftKeys->setCommandEnabled(kStopMarking_Cmd, 0, getSinkID(), fMarkMode);
        set->addAll(*fSoftKeys);
    }
    if (fShown) fShown->Release();
    fShown = set;
    if (NqViewLayer* layer = getLayer()) layer->setSoftKeys(fShown);
}

void NqFolderServiceView::actOnCurrent() {
    NqDataSource* shown = items();
    if (!fMenu || !shown) return;
    int32_t row = fMenu->getSelection();
    if (row < 0 || row >= shown->getRowCount()) return;
    switch (fAction) {
    case kOpen_Action:
        openCurrent(0);
        break;
    case kPick_Action:
        pick();
        break;
    case kNo_Action:
        break;
    default:
        NqAssertFailed("false", __FILE__, __LINE__);
        break;
    }
}

void NqFolderServiceView::openCurrent(int32_t flag) {
    NqDataSource* shown = items();
    if (!fMenu || !fFolder || !shown) return;
    int32_t row = fMenu->getSelection();
    if (row < 0 || row >= shown->getRowCount()) return;
    if (fFolder->openRow(row, flag)) {
        fSelectionStack.Append(row);
        return;
    }
    NqString url;
    if (!fFolder->getRowURL(row, &url)) return;
    fSelectionStack.Append(row);
    sendURL(url.text());
}

void NqFolderServiceView::pick() {
    if (!NQ_CHECK_MSG(getMode() == 0, "getMode() == NqPluginEvent::kPicker_Mode")) return;
    if (!fFolder || !fMenu) return;
    if (!fMarkMode) {
        NqString url;
        if (fFolder->getRowURL(fMenu->getSelection(), &url)) sendPickedURL(url.text());
        return;
    }
    NqTArray<int32_t> rows;
    getSelectedRows(&rows);
    NqSharedStringBag* bag = new NqSharedStringBag;
    for (int32_t i = 0; i < rows.count(); i++) {
        NqString url;
        if (fFolder->getRowURL(rows[i], &url)) bag->fBag.addCString(url.text(), true);
    }
    NQ_CHECK_MSG(bag->fBag.count() > 0, "pBag->fBag.count() > 0");
    sendPickedURLs(bag);
    bag->Release();
}

void NqFolderServiceView::goBack() {
    if (!fFolder || !fFolder->goBack()) {
        sendBack();
        return;
    }
    NQ_CHECK_MSG(fSelectionStack.count() > 0, "fSelectionStack.count() > 0");
}

void NqFolderServiceView::setMarkMode(bool on) {
    if (!NQ_CHECK_MSG(fMarkMode != on, "fMarkMode != bMarkModeOn")) return;
    int32_t row = fMenu ? fMenu->getSelection() : -1;
    fMarkMode = on;
    bindDataSource();
    if (fMenu && row >= 0 && items() && row < items()->getRowCount()) fMenu->setSelection(row);
    updateSoftKeys();
}

bool NqFolderServiceView::selectURL(const char* url) {
    NqDataSource* shown = items();
    if (!url || !shown || !fMenu) return false;
    for (int32_t r = 0; r < shown->getRowCount(); r++) {
        NqString text;
        if (shown->getString(&text, 4, r) && strcmp(text.text(), url) == 0) {
            fMenu->setSelection(r);
            updateSoftKeys();
            return true;
        }
    }
    return false;
}

void NqFolderServiceView::restoreSelection() {
    if (fSelectionStack.empty() || !fMenu) return;
    int32_t row = fSelectionStack.top();
    fSelectionStack.RemoveAt(fSelectionStack.count() - 1);
    if (items() && row < items()->getRowCount()) fMenu->setSelection(row);
    updateSoftKeys();
}

bool NqFolderServiceView::handleSoftKey(NqEvent* event, int32_t argument) {
    if (!event) return true;
    if (fFolder && fFolder->takeSoftKeyQuery(event, argument)) return true;
    if (event->getSinkID() == getSinkID()) return true;
    NqDataSourceEvent::SetRowIndex(event, fMenu ? fMenu->getSelection() : -1);
    NqTArray<int32_t> rows;
    getSelectedRows(&rows);
    event->addInt("selectioncount", rows.count());
    NqTArray<int32_t> copy;
    for (int32_t i = 0; i < rows.count(); i++)
        copy.Append(rows[i]);
    int32_t bytes = rows.count() * int32_t(sizeof(int32_t));
    int32_t none = 0;
    NqMID* indices = NqMidFromBytes(bytes ? static_cast<const void*>(&copy[0]) : &none, bytes, 0);
    if (indices) {
        event->addMid("selectionindices", indices);
        NqMidUnref(indices);
    }
    return true;
}

// Codes 1, 2 and 3: the folder shows another level (entered, left, reloaded) in a new content
// menu made from the layout document's, which the tab manager slides in (forward for 1, back
// for 2, at once for 3).
void NqFolderServiceView::levelChanged(uint16_t code) {
    NqMenuView* menu = nullptr;
    if (fFromLayout) {
        NqRODom dom;
        const NqRODomNode* node = load_layout(fFolder, &dom) ? content_menu_node(dom) : nullptr;
        if (node) menu = make_menu(&dom, node);
    } else {
        menu = make_menu(nullptr, nullptr);
    }
    if (!menu || !fTabManager || !fMenu) {
        NqAssertFailed("false", __FILE__, __LINE__);
        if (menu) menu->Release();
        bindDataSource();
        return;
    }
    NqEventSink::RemoveListener(fMenu, this);
    if (fLink) NqEventSink::RemoveListener(fMenu, fLink);
    if (code == 1) NQ_CHECK_MSG(!fMarkMode, "!fMarkMode");
    if (code != 1) fMarkMode = false;
    NqMenuView* old = fMenu;
    fMenu = menu;
    bindDataSource();
    if (fLink && items()) {
        fLink->setDataSource(items());
        NqEventSink::AddListener(fMenu, fLink);
    }
    NqEventSink::AddListener(fMenu, this);
    if (code == 2 && !fSelectionStack.empty()) {
        int32_t row = fSelectionStack.top();
        fSelectionStack.RemoveAt(fSelectionStack.count() - 1);
        if (items() && row < items()->getRowCount()) fMenu->setSelection(row);
    } else if (items() && items()->getRowCount() > 0) {
        fMenu->setSelection(0);
    }
    if (fLink) fLink->update(fMenu->getSelection());
    watchItems();
    NqView* focus = getLayerFocus();
    bool focused = focus && (focus == old || focus == this);
    fTabManager->setContent(fMenu, code == 2   ? NqTabManager::kBackward
                                   : code == 1 ? NqTabManager::kForward
                                               : NqTabManager::kAtOnce);
    old->Release();
    if (fFolder) fFolder->setMenu(fMenu);
    if (focused) focusInLayer(fMenu, true);
    updateSoftKeys();
}

void NqFolderServiceView::folderEvent(NqEvent* event, uint16_t code) {
    switch (code) {
    case 0:
        if (fFolder && fFolder->takeFolderEvent(event)) {
            fSelectionStack.SetCount(0);
            bindDataSource();
            updateSoftKeys();
            if (fLink && items()) {
                fLink->setDataSource(items());
                fLink->update(fMenu ? fMenu->getSelection() : -1);
            }
            watchItems();
        } else {
            goBack();
        }
        break;
    case 1:
    case 2:
    case 3:
        levelChanged(code);
        break;
    case 4:
        pick();
        break;
    case 5: {
        const char* url = event->findString("categoryURL");
        if (url) {
            sendURL(url);
            break;
        }
        int32_t tab;
        if (event->findInt("categoryTabIndex", &tab) && fTabManager && fTabManager->getTabMenu())
            fTabManager->getTabMenu()->setSelection(tab);
        if (fMenu) fSelectionStack.Append(fMenu->getSelection());
        break;
    }
    case 6:
        if (fTabManager && fFolder) fTabManager->setTabsDataSource(fFolder->getTabSource());
        break;
    case 7:
    case 8:
        if (fMarkMode != (code == 7)) setMarkMode(code == 7);
        break;
    case 9:
        // Another view of the folder: the views are made again from its layout document,
        // marking ends with the old menu, the selected row stays selected and the new menu
        // takes the focus.
        {
            int32_t row = fMenu ? fMenu->getSelection() : -1;
            if (fFolder) fFolder->setMenu(nullptr);
            dropViews();
            fMarkMode = false;
            buildViews();
            if (fRoot) fRoot->setSize(getWidth(), getHeight());
            if (fMenu && items() && row >= 0 && row < items()->getRowCount()) {
                fMenu->setSelection(row);
                if (fLink) fLink->update(row);
            }
        }
        updateSoftKeys();
        if (fMenu) focusInLayer(fMenu, true);
        break;
    case 10: {
        int32_t row;
        if (event->findInt("rowId", &row) && fMenu && items() && row >= 0 &&
            row < items()->getRowCount()) {
            fMenu->setSelection(row);
            updateSoftKeys();
        }
        break;
    }
    default:
        NqAssertFailed("false", __FILE__, __LINE__);
        break;
    }
}

bool NqFolderServiceView::HandleEvent(NqEvent* event) {
    if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(event)) {
        // A row of the folder changed (a preview image arrived): the preview shows it when it
        // is the selected row's.
        int32_t row = fMenu ? fMenu->getSelection() : -1;
        if (fLink && row >= 0 && (d->getRow() == row || d->getRow() < 0)) fLink->update(row);
        return true;
    }
    if (event->getType() == NqWidgetEvent::kType) {
        int32_t kind = NqWidgetEvent::TypeOf(event);
        NqMenuView* tabs = fTabManager ? fTabManager->getTabMenu() : nullptr;
        bool fromTabs = tabs && (event->getFast32() == fTabManager->getSinkID() ||
                                 event->getFast32() == tabs->getSinkID());
        if (kind == NqWidgetEvent::kChosen) {
            actOnCurrent();
        } else if (fromTabs && fFolder) {
            fFolder->tabSelected(fTabManager->getTabMenu()->getSelection(), fTabManager);
        } else {
            updateSoftKeys();
        }
        return true;
    }
    if (event->getType() == kCmd_NqEvent) {
        switch (int32_t(NqCmdEvent::GetCommand(event))) {
        case kOpen_Cmd:
            openCurrent(0);
            return true;
        case kSelect_Cmd:
            pick();
            return true;
        case kBack_Cmd: {
            uint32_t flags = 0;
            nq_handset_GetSoftkeyCount(&flags);
            if (fMarkMode && (flags & 1))
                setMarkMode(false);
            else
                goBack();
            return true;
        }
        case kMark_Cmd:
            if (!fMarkMode) setMarkMode(true);
            return true;
        case kStopMarking_Cmd:
            if (fMarkMode) setMarkMode(false);
            return true;
        default:
            NqAssertFailed("false", __FILE__, __LINE__);
            return true;
        }
    }
    if (event->getType() == kKey_NqEvent) {
        // The select key is the activation of the current row; clear is Back.
        uint16_t key = NqBaseKeyEvent::GetKey(event);
        if (key == 244) {
            actOnCurrent();
            return true;
        }
        if (key == 224) {
            NqCmdEvent back(kBack_Cmd, 0, getSinkID());
            return HandleEvent(&back);
        }
    }
    if (NqFolderEvent* f = NqFolderEvent::FromEvent(event)) {
        folderEvent(event, f->getCode());
        return true;
    }
    NqPluginView::HandleEvent(event);
    if (NqPluginEvent* p = NqPluginEvent::FromEvent(event)) {
        switch (p->getMessage()) {
        case NqPluginEvent::kMode_Message:
            updateSoftKeys();
            break;
        case NqPluginEvent::kParams_Message:
            if (p->getValue() == 5) {
                // Shown again after a row's content: its row comes back.
                restoreSelection();
                if (fFolder) sendTitle(fFolder->getTitle().text());
            } else if (p->getValue() == 7 && fFolder) {
                fFolder->HandleEvent(event);
            }
            break;
        case NqPluginEvent::kMultiSelect_Message:
            fAllowMultiSelect = p->getAllowMultiSelect();
            updateSoftKeys();
            break;
        case NqPluginEvent::kInitialSelection_Message:
            selectURL(p->getInitialSelection());
            break;
        default:
            break;
        }
    }
    return true;
}

// --- the service -------------------------------------------------------------------------------

namespace {

constexpr char kFolderType[] = "kelvane/folder";

// The folder content: shown by a folder service view.
class NqFolderServiceContent : public NqContentWrapper {
  public:
    explicit NqFolderServiceContent(NqContent* inner) : NqContentWrapper(inner) {}
    uint32_t getCapabilities() override { return NqContentWrapper::getCapabilities() | kCanView; }
    const char* getMimeType() override { return kFolderType; }
    void getMimeType(NqString* out) override {
        if (out) out->set(kFolderType);
    }
    NqRefCnt* createView(int32_t, int32_t) override {
        return new NqFolderServiceView(getInner(), 0);
    }
};

NqContent* folder_proc(uint16_t message, NqContent* content, NqEvent*) {
    if (message != NqServiceEvent::kRequest || !content) return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqFolderServiceContent(content);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

class FolderServiceInit : public NqInitObject {
  public:
    FolderServiceInit() : NqInitObject(kContent) {}
    void Init() override { NqFolderService_Register(); }
};
FolderServiceInit gFolderServiceInit;

} // namespace

void NqFolderService_Register() {
    NqService::RegisterContentHandler(kFolderType, true, 2, &folder_proc);
}
