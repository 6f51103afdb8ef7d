// Stand-ins for the toolkit's text fields, inputer base and grid picker until they land (see
// nq_text_input_standin.h).
#include "browser/framework/toolkit/nq_text_input_standin.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "ruda/klvn/devlayer/dev_input.h"

namespace {

bool word_char(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

} // namespace

NqTextEditView::NqTextEditView() {}

bool NqTextEditView::getWordAt(int32_t position, int32_t* start, int32_t* end) const {
    if (position < 0 || position > fLength) return false;
    int32_t s = position, e = position;
    while (s > 0 && word_char(fText[s - 1]))
        s--;
    while (e < fLength && word_char(fText[e]))
        e++;
    if (s == e) return false;
    *start = s;
    *end = e;
    return true;
}

int32_t NqTextEditView::switchInputMode(int32_t argument) {
    if (argument == 0 || argument == 1) fModeSwitches[argument]++;
    return fModeSwitchAnswer;
}

void NqTextEditView::setSelection(int32_t start, int32_t length, int32_t cursor) {
    if (start < 0) start = 0;
    if (start > fLength) start = fLength;
    if (length < 0) length = 0;
    if (length > fLength - start) length = fLength - start;
    fSelStart = start;
    fSelLength = length;
    fCursor = cursor < 0 ? 0 : cursor > fLength ? fLength : cursor;
}

int32_t NqTextEditView::replaceSelection(const uint16_t* text, int32_t count) {
    int32_t keep = fLength - fSelLength;
    int32_t limit = fMaxLength >= 0 && fMaxLength < kCapacity ? fMaxLength : kCapacity;
    if (count > limit - keep) count = limit - keep;
    if (count < 0) count = 0;
    uint16_t out[kCapacity];
    int32_t n = 0;
    for (int32_t i = 0; i < fSelStart; i++)
        out[n++] = fText[i];
    for (int32_t i = 0; i < count; i++)
        out[n++] = text[i];
    for (int32_t i = fSelStart + fSelLength; i < fLength; i++)
        out[n++] = fText[i];
    for (int32_t i = 0; i < n; i++)
        fText[i] = out[i];
    fLength = keep + count;
    fSelLength = count;
    fCursor = fSelStart + count;
    return count;
}

void NqTextEditView::setText(const char* text) {
    fLength = 0;
    while (text && text[fLength] && fLength < kCapacity) {
        fText[fLength] = uint8_t(text[fLength]);
        fLength++;
    }
    fSelStart = fCursor = fLength;
    fSelLength = 0;
}

int32_t NqTextEditView::copyText(const NqTextEditView* field, int32_t start, int32_t count,
                                 uint16_t* buffer) {
    if (!field || start < 0 || count <= 0 || start > field->fLength) return 0;
    if (count > field->fLength - start) count = field->fLength - start;
    for (int32_t i = 0; i < count; i++)
        buffer[i] = field->fText[start + i];
    return count;
}

NqEvent* NqTextEditView::AsChangeEvent(NqEvent* event) {
    return event && event->getType() == kTextEdit_NqEvent ? event : nullptr;
}

uint32_t NqTextEditView::GetChangeFlags(const NqEvent* event) {
    return event && event->getType() == kTextEdit_NqEvent ? event->getFast32() : 0;
}

// The inputer base.
namespace {

constexpr int32_t kMaxFactories = 8;
NqTextInputerFactory g_factories[kMaxFactories];
int32_t g_factory_count;
int32_t gNumT9Refs;
int32_t g_t9_language = -1;

} // namespace

NqTextInputer::NqTextInputer(NqTextEditView* field, int32_t kind, int32_t language)
    : fField(field), fKind(kind), fLanguage(language) {}

NqTextInputer::~NqTextInputer() {}

void NqTextInputer::Commit() {
    baseCommit();
}

bool NqTextInputer::EditWordAt(int32_t, int32_t, int32_t*, int32_t*, bool) {
    return false;
}

void NqTextInputer::getSelection(int32_t* start, int32_t* length) const {
    *start = fField ? fField->selectionStart() : 0;
    *length = fField ? fField->selectionLength() : 0;
}

void NqTextInputer::setSelection(int32_t start, int32_t length, int32_t cursor) {
    if (fField) fField->setSelection(start, length, cursor);
}

int32_t NqTextInputer::insertText(const uint16_t* text, int32_t count) {
    return fField ? fField->replaceSelection(text, count) : 0;
}

void NqTextInputer::refreshCount() {
    fCount = fField ? fField->getTextLength() : 0;
}

void NqTextInputer::baseClear() {
    if (!fField) return;
    fField->setSelection(0, fField->getTextLength(), 0);
    fField->replaceSelection(nullptr, 0);
    refreshCount();
}

void NqTextInputer::baseCommit() {}

void NqTextInputer::AcquireT9(int32_t language) {
    if (gNumT9Refs == 0 || language != g_t9_language) {
        if (gNumT9Refs > 0) DevT9Shutdown();
        g_t9_language = -1;
        if (DevT9SetLanguage(language) != 1) NqThrow(kNqExceptionType, 5000);
        g_t9_language = language;
    }
    gNumT9Refs++;
}

void NqTextInputer::ReleaseT9() {
    NQ_ASSERT(gNumT9Refs > 0);
    if (gNumT9Refs > 0 && --gNumT9Refs == 0) {
        DevT9Shutdown();
        g_t9_language = -1;
    }
}

int32_t NqTextInputer::T9References() {
    return gNumT9Refs;
}

void NqTextInputer::RegisterFactory(NqTextInputerFactory factory) {
    if (g_factory_count < kMaxFactories) g_factories[g_factory_count++] = factory;
}

void NqTextInputer::UnregisterFactory(NqTextInputerFactory factory) {
    for (int32_t i = g_factory_count - 1; i >= 0; i--) {
        if (g_factories[i] != factory) continue;
        for (int32_t j = i; j + 1 < g_factory_count; j++)
            g_factories[j] = g_factories[j + 1];
        g_factory_count--;
        return;
    }
}

NqTextInputer* NqTextInputer::Create(NqTextEditView* field, int32_t kind, uint32_t flags,
                                     int32_t language) {
    for (int32_t i = 0; i < g_factory_count; i++)
        if (NqTextInputer* t = g_factories[i](field, kind, flags, language)) return t;
    return nullptr;
}
