// The dialog record: building it, its entries, its actions and the dismiss action.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

const char kNqDlgActionParam[] = "nq-dlg-action";
const char kNqDlgInstallParam[] = "nq-install-dialog";
const char kNqDlgTimerExpiredParam[] = "nq-dlg-timer-expired";
const char kNqDlgViewDismissParam[] = "dialog-view-event-dismiss";

namespace {
// Every dialog built takes the next id; the first is 1.
uint32_t g_lastDialogID = 0;
NqCriticalSection g_idLock;

char* copy_text(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
    memcpy(copy, text, n + 1);
    return copy;
}
} // namespace

// --- entries: the base answers no to everything --------------------------------------------

NqDialog::Entry::~Entry() = default;
bool NqDialog::Entry::collect(NqEvent*) {
    return false;
}
bool NqDialog::Entry::setProgress(int32_t, int32_t) {
    return false;
}
bool NqDialog::Entry::setText(const char*) {
    return false;
}
bool NqDialog::Entry::setInputMode(int32_t) {
    return false;
}
bool NqDialog::Entry::setMaxCharacters(int32_t) {
    return false;
}
bool NqDialog::Entry::isContextBound() {
    return false;
}
NqView* NqDialog::Entry::createView(NqView*, int32_t, int32_t, int32_t*, const NqUISkinFont*) {
    return nullptr;
}

NqDialog::InputEntry::InputEntry(const char* initialText, int32_t contentHint, int32_t lineCount,
                                 const char* name, int32_t editMode, uint32_t allowedModes,
                                 uint32_t settings, const char* autofillCategory,
                                 const char* autofillKey, int32_t inputMode, int32_t inputCase)
    : fName(name ? name : ""), fInitialText(initialText ? initialText : ""),
      fContentHint(contentHint), fLineCount(lineCount), fEditMode(editMode),
      fAllowedModes(allowedModes), fSettings(settings),
      fAutofillCategory(copy_text(autofillCategory)), fAutofillKey(copy_text(autofillKey)),
      fInitialMode(inputMode), fInputCase(inputCase) {}

NqDialog::InputEntry::~InputEntry() {
    if (fAutofillCategory) NqFree(fAutofillCategory);
    if (fAutofillKey) NqFree(fAutofillKey);
}

NqDialog::ImageEntry::~ImageEntry() {
    if (fImage) fImage->Release();
}

// --- the dialog ------------------------------------------------------------------------------

NqDialog::NqDialog(int32_t intent) : fActionSK(new NqSoftKeys), fIntent(intent) {
    NQ_ASSERT_MSG(unsigned(intent) < unsigned(kIntentCount),
                  "(unsigned)in < (unsigned)kIntentCount");
    if (unsigned(intent) >= unsigned(kIntentCount)) fIntent = kNotice_Intent;
    g_idLock.enter();
    fDialogID = ++g_lastDialogID;
    g_idLock.leave();
}

NqDialog::~NqDialog() {
    for (int32_t i = 0; i < fValueCount; i++)
        NqFree(fValues[i].fName);
    if (fValues) NqFree(fValues);
    delete fTimerEvent;
    delete fDismissAction;
    NqDialogMgr::Unregister(fDialogID, this);
    while (Entry* e = fEntries) {
        fEntries = e->fNext;
        delete e;
    }
    if (fBackgroundImage) fBackgroundImage->Release();
    if (fTitleIcon) fTitleIcon->Release();
    fActionSK->Release();
}

void NqDialog::setTitle(const char* text) {
    fTitle.set(text ? text : "");
    if (fHeaderView) NqDialogHeader_SetTitle(fHeaderView, fTitle.text());
}

int32_t NqDialog::appendEntry(Entry* entry) {
    entry->fID = fNextEntryID++;
    Entry** tail = &fEntries;
    while (*tail)
        tail = &(*tail)->fNext;
    *tail = entry;
    return entry->fID;
}

NqDialog::Entry* NqDialog::findEntry(int32_t entryID) const {
    for (Entry* e = fEntries; e; e = e->fNext)
        if (e->fID == entryID) return e;
    return nullptr;
}

int32_t NqDialog::addText(const char* text) {
    return appendEntry(new TextEntry(text));
}

int32_t NqDialog::addInputEntry(const char* initialText, int32_t contentHint, int32_t lineCount,
                                const char* name, int32_t editMode, uint32_t allowedModes,
                                uint32_t settings, const char* autofillCategory,
                                const char* autofillKey, int32_t inputMode, int32_t inputCase) {
    return appendEntry(new InputEntry(initialText, contentHint, lineCount, name, editMode,
                                      allowedModes, settings, autofillCategory, autofillKey,
                                      inputMode, inputCase));
}

void NqDialog::addImageEntry(NqImage* image) {
    NQ_ASSERT_MSG(image != nullptr, "image");
    if (!image) return;
    image->AddRef();
    appendEntry(new ImageEntry(image));
}

int32_t NqDialog::addProgressEntry(int32_t value, int32_t range, bool showPercent, bool showText,
                                   const char* label) {
    if (label && *label) addText(label);
    return appendEntry(new ProgressEntry(value, range, showPercent, showText));
}

void NqDialog::addAction(const char* label, uint8_t intent, NqEvent* event, bool dismiss) {
    if (!NQ_CHECK_MSG(event != nullptr, "evt != nil")) return;
    event->addBool(kNqDlgActionParam, dismiss);
    fActionSK->addEvent(event, nullptr, label, nullptr, intent);
}

void NqDialog::addStandardAction(uint8_t intent, NqEvent* event, bool dismiss) {
    addAction(NqSoftKeys::GetStandardLabel(intent), intent, event, dismiss);
}

namespace {
// Copies the command, event and cascade entries of a set into the dialog's action keys: every
// copied event carries "nq-dlg-action"; cascades are rebuilt on a stack of open sets.
class MergeVisitor : public NqSoftKeys::Visitor {
  public:
    MergeVisitor(NqSoftKeys* target, bool dismiss) : fTarget(target), fDismiss(dismiss) {}
    ~MergeVisitor() override { NQ_ASSERT_MSG(fDepth == 0, "fSKStack == nil"); }
    bool beginSoftKeys(NqSoftKeys*, int32_t, Entry&) override {
        if (!NQ_CHECK(fDepth < kMaxDepth)) return false;
        fStack[fDepth++] = new NqSoftKeys;
        return true;
    }
    bool endSoftKeys(NqSoftKeys*, int32_t, Entry& entry) override {
        NqSoftKeys* set = fStack[--fDepth];
        if (set->first()) top()->addSubmenu(set, getLabel(entry), getImage(entry), 0);
        set->Release();
        return true;
    }
    bool visitCommand(uint32_t command, uint16_t extra16, uint32_t target, Entry& entry) override {
        add(new NqCmdEvent(command, extra16, target), nullptr, entry);
        return true;
    }
    bool visitEvent(NqEvent* event, const char* name, Entry& entry) override {
        add(new NqEvent(*event), name, entry);
        return true;
    }

  private:
    static constexpr int32_t kMaxDepth = 8;
    NqSoftKeys* top() { return fDepth ? fStack[fDepth - 1] : fTarget; }
    void add(NqEvent* event, const char* name, Entry& entry) {
        event->addBool(kNqDlgActionParam, fDismiss);
        NqSoftKeys* set = top();
        set->addEvent(event, name, getLabel(entry), getImage(entry), getIntent(entry));
        if (!(getFlags(entry) & NqSKItem::kVisible_Flag)) set->setEventVisible(event, name, false);
    }
    NqSoftKeys* fTarget;
    bool fDismiss;
    NqSoftKeys* fStack[kMaxDepth] = {};
    int32_t fDepth = 0;
};
} // namespace

void NqDialog::mergeSoftKeys(NqSoftKeys* set, bool dismiss) {
    if (!set) return;
    MergeVisitor visitor(fActionSK, dismiss);
    // Commands (1), events (2) and cascades (4); procedures stay behind.
    set->accept(&visitor, 1 | 2 | 4);
}

void NqDialog::setDismissAction(NqEvent* event, int32_t trigger) {
    NQ_ASSERT_MSG(unsigned(trigger) < kCountDismissActionTriggers,
                  "(unsigned)trigger < kCountDismissActionTriggers");
    delete fDismissAction;
    fDismissAction = event;
    fDismissTrigger = unsigned(trigger) < kCountDismissActionTriggers ? trigger : 0;
}

void NqDialog::setTimeout(int32_t ms, NqEvent* timerEvent) {
    delete fTimerEvent;
    fTimerEvent = timerEvent;
    fTimeout = ms > 0 ? ms : 0;
}

void NqDialog::setTitleIcon(NqImage* image) {
    if (image) image->AddRef();
    if (fTitleIcon) fTitleIcon->Release();
    fTitleIcon = image;
    fTitleIconSet = true;
}

void NqDialog::setBackgroundImage(NqImage* image) {
    if (image) image->AddRef();
    if (fBackgroundImage) fBackgroundImage->Release();
    fBackgroundImage = image;
}

NqImage* NqDialog::takeBackgroundImage() {
    NqImage* image = fBackgroundImage;
    fBackgroundImage = nullptr;
    return image;
}

bool NqDialog::setViewValue(const char* name, int32_t value) {
    NQ_ASSERT_MSG(name != nullptr, "name");
    if (!name) return false;
    for (int32_t i = 0; i < fValueCount; i++)
        if (strcmp(fValues[i].fName, name) == 0) {
            fValues[i].fValue = value;
            return false;
        }
    auto* values = static_cast<ViewValue*>(
        NqMallocEx(int32_t(sizeof(ViewValue)) * (fValueCount + 1), kNqMemSeverityFatal));
    if (fValueCount) memcpy(values, fValues, sizeof(ViewValue) * size_t(fValueCount));
    if (fValues) NqFree(fValues);
    fValues = values;
    fValues[fValueCount++] = {copy_text(name), value};
    return true;
}

void NqDialog::getViewValue(int32_t index, const char** name, int32_t* value) const {
    *name = fValues[index].fName;
    *value = fValues[index].fValue;
}

bool NqDialog::setEntryText(int32_t entryID, const char* text) {
    Entry* e = findEntry(entryID);
    return e && (e->setText(text), true);
}

bool NqDialog::setEntryProgress(int32_t entryID, int32_t value, int32_t range) {
    Entry* e = findEntry(entryID);
    return e && (e->setProgress(value, range), true);
}

bool NqDialog::setEntryInputMode(int32_t entryID, int32_t mode) {
    Entry* e = findEntry(entryID);
    return e && (e->setInputMode(mode), true);
}

bool NqDialog::setEntryMaxCharacters(int32_t entryID, int32_t count) {
    Entry* e = findEntry(entryID);
    return e && e->setMaxCharacters(count);
}

void NqDialog::dropContextBoundEntries() {
    Entry** link = &fEntries;
    while (Entry* e = *link) {
        if (e->isContextBound()) {
            *link = e->fNext;
            delete e;
        } else {
            link = &e->fNext;
        }
    }
}

void NqDialog::collectEntries(NqEvent* event) {
    for (Entry* e = fEntries; e; e = e->fNext)
        e->collect(event);
}

void NqDialog::fireDismissAction(bool programmatic) {
    NqEvent* action = fDismissAction;
    fDismissAction = nullptr;
    if (!action) return;
    if (programmatic && fDismissTrigger == kUserDismiss_Trigger)
        delete action;
    else
        NqEvent::Post(action);
}

void NqDialog::dropDismissAction() {
    delete fDismissAction;
    fDismissAction = nullptr;
}

bool NqDialog::handleAction(NqEvent* event) {
    bool dismiss = false;
    if (!event || !event->findBool(kNqDlgActionParam, &dismiss)) return false;
    collectEntries(event);
    if (dismiss && fAllowUserDismissal) {
        dropDismissAction();
        Dismiss(fDialogID, nullptr);
    }
    return true;
}
