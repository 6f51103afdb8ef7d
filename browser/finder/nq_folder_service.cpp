#include "browser/finder/NqFolderService.h"

#include "browser/apps/common/NqTabManager.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/common/nq_app_strings.h"
#include "browser/finder/NqMarkupFolderSource.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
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
        NqFolderDataSource* folder = new NqMarkupFolderDataSource(dom && dom->valid() ? dom : nullptr);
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

NqFolderServiceView::NqFolderServiceView(NqContent* content, uint32_t flags)
    : NqPluginView(flags | kVisible_Flag | kCanFocus_Flag) {
    fFolder = folder_of(content);
    if (fFolder) NqEventSink::AddListenerID(fFolder, getSinkID());
    fTabManager = NqTabManager::Create();
    NqView* menu = NqWidget::Create(NqMenuView::kWidgetType, kVisible_Flag | kCanFocus_Flag);
    if (!NQ_CHECK_MSG(fTabManager && menu, "fpMenu != nil")) {
        if (menu) menu->Release();
        return;
    }
    fMenu = static_cast<NqMenuView*>(menu);
    NqRODom look(kMenuLook, int32_t(sizeof kMenuLook - 1), nullptr, true);
    if (look.valid()) fMenu->inflate(&look, look.getRootNode());
    NqString noItems;
    NqAppText(kNqStrAppNoItems, &noItems);
    fMenu->setTextHint(noItems.text());
    fMenu->setDataSource(fFolder);
    addChild(fTabManager, -1);
    fTabManager->setContent(fMenu, NqTabManager::kAtOnce);
    NqEventSink::AddListener(fMenu, this);
    if (fFolder && fFolder->getRowCount() > 0) fMenu->setSelection(0);
}

NqFolderServiceView::~NqFolderServiceView() {
    if (fMenu) {
        NqEventSink::RemoveListener(fMenu, this);
        fMenu->Release();
    }
    if (fTabManager) fTabManager->Release();
    if (fSoftKeys) fSoftKeys->Release();
    if (fFolder) {
        NqEventSink::RemoveListenerID(fFolder, getSinkID());
        fFolder->Release();
    }
}

void NqFolderServiceView::sizeChanged() {
    NqPluginView::sizeChanged();
    if (fTabManager) fTabManager->setSize(getWidth(), getHeight());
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

void NqFolderServiceView::updateSoftKeys() {
    if (fSoftKeys) fSoftKeys->Release();
    fSoftKeys = new NqSoftKeys;
    int32_t row = fMenu ? fMenu->getSelection() : -1;
    NqString label;
    if (fFolder && row >= 0 && row < fFolder->getRowCount()) {
        NqAppText(kNqStrAppOpen, &label);
        fSoftKeys->addCommand(kOpen_Cmd, 0, getSinkID(), label.text(), nullptr, 19);
    }
    if (fFolder) {
        if (NqSoftKeys* own = fFolder->getSoftKeys(row)) {
            fSoftKeys->addAll(*own);
            own->Release();
        }
    }
    NqAppText(kNqStrAppBack, &label);
    fSoftKeys->addCommand(kBack_Cmd, 0, getSinkID(), label.text(), nullptr,
                          NqSoftKeys::kBack_Intent);
    if (NqViewLayer* layer = getLayer()) layer->setSoftKeys(fSoftKeys);
}

void NqFolderServiceView::openCurrent() {
    if (!fMenu || !fFolder) return;
    int32_t row = fMenu->getSelection();
    if (row < 0 || row >= fFolder->getRowCount()) return;
    NqString url;
    if (!fFolder->getString(&url, NqFolderEntry::kURLString, row) || url.isEmpty()) return;
    fSelectionStack.Append(row);
    sendURL(url.text());
}

void NqFolderServiceView::restoreSelection() {
    if (fSelectionStack.empty() || !fMenu) return;
    int32_t row = fSelectionStack.top();
    fSelectionStack.RemoveAt(fSelectionStack.count() - 1);
    if (fFolder && row < fFolder->getRowCount()) fMenu->setSelection(row);
    updateSoftKeys();
}

bool NqFolderServiceView::HandleEvent(NqEvent* event) {
    if (event->getType() == NqWidgetEvent::kType) {
        int32_t kind = NqWidgetEvent::TypeOf(event);
        if (kind == NqWidgetEvent::kChosen) openCurrent();
        else updateSoftKeys();
        return true;
    }
    if (event->getType() == kCmd_NqEvent) {
        switch (int32_t(NqCmdEvent::GetCommand(event))) {
        case kOpen_Cmd:
        case kSelect_Cmd: openCurrent(); return true;
        case kBack_Cmd: sendBack(); return true;
        default: break;
        }
    }
    if (NqPluginEvent* p = NqPluginEvent::FromEvent(event)) {
        // Shown again after a row's content: its row comes back.
        if (p->getMessage() == NqPluginEvent::kParams_Message && p->getValue() == 5)
            restoreSelection();
        if (p->getMessage() == NqPluginEvent::kParams_Message && p->getValue() == 5 && fFolder)
            sendTitle(fFolder->getTitle().text());
    }
    return NqPluginView::HandleEvent(event);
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
