// Text edit settings: fields read from the store by type, checked against their range and
// required flag, and written on Save.
#include <climits>
#include <cstdio>
#include <cstring>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingTextEdits.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {

void app_string(uint32_t id, const char* fallback, NqString* out) {
    out->set(fallback);
    if (NqResources* res = NqAppResourcesOpen()) {
        res->getString(id, out);
        res->Release();
    }
}

// The first "%d" or "%s" of the text replaced by the value.
void put(NqString* s, const char* value) {
    int32_t at = s->indexOf("%d");
    int32_t other = s->indexOf("%s");
    if (at < 0 || (other >= 0 && other < at)) at = other;
    if (at < 0) return;
    s->remove(at, 2);
    NqString tail(s->text() + at);
    s->remove(at, s->length() - at);
    s->append(value);
    s->append(tail.text());
}

void put_int(NqString* s, int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%d", int(value));
    put(s, text);
}

int32_t digits(int32_t v) {
    char text[16];
    return int32_t(snprintf(text, sizeof text, "%d", int(v)));
}

int32_t shown(const NaSettingTextEdits::Field* f, int32_t v) {
    return f->fType == NaSettingTextEdits::kS32MilliSec ? v / 1000 : v;
}

} // namespace

bool NaParseS32(const char* text, int32_t* out) {
    if (!text) return false;
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (!*p) return false;
    int64_t v = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}

NaSettingTextEdits::~NaSettingTextEdits() {
    releaseView();
    for (int32_t i = 0; i < fCount; i++) delete fFields[i];
}

void NaSettingTextEdits::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    for (const NqRODomNode* c = NqRODom::FirstChild(node, "textedit"); c;
         c = NqRODom::NextSibling(c, "textedit")) {
        if (!IsEnabled(fStore, c)) continue;
        if (!NQ_CHECK_MSG(fCount < kMaxFields, "fields")) break;
        Field* f = new Field;
        dom->findString(c, "name", &f->key);
        dom->findString(c, "label", &f->label);
        dom->getAttrInts(c, "max-characters", &f->maxCharacters, 1);
        dom->findString(c, "height-mode", &f->heightMode);
        dom->findString(c, "edit-mode", &f->editMode);
        dom->findString(c, "cursor", &f->cursor);
        dom->findString(c, "input-modes", &f->inputModes);
        dom->findString(c, "content-hint", &f->contentHint);
        dom->getAttrInts(c, "line-count", &f->lineCount, 1);
        dom->findBool(c, "password", &f->password);
        dom->findBool(c, "required", &f->required);
        const char* type = NqRODom::GetAttr(c, "datatype");
        if (type && strcmp(type, "S32") == 0) f->fType = kS32;
        if (type && strcmp(type, "S32MilliSec") == 0) f->fType = kS32MilliSec;
        if (f->fType != kText) {
            dom->getAttrInts(c, "s32-min", &f->minimum, 1);
            dom->getAttrInts(c, "s32-max", &f->maximum, 1);
            if (f->hasRange()) {
                int32_t a = digits(shown(f, f->minimum)), b = digits(shown(f, f->maximum));
                f->maxCharacters = a > b ? a : b;
            }
        }
        fFields[fCount++] = f;
    }
}

bool NaSettingTextEdits::readValue(Field* f, NqString* out) {
    if (!fStore) return false;
    if (f->fType == kText) return fStore->getString(f->key.text(), out);
    int32_t v = 0;
    if (!fStore->getInt(f->key.text(), &v)) return false;
    char text[16];
    snprintf(text, sizeof text, "%d", int(shown(f, v)));
    out->set(text);
    return true;
}

bool NaSettingTextEdits::write(Field* f) {
    if (!fStore) return false;
    if (f->fType == kText) return fStore->setString(f->key.text(), f->value.text());
    int32_t v = 0;
    // Checked before: an unreadable number is never written.
    if (!NaParseS32(f->value.text(), &v)) return false;
    if (f->fType == kS32MilliSec) {
        if (v > INT32_MAX / 1000 || v < INT32_MIN / 1000) return false;
        v *= 1000;
    }
    return fStore->setInt(f->key.text(), v);
}

bool NaSettingTextEdits::validate(const Field* f, const char* text, NqString* message) {
    if (f->required && (!text || !*text)) {
        app_string(kRequiredMessage, "A value for %s is required.", message);
        put(message, f->label.text());
        return false;
    }
    if (f->fType == kText) return true;
    // An integer field takes only a number its type can hold, and within its range; a range
    // whose minimum lies above its maximum takes nothing.
    int32_t low = f->hasRange() ? f->minimum : INT32_MIN;
    int32_t high = f->hasRange() ? f->maximum : INT32_MAX;
    int32_t v = 0;
    bool ok = NaParseS32(text, &v);
    if (ok && f->fType == kS32MilliSec) {
        ok = v <= INT32_MAX / 1000 && v >= INT32_MIN / 1000;
        v *= ok ? 1000 : 0;
    }
    if (ok && v >= low && v <= high && low <= high) return true;
    if (!f->hasRange() && text && !*text) return true; // an optional field left empty
    app_string(kRangeMessage, "Value must be between %d and %d", message);
    put_int(message, shown(f, low));
    put_int(message, shown(f, high));
    return false;
}

bool NaSettingTextEdits::save() {
    NqString texts[kMaxFields];
    for (int32_t i = 0; i < fCount; i++) {
        Field* f = fFields[i];
        if (f->edit)
            f->edit->getText(0, -1, &texts[i]);
        else
            texts[i] = f->value;
        NqString message;
        if (!validate(f, texts[i].text(), &message)) {
            NqString title;
            app_string(kErrorTitle, "Error", &title);
            NqCommonDialog::ShowNotice(message.text(), 0, title.text(), 0);
            return false;
        }
    }
    if (fStore) fStore->beginChanges();
    for (int32_t i = 0; i < fCount; i++) {
        Field* f = fFields[i];
        if (!texts[i].equals(f->value)) {
            f->value = texts[i];
            f->modified = true;
        }
        if (f->modified && write(f)) f->modified = false;
    }
    if (fStore) fStore->endChanges();
    return true;
}

void NaSettingTextEdits::configure(Field* f) {
    NqTextEditView* e = f->edit;
    if (f->lineCount > 0) e->setLineCount(f->lineCount);
    if (f->maxCharacters > 0) e->setMaxCharacters(f->maxCharacters);
    if (f->password) e->setSettings(2);
    struct Word {
        const char* text;
        int32_t value;
    };
    auto pick = [](const NqString& s, const Word* words, int32_t n, int32_t* out) {
        for (int32_t i = 0; i < n; i++)
            if (strcmp(s.text(), words[i].text) == 0) {
                *out = words[i].value;
                return true;
            }
        NQ_ASSERT_MSG(false, s.text());
        return false;
    };
    int32_t v;
    static const Word kHeights[] = {{"fixed", 0}, {"grow", 1}, {"no-wrap", 2}, {"ignore", 3}};
    if (!f->heightMode.isEmpty() && pick(f->heightMode, kHeights, 4, &v)) e->setHeightMode(v);
    static const Word kCursors[] = {{"start", 0}, {"end", -1}};
    int32_t cursor = -2;
    if (!f->cursor.isEmpty()) pick(f->cursor, kCursors, 2, &cursor);
    static const Word kModes[] = {{"uc", 1}, {"lc", 2}, {"digit", 4}, {"word", 8}, {"symbol", 16}};
    uint32_t modes = 0;
    if (!f->inputModes.isEmpty()) {
        for (const Word& w : kModes)
            if (f->inputModes.indexOf(w.text) >= 0) modes |= uint32_t(w.value);
        NQ_ASSERT_MSG(modes != 0, "inputmodes != 0");
    }
    if (f->fType != kText) modes = 4; // digits only
    if (modes) e->setInputModes(modes);
    static const Word kHints[] = {{"phone", 1}, {"email", 2}, {"url", 3}, {"filename", 4}};
    if (!f->contentHint.isEmpty() && pick(f->contentHint, kHints, 4, &v)) e->setContentHint(v);
    NqString value;
    if (readValue(f, &value)) {
        f->value = value;
        e->setText(value.text());
    }
    if (cursor == 0) e->setSelection(0, 0);
    if (cursor == -1) e->setSelection(e->getLength(), 0);
}

void NaSettingTextEdits::createView() {
    if (!CreateView(kView)) return;
    for (int32_t i = 0; i < fCount; i++) {
        Field* f = fFields[i];
        if (!f->label.isEmpty()) {
            if (NqView* label = NqTextView::Create(NqView::kVisible_Flag)) {
                static_cast<NqTextView*>(label)->setText(f->label.text(), 0);
                fView->addChild(label, -1);
                label->Release();
            }
        }
        NqView* edit = NqTextEditView::Create(NqView::kVisible_Flag | NqView::kCanFocus_Flag);
        if (!edit) continue;
        f->edit = static_cast<NqTextEditView*>(edit);
        configure(f);
        fView->addChild(edit, -1);
        edit->Release();
    }
}

void NaSettingTextEdits::fitView() {
    NaSettingElement::fitView();
    if (fCount > 0 && fFields[0]->edit && fView) fView->setFocus(fFields[0]->edit, 0);
    for (int32_t i = 0; i < fCount; i++) {
        Field* f = fFields[i];
        if (f->maxCharacters <= 0 || !f->edit) continue;
        f->edit->RemoveProperty("h-align");
        f->edit->setColumnCount(f->maxCharacters);
    }
}

void NaSettingTextEdits::setState(int32_t state) {
    if (state == kClosed)
        for (int32_t i = 0; i < fCount; i++) fFields[i]->edit = nullptr;
    NaSettingElement::setState(state);
}

bool NaSettingTextEdits::handleCommand(NqEvent* event) {
    if (!NQ_CHECK_MSG(event->getType() == kCmd_NqEvent, "ev.isCmdEvent()")) return false;
    if (NqCmdEvent::GetCommand(event) == kSaveCommand) {
        if (save() && fApp) fApp->Pop();
        return true;
    }
    return NaSettingElement::handleCommand(event);
}

bool NaSettingTextEdits::isModified() {
    for (int32_t i = 0; i < fCount; i++) {
        Field* f = fFields[i];
        if (!f->edit) continue;
        NqString text;
        f->edit->getText(0, -1, &text);
        if (!text.equals(f->value)) return true;
    }
    return false;
}

bool NaSettingTextEdits::getValueText(NqString* out) {
    if (fCount == 0) return false;
    NqString value;
    if (!readValue(fFields[0], &value) || value.isEmpty()) return false;
    if (fFields[0]->fType == kS32MilliSec) {
        app_string(kSecondsFormat, "%s sec", out);
        put(out, value.text());
    } else {
        *out = value;
    }
    return true;
}
