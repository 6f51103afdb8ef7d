// The content manager's soft keys: the four sets of resource 25005 inflated for the pick mode,
// the set of a row with the commands that do not apply disabled, the Select key of a folder
// pick, and the "Change view" submenu over the category's configured views.
#include <cstring>

#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {
enum : uint32_t { kSoftKeysResource = 25005, kTextChangeView = 17752 };
enum : uint8_t { kSelectPriority = 22 };

// Drops the commands marked for the pick mode in use.
bool drop_for_mode(const NqRODom* dom, const NqRODomNode* element, void* user) {
    int32_t mode = *static_cast<const int32_t*>(user);
    const char* attribute = mode == NqCategoryDatasourceManager::kPickFile     ? "nofilepick"
                            : mode == NqCategoryDatasourceManager::kPickFolder ? "nofolderpick"
                                                                               : "nobrowse";
    bool on = false;
    return dom->findBool(element, attribute, &on) && on;
}

NqToggleSorter::Compare order_of(int32_t command) {
    switch (command) {
    case NqCategoryContent::kCmdByName:
        return NqCategoryCompareName;
    case NqCategoryContent::kCmdByDate:
        return NqCategoryCompareDate;
    case NqCategoryContent::kCmdBySize:
        return NqCategoryCompareSize;
    case NqCategoryContent::kCmdByType:
        return NqCategoryCompareType;
    default:
        return nullptr;
    }
}
} // namespace

NqSkinList::NqSkinList(uint32_t plugin, int32_t pickMode) : fPlugin(plugin), fPickMode(pickMode) {}

NqSkinList::~NqSkinList() {
    clear();
}

void NqSkinList::clear() {
    for (int32_t i = 0; i < fNames.count(); i++)
        delete fNames[i];
    for (int32_t i = 0; i < fUrls.count(); i++)
        delete fUrls[i];
    fNames.SetCount(0);
    fUrls.SetCount(0);
}

void NqSkinList::append(const NqString& name, const NqString& url) {
    fNames.Append(new NqString(name));
    fUrls.Append(new NqString(url));
    NQ_ASSERT_MSG(fNames.count() == fUrls.count(), "fNames.count() == fUrls.count()");
}

bool NqSkinList::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent) return NqEventSink::HandleEvent(event);
    uint32_t view = NqCmdEvent::GetCommand(event);
    if (view >= uint32_t(count())) {
        NQ_ASSERT_MSG(false, "!\"where did this command event come from?\"");
        return true;
    }
    auto* change = new NqCmdEvent(NqCategoryContent::kCmdChangeView, 0, fPlugin);
    change->addString("url", url(int32_t(view)).text());
    NqEvent::Post(change);
    return true;
}

void NqCategoryContent::LoadSoftKeys() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return;
    NqRODom dom;
    if (dom.loadResource(res, kSoftKeysResource) && dom.getRootNode()) {
        NqRODom::ElementIterator it(&dom, dom.getRootNode(), "softkeys");
        while (const NqRODomNode* node = it.Next()) {
            const char* type = NqRODom::GetAttr(node, "type");
            if (!type) continue;
            NqSoftKeys** slot = std::strcmp(type, "file:cat") == 0            ? &fKeysFolder
                                : std::strcmp(type, "file:item") == 0         ? &fKeysFile
                                : std::strcmp(type, "file:multi-select") == 0 ? &fKeysMulti
                                : std::strcmp(type, "none-selected") == 0     ? &fKeysNone
                                                                              : nullptr;
            if (!slot) continue;
            NqSoftKeys* set =
                NqSoftKeys::inflate(&dom, node, getSinkID(), drop_for_mode, &fPickMode, nullptr);
            if (*slot) (*slot)->Release();
            *slot = set;
        }
    }
    res->Release();
}

void NqCategoryContent::LoadSkins(const char* path) {
    NqString key;
    if (!NqCategoryDatasourceManager::FindCategoryKey(path, &key)) return;
    fSkins->clear();
    NqString views = NqString::concat(key, ".skin");
    NqAutoConfigIterator it(views.text(), 100, true);
    while (it.Next()) {
        NqString child(it.Key());
        NqString url, name;
        if (!NqConfigGetNqString(NqString::concat(child, ".url").text(), &url) ||
            !NqConfigGetNqString(NqString::concat(child, ".name").text(), &name))
            continue;
        fSkins->append(name, url);
        if (fViewURL.isEmpty()) fViewURL = url;
    }
    if (fViewURL.isEmpty()) NqConfigGetNqString(views.text(), &fViewURL);
}

NqSoftKeys* NqCategoryContent::GetSoftKeys(int32_t row, int32_t kind) {
    if (kind == kNoKeys) return nullptr;
    NqDataSource* rows = getEntries();
    bool known = rows && row >= 0 && row < rows->getRowCount();
    bool staticRow = known && rows->getInteger(8, row) == NqCategoryEntry::kStaticRow;
    NqSoftKeys* chosen = nullptr;
    bool folderRow = false, folderOps = false;
    if (kind == kMultiKeys) {
        chosen = fKeysMulti;
    } else if (kind == kNoRowKeys || staticRow) {
        chosen = fKeysNone;
    } else if (known && rows->getInteger(1, row)) {
        chosen = fKeysFolder;
        folderRow = true;
        // A sub-folder whose status cannot be read (kind 3 answers -1) is one the file layer
        // made from its files: it may be renamed and deleted like its files.
        folderOps = rows->getInteger(11, row) != 0 || rows->getInteger(3, row) < 0;
    } else if (fPickMode == NqCategoryDatasourceManager::kPickFolder) {
        bool target = known && rows->getInteger(NqCategoryEntry::kPickTargetValue, row) != 0;
        chosen = target ? fKeysNone : fKeysFile;
    } else {
        NqString path;
        if (known && rows->getString(&path, NqCategoryEntry::kPathString, row) && !path.isEmpty())
            chosen = fKeysFile;
    }
    if (!chosen) return nullptr;
    uint32_t sink = getSinkID();
    auto* result = new NqSoftKeys;
    if (fPickMode == NqCategoryDatasourceManager::kPickFolder && row >= 0 && staticRow) {
        NQ_ASSERT_MSG(!fPickLabel.isEmpty(), "fpDescription != nil");
        const NqString& label = fSelectLabel.isEmpty() ? fPickLabel : fSelectLabel;
        result->addCommand(kCmdSelect, 0, sink, label.text(), nullptr, kSelectPriority);
    }
    result->addAll(*chosen);
    if (folderRow) {
        result->setCommandEnabled(kCmdRenameFolder, 0, sink, folderOps);
        result->setCommandEnabled(kCmdDeleteFolder, 0, sink, folderOps);
    }
    if (result->findCommand(kCmdNewFolder, 0, sink))
        result->setCommandEnabled(kCmdNewFolder, 0, sink, fCanCreateFolder);
    NqToggleSorter::Compare current = fManager ? fManager->getCompare() : nullptr;
    for (int32_t command = kCmdByName; command <= kCmdByType; command++)
        if (result->findCommand(uint32_t(command), 0, sink))
            result->setCommandEnabled(uint32_t(command), 0, sink, order_of(command) != current);
    if (fSkins->count() > 1) {
        auto* views = new NqSoftKeys;
        for (int32_t i = 0; i < fSkins->count(); i++)
            if (!fSkins->url(i).equals(fViewURL))
                views->addCommand(uint32_t(i), 0, fSkins->getSinkID(), fSkins->name(i).text(),
                                  nullptr, 0);
        NqString label;
        NqAppText(kTextChangeView, &label);
        result->addSubmenu(views, label.text(), nullptr, 0);
        views->Release();
    }
    return result;
}
