// The modal menu picker: the picker view in a dialog layer, its answer and the string and
// language sources.
#include "browser/framework/view/menu/NqModalMenuPicker.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace {

constexpr uint32_t kSelectCommand = 18;
constexpr uint32_t kCancelCommand = 2;
constexpr char kLayerParam[] = "layer";

void pop_layer_proc(NqEventSink*, NqEvent* event) {
    NqRefCnt* layer = event->findRefCnt(kLayerParam);
    NqApplication* app = NqApplication::GetCurrApp();
    if (app && layer)
        NqApplication::popLayer(
            app, static_cast<NqViewLayer*>(static_cast<NqView*>(static_cast<NqEventSink*>(layer))));
}

// Holds the menu, the response event until it is posted, the parameter's name and the answer.
class PickerView : public NqView {
  public:
    PickerView(NqMenuView* menu, NqEvent* response, const char* name,
               NqModalMenuPicker::AnswerProc answer)
        : NqView(kVisible_Flag), fMenuView(menu), fResponse(response), fName(name),
          fAnswer(answer) {
        NqEventSink::AddListener(fMenuView, this);
    }
    ~PickerView() override {
        // Destroyed before an answer: the event goes unposted.
        if (fResponse) delete fResponse;
    }

    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == NqWidgetEvent::kType &&
            NqWidgetEvent::TypeOf(e) == NqWidgetEvent::kChosen) {
            NQ_ASSERT_MSG(e->getFast32() == fMenuView->getSinkID(), "fMenuView");
            pick();
            return true;
        }
        if (e->getType() == kCmd_NqEvent) {
            uint32_t command = NqCmdEvent::GetCommand(e);
            if (command == kSelectCommand) {
                pick();
                return true;
            }
            if (command == kCancelCommand) {
                answer();
                return true;
            }
        }
        return NqView::HandleEvent(e);
    }

  private:
    void pick() {
        if (!fResponse) return;
        int32_t row = fMenuView->getSelection();
        if (!NQ_CHECK_MSG(row >= 0, "index >= 0")) return;
        fAnswer(fMenuView->getDataSource(), fResponse, fName.text(), row);
        answer();
    }
    void answer() {
        if (!fResponse) return;
        NqEvent* e = fResponse;
        fResponse = nullptr;
        NqEvent::Post(e);
        if (NqViewLayer* layer = getLayer()) {
            NqEvent* pop = new NqRPCEvent(&pop_layer_proc, getSinkID());
            pop->addRefCnt(kLayerParam, layer);
            NqEvent::PostTo(pop, getSinkID());
        }
    }
    NqMenuView* fMenuView;
    NqEvent* fResponse;
    NqString fName;
    NqModalMenuPicker::AnswerProc fAnswer;
};

// Gives the picker and its menu the content view's width and the menu's preferred height within
// the content view (all of it when the menu states none).
class PickerLayout : public NqViewLayout {
  public:
    PickerLayout(NqView* picker, NqMenuView* menu) : fPicker(picker), fMenu(menu) {}
    void doLayout(NqView* content) override {
        // Only while both are still in the tree (compared before they are touched).
        if (content->firstChild() != fPicker || fPicker->firstChild() != fMenu) return;
        NqSize room{content->getWidth(), content->getHeight()}, want{0, 0};
        if (!fMenu->getPreferredSize(&want, &room) || want.fHeight <= 0 ||
            want.fHeight > room.fHeight)
            want.fHeight = room.fHeight;
        fPicker->setBounds(0, 0, room.fWidth, want.fHeight);
        fMenu->setBounds(0, 0, room.fWidth, want.fHeight);
    }
    void inflate(const NqRODom*, const NqRODomNode*) override {}

  private:
    NqView* fPicker; // no references: both live in the content view's tree
    NqMenuView* fMenu;
};

void answer_locale(NqDataSource* source, NqEvent* response, const char* name, int32_t row) {
    response->addInt(name, static_cast<NqLanguageDataSource*>(source)->localeAt(row));
}

} // namespace

void NqModalMenuPicker::AnswerRow(NqDataSource*, NqEvent* response, const char* name,
                                  int32_t row) {
    response->addInt(name, row);
}

NqMenuView* NqModalMenuPicker::Show(NqDataSource* source, NqEvent* response, const char* name,
                                    int32_t initialRow, AnswerProc answer) {
    if (!NQ_CHECK_MSG(source && response && name, "ds && response && responseIntLabel")) {
        if (response) delete response;
        return nullptr;
    }
    int32_t rows = source->getRowCount();
    NqApplication* app = NqApplication::GetCurrApp();
    if (rows <= 0 || !app) {
        NqEvent::Post(response);
        return nullptr;
    }
    if (!answer) answer = AnswerRow;
    NqDialogView* dialog = new NqDialogView(2);
    NqView* content = dialog->getContentView();
    NqMenuView* menu =
        NqMenuView::CreateWithSource(source, NqView::kVisible_Flag | NqView::kCanFocus_Flag);
    menu->setSelection(initialRow < 0 ? 0 : initialRow >= rows ? rows - 1 : initialRow);
    PickerView* picker = new PickerView(menu, response, name, answer);
    content->adoptChildAt(picker, 0, 0);
    picker->adoptChildAt(menu, 0, 0);
    // The dialog sizes its content view when it is laid out in the container.
    PickerLayout* layout = new PickerLayout(picker, menu);
    content->setLayout(layout, true);
    layout->Release();
    NqSoftKeys* keys = new NqSoftKeys;
    keys->addStandardCommand(kSelectCommand, 0, picker->getSinkID(), NqSoftKeys::kOK_Intent);
    keys->addStandardCommand(kCancelCommand, 0, picker->getSinkID(), NqSoftKeys::kCancel_Intent);
    dialog->setSoftKeys(keys);
    keys->Release();
    picker->setVisible(true);
    dialog->setVisible(true);
    NqApplication::pushLayer(app, dialog, NqAppContainer::kDialog_LayerType);
    dialog->Release();
    menu->takeFocus(true);
    return menu;
}

NqMenuView* NqModalMenuPicker::PickString(const char* const* strings, int32_t count,
                                          NqEvent* response, const char* name,
                                          int32_t initialRow) {
    NqStringListDataSource* source = new NqStringListDataSource(strings, strings ? count : 0);
    NqMenuView* menu = Show(source, response, name, initialRow, AnswerRow);
    source->Release();
    return menu;
}

NqMenuView* NqModalMenuPicker::PickLanguage(NqEvent* response, const char* name,
                                            NqMID* localeSet, int32_t currentCode) {
    if (currentCode < 0) currentCode = NqLocale::GetCurrent();
    int32_t initial = 0;
    NqMID* set = nullptr;
    if (localeSet) {
        NQ_ASSERT_MSG((NqMidGetSize(localeSet) & 1) == 0, "(NqMidGetSize(localeSet) & 1) == 0");
        int32_t n = NqMidGetSize(localeSet) / 2, kept = 0;
        set = NqMidNew(n > 0 ? n * 2 : 2);
        const uint16_t* from = static_cast<const uint16_t*>(NqMidLock(localeSet));
        uint16_t* to = static_cast<uint16_t*>(NqMidLock(set));
        for (int32_t i = 0; from && to && i < n; i++) {
            if (NqLocale::IndexOf(from[i]) < 0) continue;
            if (from[i] == currentCode) initial = kept;
            to[kept++] = from[i];
        }
        NqMidUnlock(set);
        NqMidUnlock(localeSet);
        NqMidUnref(localeSet);
        if (kept == 0) {
            NqMidUnref(set);
            return nullptr;
        }
        NqMidResize(set, kept * 2);
    } else {
        initial = NqLocale::IndexOf(currentCode);
        if (initial < 0) initial = 0;
    }
    NqLanguageDataSource* source = new NqLanguageDataSource(set);
    NqMenuView* menu = Show(source, response, name, initial, answer_locale);
    source->Release();
    return menu;
}

// --- the sources -----------------------------------------------------------------------------

NqStringListDataSource::NqStringListDataSource(const char* const* strings, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        fStrings.addCString(strings[i] ? strings[i] : "", true);
}

int32_t NqStringListDataSource::getRowCount() {
    return fStrings.count();
}

int32_t NqStringListDataSource::getFieldCount(int32_t kind) {
    return kind == kAllFields || kind == kStringFields ? 1 : 0;
}

bool NqStringListDataSource::getString(NqString* out, int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number == 0, "stringNumber == 0")) return false;
    if (row < 0 || row >= fStrings.count()) return false;
    NqStringBag::Locker lock(fStrings);
    int32_t length = 0;
    const char* text = lock.getAt(row, &length);
    if (!text) return false;
    out->set("");
    out->appendBytes(text, length);
    return true;
}

int32_t NqStringListDataSource::getInteger(int32_t number, int32_t) {
    NQ_ASSERT_MSG(number == 0, "integerNum == 0");
    return 0;
}

NqLanguageDataSource::NqLanguageDataSource(NqMID* localeSet) : fLocaleSet(localeSet) {}

NqLanguageDataSource::~NqLanguageDataSource() {
    if (fLocaleSet) NqMidUnref(fLocaleSet);
}

int32_t NqLanguageDataSource::getRowCount() {
    return fLocaleSet ? NqMidGetSize(fLocaleSet) / 2 : NqLocale::GetCount();
}

int32_t NqLanguageDataSource::getFieldCount(int32_t kind) {
    return kind == kAllFields || kind == kStringFields ? 1 : 0;
}

int32_t NqLanguageDataSource::localeAt(int32_t row) {
    if (row < 0 || row >= getRowCount()) return -1;
    if (!fLocaleSet) return NqLocale::GetAt(row);
    NQ_ASSERT_MSG(uint32_t(row << 1) < uint32_t(NqMidGetSize(fLocaleSet)),
                  "U32(row << 1) < NqMidGetSize(fLocaleSet)");
    const uint16_t* codes = static_cast<const uint16_t*>(NqMidLock(fLocaleSet));
    int32_t code = codes ? codes[row] : -1;
    NqMidUnlock(fLocaleSet);
    return code;
}

bool NqLanguageDataSource::getString(NqString* out, int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number == 0, "stringNumber == 0")) return false;
    int32_t code = localeAt(row);
    return code >= 0 && NqLocale::GetDisplayName(code, out);
}

int32_t NqLanguageDataSource::getInteger(int32_t, int32_t) {
    return 0;
}
