// The text edit view's input modes and soft keys: the mode records and masks, the handset's
// "texteditview" element, the remembered text-input state, setting, switching and cycling the
// mode, the picker actions and the soft keys of each focus state.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqLanguagePicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "browser/framework/widgets/textedit/nq_text_edit_internal.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

struct ModeRec {
    const char* name;
    uint16_t label;
    uint8_t mode;
    uint32_t mask;
};
// Sorted by name.
const ModeRec gInputModeRecs[18] = {
    {"123", 201, 2, 0x4},           {"abc", 200, 1, 0x3},         {"bopomofo", 218, 11, 0x800},
    {"devmode0", 205, 13, 0x2000},  {"devmode1", 206, 14, 0x4000}, {"devmode2", 207, 15, 0x8000},
    {"devmode3", 208, 16, 0x10000}, {"devmode4", 209, 17, 0x20000}, {"digit", 201, 2, 0x4},
    {"emoji", 213, 6, 0x40},        {"emoticon", 204, 5, 0x20},   {"hiragana", 214, 7, 0x80},
    {"katakana", 215, 8, 0x100},    {"pinyin", 217, 10, 0x400},   {"strokes", 219, 12, 0x1000},
    {"symbol", 203, 4, 0x10},       {"word", 202, 3, 0x8},        {"zenkakukana", 216, 9, 0x200},
};
constexpr const char kModeBitNames[] = "uc;lc;digit;word;symbol;emoticon;emoji;hiragana;katakana;"
                                       "zenkakukana;pinyin;bopomofo;strokes;devmode0;devmode1;"
                                       "devmode2;devmode3;devmode4";
const uint8_t kDefaultOrder[12] = {1, 2, 3, 5, 6, 4, 7, 8, 9, 12, 10, 11};

const ModeRec* find_rec(const char* name) {
    int32_t lo = 0, hi = 17;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int32_t c = strcmp(name, gInputModeRecs[mid].name);
        if (c == 0) return &gInputModeRecs[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const ModeRec* rec_of_mode(int32_t mode) {
    for (const ModeRec& r : gInputModeRecs)
        if (r.mode == mode) return &r;
    return nullptr;
}

NqTextEditHandset g_handset = {nullptr, 8, true, 0, 0, 0, 0x5F};
NqTextEditView::ModeFilter g_filter;
bool g_emoji_pref = true, g_emoticon_pref = true;

// The remembered text-input state.
int32_t g_mode_group = 3, g_case = 2, g_chinese_mode = 10;

// The mode ring of "mode-cycle-cmd", read once.
uint8_t g_ring[18];
int32_t g_ring_count = -1;

void label_text(uint32_t id, NqString* out) {
    char buffer[64];
    if (!NqSystemResources_GetText(int32_t(id), buffer, sizeof buffer)) buffer[0] = 0;
    *out = NqString(buffer);
}

} // namespace

NqTextEditHandset& nq_te_handset() {
    return g_handset;
}

// --- the handset element ---------------------------------------------------------------------

void NqTextEditView::ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element) {
    using Node = NqRODomNode;
    const Node* templ = NqRODom::findChildElement(element, "softkey-template");
    if (!templ) {
        NqAssertFailed("texteditview has no softkey-template", __FILE__, __LINE__);
    } else {
        delete g_handset.softkeyTemplate;
        g_handset.softkeyTemplate = new NqRODom(*dom, templ, dom->GetResources(), true);
        g_ring_count = -1;
    }
    if (const Node* g = NqRODom::findChildElement(element, "global-settings")) {
        uint32_t bits = g_handset.globalSettings;
        static const char* const kNames[5] = {"curr-inputer-not-listed", "longpress-end-of-field",
                                              "updown-eol-before-exit", "display-done-label",
                                              "disable-auto-edit-mode"};
        for (int32_t i = 0; i < 5; i++) {
            bool on;
            if (dom->findBool(g, kNames[i], &on))
                bits = on ? bits | (1u << i) : bits & ~(1u << i);
        }
        g_handset.globalSettings = bits;
        int32_t clear = NqRODom::findAttrList(g, "longpress-clear", "word;all", ';');
        if (clear >= 0) g_handset.longPressClearAll = clear == 1;
    }
    if (const Node* o = NqRODom::findChildElement(element, "options")) {
        uint32_t bits = 0;
        for (uint32_t i = 0; i < 3; i++) {
            static const char* const kNames[3] = {"language", "clipboard", "overwrite"};
            bool on;
            if (dom->findBool(o, kNames[i], &on) && on) bits |= 1u << i;
        }
        g_handset.options = bits;
    }
    if (const Node* s = NqRODom::findChildElement(element, "settings")) {
        uint32_t bits = 0;
        static const char* const kNames[4] = {"overwrite", "password", "readonly",
                                              "inherit-input-mode"};
        for (uint32_t i = 0; i < 4; i++) {
            bool on;
            if (dom->findBool(s, kNames[i], &on) && on) bits |= 1u << i;
        }
        g_handset.settings = bits;
        int32_t left = NqRODom::findAttrList(s, "key-left-mode", "defocus;toparent;ignore", ';');
        if (left >= 0) g_handset.keyLeftMode = uint8_t(left);
    }
    if (const Node* m = NqRODom::findChildElement(element, "input-modes")) {
        uint32_t bits;
        if (NqRODom::GetAttrFlags(m, "default", kModeBitNames, ';', &bits))
            g_handset.defaultInputModes = bits & kAllInputModes;
    }
}

void NqTextEditView::ResetHandsetSettings() {
    delete g_handset.softkeyTemplate;
    g_handset = {nullptr, 8, true, 0, 0, 0, 0x5F};
    g_ring_count = -1;
    g_emoji_pref = g_emoticon_pref = true;
}

uint32_t NqTextEditView::GetDefaultInputModes() {
    return g_handset.defaultInputModes;
}
uint32_t NqTextEditView::GetGlobalSettings() {
    return g_handset.globalSettings;
}
bool NqTextEditView::LongPressClearsAll() {
    return g_handset.longPressClearAll;
}
void NqTextEditView::SetModeFilter(ModeFilter filter) {
    g_filter = filter;
}
void NqTextEditView::SetEmotePreferences(bool emoji, bool emoticon) {
    g_emoji_pref = emoji;
    g_emoticon_pref = emoticon;
}

// --- the remembered state --------------------------------------------------------------------

void NqTextEditView::ResetTextInputState() {
    g_mode_group = 3;
    g_case = 2;
    g_chinese_mode = 10;
    NqTextInputer::SetGlobalMode(0);
}

void NqTextEditView::LoadTextInputState() {
    int32_t mode;
    if (NqConfigGetInt("phone:textinput.currmode", &mode) && mode >= 0 && mode <= 17) {
        NqTextInputer::SetGlobalMode(mode);
        int32_t v;
        if (NqConfigGetInt("phone:textinput.modegroup", &v) && v >= 0 && v <= 17) g_mode_group = v;
        if (NqConfigGetInt("phone:textinput.case", &v) && v >= 0 && v <= 2) g_case = v;
        if (NqConfigGetInt("phone:textinput.chinesemode", &v) && v >= 10 && v <= 12)
            g_chinese_mode = v;
        return;
    }
    int32_t language = NqLocale::GetInputLanguage();
    if (language < 0) language = NqTextInputer::GetLanguage();
    if (language == 57 || language == 59)
        g_mode_group = g_chinese_mode = 10;
    else if (language == 58)
        g_mode_group = g_chinese_mode = 12;
    else
        g_mode_group = 3;
    g_case = 2;
    NqTextInputer::SetGlobalMode(g_mode_group);
}

void NqTextEditView::PublishTextInputState() {
    NqConfigSetInt("phone:textinput.currmode", NqTextInputer::GetGlobalMode());
    NqConfigSetInt("phone:textinput.modegroup", g_mode_group);
    NqConfigSetInt("phone:textinput.case", g_case);
    NqConfigSetInt("phone:textinput.chinesemode", g_chinese_mode);
}

int32_t NqTextEditView::GetModeGroup() {
    return g_mode_group;
}
int32_t NqTextEditView::GetChineseMode() {
    return g_chinese_mode;
}
int32_t NqTextEditView::GetRememberedCase() {
    return g_case;
}

// --- modes -----------------------------------------------------------------------------------

uint32_t NqTextEditView::ModeMask(int32_t mode) {
    if (mode == 1) return 3;
    if (mode >= 2 && mode <= 17) return 4u << (mode - 2);
    return 0;
}

int32_t NqTextEditView::DefaultModeFor(uint32_t bits) {
    for (uint8_t mode : kDefaultOrder)
        if (ModeMask(mode) & bits) return mode;
    return 0;
}

void NqTextEditView::setInputModes(uint32_t bits) {
    NQ_ASSERT(bits <= kAllInputModes);
    if (bits > kAllInputModes) return;
    if (isPassword()) bits &= 0x3E3F7;
    fInputModes = bits;
    if ((bits & 3) == 3)
        fInputCase = NqTextInputer::kInitialCap_Case;
    else if (bits & 2)
        fInputCase = NqTextInputer::kLower_Case;
    else if (bits & 1)
        fInputCase = NqTextInputer::kUpper_Case;
    // Outside editing the mode only follows the allowed ones; editing, its inputer changes too.
    if (fFocusState == kEditing || (fInputMode && !modeAllowed(fInputMode)))
        setInputMode(fInputMode, false);
    if (fInputer) updateSoftKeys();
}

uint32_t NqTextEditView::getAllowedModes() const {
    uint32_t bits = fInputModes;
    if (g_filter) bits = g_filter(bits, fModeLanguage >= 0 ? fModeLanguage : NqTextInputer::GetLanguage());
    if (!g_emoji_pref) bits &= ~0x40u;
    if (!g_emoticon_pref) bits &= ~0x20u;
    return bits;
}

bool NqTextEditView::modeAllowed(int32_t mode) const {
    return (ModeMask(mode) & getAllowedModes()) != 0;
}

int32_t NqTextEditView::getEffectiveMode(int32_t wanted) const {
    if (isReadOnly()) return 0;
    if (modeAllowed(wanted)) return wanted;
    return DefaultModeFor(getAllowedModes());
}

int32_t NqTextEditView::getStartingMode() const {
    if (fInputMode) return fInputMode;
    if (!(fSettings & kInheritMode_Setting)) return DefaultModeFor(fInputModes);
    if (NqTextInputer::GetGlobalMode() == 0) LoadTextInputState();
    return getEffectiveMode(NqTextInputer::GetGlobalMode());
}

bool NqTextEditView::setInputMode(int32_t mode, bool remember) {
    NQ_ASSERT(unsigned(mode) < 18);
    if (unsigned(mode) >= 18) return false;
    int32_t effective = getEffectiveMode(mode);
    int32_t language = NqTextInputer::GetLanguage();
    if (effective == fInputMode && language == fModeLanguage && (fInputer || fFocusState != kEditing))
        return false;
    if (fFocusState == kEditing) {
        int32_t old = fInputer ? fInputer->getMode() : fInputMode;
        detachInputer(effective);
        fInputer = NqTextInputer::Create(this, effective, old);
        if (!fInputer && effective != 0) {
            fInputer = NqTextInputer::Create(this, old, old);
            return false;
        }
        if (fInputer) {
            int32_t start;
            int32_t count = getSelection(&start);
            fLastToldCursor = -1;
            inputerSetSelection(start, count, start);
        }
    }
    fInputMode = effective;
    fModeLanguage = language;
    if (fInputer) {
        updateSoftKeys();
        if (remember && fInputer->isPersistentMode()) {
            NqTextInputer::SetGlobalMode(effective);
            if (effective != 2) g_mode_group = effective;
            if (effective >= 10 && effective <= 12) g_chinese_mode = effective;
            g_case = fInputCase;
            PublishTextInputState();
        }
    }
    notifyChange(kMode_Change);
    return true;
}

bool NqTextEditView::setInputModeIfAllowed(int32_t mode, bool remember) {
    if (getEffectiveMode(mode) != mode) return false;
    return setInputMode(mode, remember);
}

bool NqTextEditView::requestInputMode(int32_t mode, bool remember) {
    if (mode == fInputMode || !modeAllowed(mode)) return false;
    NqEvent::Post(new NqCmdEvent(remember ? kSetMode_Cmd : kSetModeOnly_Cmd, uint16_t(mode),
                                 getSinkID()));
    return true;
}

bool NqTextEditView::setInputCase(int32_t c) {
    uint32_t bits = getAllowedModes();
    if (c == 0 && !(bits & 1)) return false;
    if (c == 2 && !(bits & 2)) return false;
    if (c == 1 && (bits & 3) != 3) return false;
    if (c < 0 || c > 2) return false;
    if (c == fInputCase) return true;
    fInputCase = c;
    if (NqViewLayer* layer = getLayer()) layer->setInputCase(uint8_t(c));
    updateSoftKeys();
    return true;
}

void NqTextEditView::setLayerMode(int32_t mode) {
    if (NqViewLayer* layer = getLayer()) layer->setLayerMode(uint8_t(mode));
}

void NqTextEditView::getModeLabel(int32_t mode, NqString* out) const {
    if (mode == 0) mode = getEffectiveMode(fInputMode);
    const ModeRec* r = rec_of_mode(mode);
    if (!r) {
        *out = NqString("unset_inputmode_label");
        return;
    }
    NqString label;
    label_text(r->label, &label);
    if (NqTextInputer::ModeHasCase(mode)) {
        if (fInputCase == 0) {
            label.toUpper();
        } else {
            label.toLower();
            if (fInputCase == 1 && label.length() > 0) {
                const char* text = label.text();
                int32_t n = NqCountUTF8Bytes(text);
                char upper[8];
                int32_t k = NqUTF8ToUpper(text, n, upper);
                if (k > 0) {
                    label.remove(0, n);
                    label.insert(0, upper, k);
                }
            }
        }
    }
    *out = label;
}

int32_t NqTextEditView::switchMode(bool longPress) {
    int32_t current = fInputMode;
    int32_t base = current == 2 ? g_mode_group : current;
    bool chineseBase = base >= 10 && base <= 12;
    int32_t tries = longPress || chineseBase ? 2 : 3;
    int32_t candidate = current;
    for (int32_t attempt = 0; attempt < tries; attempt++) {
        int32_t next = -1;
        if (!longPress) {
            if (candidate == 10)
                next = 2;
            else if (candidate == 12)
                next = 10;
            else if (candidate == 2) {
                if (g_mode_group >= 10 && g_mode_group <= 12)
                    next = 12;
                else {
                    setInputCase(2);
                    next = g_mode_group;
                }
            } else {
                // Modes with case cycle the case first: upper gives digits.
                int32_t c = fInputCase;
                if (c == 0) {
                    next = 2;
                } else {
                    int32_t want = c == 1 ? 0 : 1;
                    if (setInputCase(want)) {
                        g_case = want;
                        PublishTextInputState();
                        return current;
                    }
                    next = 2;
                }
            }
        } else {
            if (candidate == 1)
                next = g_chinese_mode;
            else if (candidate == 2)
                next = (g_mode_group >= 10 && g_mode_group <= 12) ? 3
                       : g_mode_group == 3                        ? 1
                                                                  : g_chinese_mode;
            else if (candidate == 3)
                next = 1;
            else if (candidate >= 10 && candidate <= 12)
                next = 3;
            else
                return 0;
        }
        if (next != current && next >= 0 && modeAllowed(next) && setInputMode(next, true)) {
            if (next == 2) PublishTextInputState();
            return next;
        }
        candidate = next < 0 ? candidate : next;
    }
    return 0;
}

bool NqTextEditView::doPickerAction(int32_t id, uint16_t) {
    if (fFocusState != kEditing || unsigned(id) >= unsigned(kPickerIDCount)) return false;
    switch (id) {
    case 2: {
        // The picker answers with the chosen language as the command's integer.
        auto* cmd = new NqCmdEvent(kLanguage_Cmd, 0, getSinkID());
        int32_t count = 0;
        const int32_t* languages = fInputer ? fInputer->getLanguages(0, &count) : nullptr;
        NqLanguagePicker::Open(cmd, languages, count, NqTextInputer::GetLanguage());
        return true;
    }
    case 3:
        return setInputMode(4, true);
    case 5:
        return setInputMode(5, true);
    case 6:
        return setInputMode(6, true);
    default:
        return false;
    }
}

int32_t NqTextEditView::getNextCycleMode() const {
    if (g_ring_count < 0) {
        g_ring_count = 0;
        const NqRODomNode* e = g_handset.softkeyTemplate && g_handset.softkeyTemplate->valid()
                                   ? NqRODom::findChildElement(
                                         g_handset.softkeyTemplate->getRootNode(), "mode-cycle-cmd")
                                   : nullptr;
        const char* cycle = e ? NqRODom::GetAttr(e, "cycle") : nullptr;
        if (e && !cycle) NqAssertFailed("mode-cycle-cmd without cycle", __FILE__, __LINE__);
        while (cycle && *cycle && g_ring_count < 18) {
            while (*cycle && uint8_t(*cycle) <= 32)
                cycle++;
            char name[16];
            int32_t n = 0;
            while (cycle[n] && uint8_t(cycle[n]) > 32)
                n++;
            if (n == 0) break;
            if (n < 16) {
                memcpy(name, cycle, size_t(n));
                name[n] = 0;
                if (const ModeRec* r = find_rec(name))
                    g_ring[g_ring_count++] = r->mode;
                else
                    NqAssertFailed("bad mode name in the mode cycle", __FILE__, __LINE__);
            }
            cycle += n;
        }
    }
    if (g_ring_count == 0) return 0;
    int32_t start = getStartingMode();
    int32_t at = 0;
    for (int32_t i = 0; i < g_ring_count; i++)
        if (g_ring[i] == start) at = i;
    for (int32_t k = 1; k <= g_ring_count; k++) {
        int32_t m = g_ring[(at + k) % g_ring_count];
        if (getEffectiveMode(m) == m) return m;
    }
    return 0;
}

// --- soft keys -------------------------------------------------------------------------------

void NqTextEditView::setSoftKeys(NqSoftKeys* keys, const char* typeName) {
    const char* type = typeName ? typeName : "";
    for (int32_t i = 0; i < fSoftKeyRecordCount; i++) {
        SoftKeyRecord& r = fSoftKeyRecords[i];
        if (strcmp(r.fType.text(), type)) continue;
        if (keys) keys->AddRef();
        if (r.fKeys) r.fKeys->Release();
        r.fKeys = keys;
        if (!keys) {
            for (int32_t j = i; j + 1 < fSoftKeyRecordCount; j++)
                fSoftKeyRecords[j] = fSoftKeyRecords[j + 1];
            fSoftKeyRecordCount--;
        }
        updateSoftKeys();
        return;
    }
    if (!keys) return;
    auto* grown = new SoftKeyRecord[size_t(fSoftKeyRecordCount) + 1];
    for (int32_t i = 0; i < fSoftKeyRecordCount; i++)
        grown[i] = fSoftKeyRecords[i];
    grown[fSoftKeyRecordCount] = {NqString(type), keys};
    keys->AddRef();
    delete[] fSoftKeyRecords;
    fSoftKeyRecords = grown;
    fSoftKeyRecordCount++;
    updateSoftKeys();
}

NqSoftKeys* NqTextEditView::getSoftKeys(const char* typeName) const {
    const char* type = typeName ? typeName : "";
    for (int32_t i = 0; i < fSoftKeyRecordCount; i++)
        if (!strcmp(fSoftKeyRecords[i].fType.text(), type)) return fSoftKeyRecords[i].fKeys;
    return nullptr;
}

namespace {

bool toggle_overwrite(void* user, uint16_t) {
    auto* view = static_cast<NqTextEditView*>(NqEventSink::Lookup(uint32_t(uintptr_t(user))));
    if (view) view->setSettings(view->getSettings() ^ NqTextEditView::kOverwrite_Setting);
    return view != nullptr;
}

struct TemplateRow {
    const char* element;
    uint32_t option;
    bool readOnlyExcluded;
};
const TemplateRow kTemplate[] = {
    {"app-cmd", 0x10, false},     {"clip-cmd", 0x2, false},        {"event", 0x20, false},
    {"inputer-cmd", 0, false},    {"language-cmd", 0x1, true},     {"mode-cmd", 0x8, true},
    {"mode-cycle-cmd", 0x40, true}, {"overwrite-cmd", 0x4, true},  {"softkeys", 0x20, false},
};

} // namespace

void NqTextEditView::buildEditingSoftKeys(NqSoftKeys* set) {
    NqRODom* dom = g_handset.softkeyTemplate;
    if (!dom || !dom->valid()) return;
    uint32_t sink = getSinkID();
    // The mode entries' bit (8) is no option of the view's three: they are always built.
    int32_t options = int32_t(fOptions | 0x78);
    if (isPassword()) options &= ~int32_t(kClipboard_Option);
    if (fInputer) {
        int32_t narrowed = fInputer->filterOptions(set, options);
        if (narrowed != -1) options &= narrowed;
    }
    NqRODom::ElementIterator it(dom, dom->getRootNode());
    while (const NqRODomNode* e = it.Next()) {
        const char* name = NqRODom::GetName(e);
        const TemplateRow* row = nullptr;
        for (const TemplateRow& r : kTemplate)
            if (!strcmp(r.element, name)) row = &r;
        if (!row) continue;
        if (row->option && !(uint32_t(options) & row->option)) continue;
        if (row->readOnlyExcluded && isReadOnly()) continue;
        const char* type = NqRODom::GetAttr(e, "type");
        NqString label;
        if (const char* l = NqRODom::GetAttr(e, "label")) label = NqString(l);
        if (!strcmp(name, "app-cmd")) {
            if (NqSoftKeys* own = getSoftKeys(type)) set->addAll(*own);
        } else if (!strcmp(name, "clip-cmd")) {
            int32_t which = NqRODom::findAttrList(e, "type", "cut,copy,paste", ',');
            static const uint32_t kCmds[3] = {kCut_Cmd, kCopy_Cmd, kPaste_Cmd};
            if (which < 0) continue;
            NqString text;
            label_text(uint32_t(31 + which), &text);
            set->addCommand(kCmds[which], 0, sink, text.text(), nullptr, 0);
            bool enabled = true;
            if (which < 2 && isEmpty()) enabled = false;
            if (which == 2 && (DevClipGetText(nullptr, 0) <= 0 || DevClipPending())) enabled = false;
            if (which != 1 && isReadOnly()) enabled = false;
            set->setCommandEnabled(kCmds[which], 0, sink, enabled);
        } else if (!strcmp(name, "inputer-cmd")) {
            if (fInputer)
                if (NqSoftKeys* own = fInputer->getSoftKeys(type)) set->addAll(*own);
        } else if (!strcmp(name, "language-cmd")) {
            if (label.isEmpty()) label_text(210, &label);
            set->addCommand(kSetMode_Cmd, 18, sink, label.text(), nullptr, 0);
        } else if (!strcmp(name, "mode-cmd")) {
            const ModeRec* r = type ? find_rec(type) : nullptr;
            if (!r) continue;
            int32_t allowed = 0;
            for (int32_t m = 1; m < 18; m++)
                if (modeAllowed(m) && !((GetGlobalSettings() & kCurrNotListed_Global) && m == fInputMode))
                    allowed++;
            if ((GetGlobalSettings() & kCurrNotListed_Global) ? allowed < 1 : allowed < 2) continue;
            if (!modeAllowed(r->mode)) continue;
            if ((GetGlobalSettings() & kCurrNotListed_Global) && r->mode == fInputMode) continue;
            NqString text;
            getModeLabel(r->mode, &text);
            set->addCommand(kSetMode_Cmd, r->mode, sink, text.text(), nullptr, 0);
        } else if (!strcmp(name, "mode-cycle-cmd")) {
            int32_t next = getNextCycleMode();
            if (!next) continue;
            NqString text;
            getModeLabel(next, &text);
            set->addCommand(kCycleMode_Cmd, 0, sink, text.text(), nullptr, 0);
        } else if (!strcmp(name, "overwrite-cmd")) {
            NqString text;
            label_text((fSettings & kOverwrite_Setting) ? 211 : 212, &text);
            set->addProcedure(toggle_overwrite, reinterpret_cast<void*>(uintptr_t(sink)), 0,
                              text.text(), nullptr, 0);
        } else if (!strcmp(name, "softkeys")) {
            bool current = false;
            dom->findBool(e, "label-current-mode", &current);
            if (current) getModeLabel(0, &label);
            if (label.isEmpty()) label = NqString("missing label");
            NqSoftKeys* nested = NqSoftKeys::inflate(dom, e, sink, nullptr, nullptr, nullptr);
            if (nested) {
                set->addSubmenu(nested, label.text(), nullptr, 0);
                nested->Release();
            }
        } else if (!strcmp(name, "event")) {
            if (NqEvent* event = NqEvent::FromXML(dom, e)) {
                set->addEvent(event, NqRODom::GetAttr(e, "handler"), label.text(), nullptr, 0);
            }
        }
    }
}

void NqTextEditView::updateSoftKeys() {
    NqSoftKeys* set = nullptr;
    uint32_t sink = getSinkID();
    if (fFocusState == kSelected) {
        set = new NqSoftKeys();
        set->addStandardCommand(8, 0, sink, 8);
    } else if (fFocusState == kEditing) {
        set = new NqSoftKeys();
        if (fModal) {
            if (fModal->fExtending) {
                NqString text;
                label_text(fModal->fCommand == kCut_Cmd ? 34 : 35, &text);
                set->addCommand(fModal->fCommand, 1, sink, text.text(), nullptr, 0);
            } else {
                set->addStandardCommand(15, 0, sink, 15);
            }
            set->addStandardCommand(2, 0, sink, 2);
        } else {
            if (fEditMode != 1) {
                set->addStandardCommand(7, 0, sink, 7);
                if (!(GetGlobalSettings() & kDoneLabel_Global))
                    set->setCommandEnabled(7, 0, sink, false);
            }
            buildEditingSoftKeys(set);
        }
    }
    NqView::setSoftKeys(set, false);
    if (set) set->Release();
    markSoftKeysStale();
}
