// The inputer base: construction, the factory list, the T9 engine's reference count, the
// remembered mode and language, the cycle time, and the editing operations on the view.
#include "browser/framework/event/nq_text_inputer.h"

#include <cstdlib>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_factory_list.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/input/nq_text_inputer_t9.h"

namespace {

NqFactoryList<NqTextInputerFactory>* g_factories;
NqCriticalSection* g_t9_lock;
int32_t gNumT9Refs;
int32_t g_t9_language = -1;
int32_t g_global_mode;
int32_t g_language = -1;
int32_t g_cycle_time = 2000;

// The locks come with the first use when the file's static start has not run (host tests).
NqFactoryList<NqTextInputerFactory>& factories() {
    if (!g_factories) g_factories = new NqFactoryList<NqTextInputerFactory>();
    return *g_factories;
}
NqCriticalSection& t9_lock() {
    if (!g_t9_lock) g_t9_lock = new NqCriticalSection();
    return *g_t9_lock;
}

} // namespace

NqTextInputer::NqTextInputer(NqTextEditView* view, int32_t mode, int32_t language)
    : fTarget(view), fMode(uint8_t(mode)), fLanguage(uint8_t(language)) {
    NQ_ASSERT(view != nullptr);
    NQ_ASSERT(unsigned(mode) < unsigned(kModeCount));
    if (fTarget) fTarget->setLayerMode(mode);
}

NqTextInputer::~NqTextInputer() {}

NqSoftKeys* NqTextInputer::getSoftKeys(const char*) {
    return nullptr;
}
int32_t NqTextInputer::filterOptions(NqSoftKeys*, int32_t) {
    return -1;
}
const int32_t* NqTextInputer::getLanguages(int32_t, int32_t* count) {
    if (count) *count = 0;
    return nullptr;
}
bool NqTextInputer::isPersistentMode() {
    return true;
}
bool NqTextInputer::hasPendingInput() {
    return false;
}
bool NqTextInputer::allowsPredictions() {
    return true;
}
void NqTextInputer::willDetach(NqTextEditView*, int32_t) {}
void NqTextInputer::adjustCursorStep(int32_t, int32_t, int32_t*, int32_t*, bool) {}
void NqTextInputer::selectionChanged(int32_t, int32_t) {}

void NqTextInputer::Detach(int32_t flag) {
    willDetach(fTarget, flag);
    fTarget = nullptr;
}

// --- class-wide ------------------------------------------------------------------------------

void NqTextInputer::Start() {
    factories().clear();
    if (!g_t9_lock) g_t9_lock = new NqCriticalSection();
}

void NqTextInputer::Stop() {
    delete g_factories;
    delete g_t9_lock;
    g_factories = nullptr;
    g_t9_lock = nullptr;
}

void NqTextInputer::RegisterFactory(NqTextInputerFactory factory) {
    if (!factories().add(factory)) NqAssertFailed("too many inputer factories", __FILE__, __LINE__);
}

void NqTextInputer::UnregisterFactory(NqTextInputerFactory factory) {
    factories().remove(factory);
}

NqTextInputer* NqTextInputer::Create(NqTextEditView* view, int32_t mode, int32_t previousMode) {
    int32_t language = GetLanguage();
    if (NqTextInputer* made = factories().ask(view, mode, previousMode, language)) return made;
    switch (mode) {
    case kAlpha_Mode:
    case kDigit_Mode:
        // The engine is taken before the inputer is made, so a failed start leaks nothing.
        AcquireT9(language);
        return new NqTextInputer_AlphaNum(view, mode, language);
    case kWord_Mode:
        // The device's word inputer is the built-in one; the engine is taken before it is made.
        AcquireT9(kBuiltInT9Language);
        return new NqTextInputer_T9(view, kBuiltInT9Language);
    case kSymbol_Mode:
        return new NqTextInputer_Symbol(view, previousMode, language);
    case kEmoticon_Mode:
    case kEmoji_Mode:
        return new NqTextInputer_Emoticon(view, mode, previousMode, language);
    case kNone_Mode:
        return nullptr;
    default:
        // Modes 7-17 have no inputer of their own in this build: only a registered factory
        // serves them.
        NqAssertFailed("bad inputer mode", __FILE__, __LINE__);
        return nullptr;
    }
}

void NqTextInputer::AcquireT9(int32_t language) {
    t9_lock().enter();
    if (language == g_t9_language && gNumT9Refs > 0) {
        gNumT9Refs++;
        t9_lock().leave();
        return;
    }
    if (gNumT9Refs > 0) DevT9Shutdown();
    if (DevT9SetLanguage(language) != 1) {
        // The engine is down now: the holders that remain keep a count on nothing.
        g_t9_language = -1;
        t9_lock().leave();
        NqThrow(kNqExceptionType, 5000);
    }
    g_t9_language = language;
    gNumT9Refs++;
    t9_lock().leave();
}

void NqTextInputer::ReleaseT9() {
    t9_lock().enter();
    NQ_ASSERT(gNumT9Refs > 0);
    if (gNumT9Refs > 0 && --gNumT9Refs == 0) {
        DevT9Shutdown();
        g_t9_language = -1;
    }
    t9_lock().leave();
}

int32_t NqTextInputer::T9References() {
    return gNumT9Refs;
}

int32_t NqTextInputer::GetLanguage() {
    if (g_language == -1) g_language = NqLocale::GetCurrent();
    return g_language;
}

void NqTextInputer::SetLanguage(int32_t language) {
    if (language == GetLanguage() || NqLocale::IndexOf(language) == -1) return;
    g_language = language;
}

int32_t NqTextInputer::GetGlobalMode() {
    return g_global_mode;
}

void NqTextInputer::SetGlobalMode(int32_t mode) {
    NQ_ASSERT(unsigned(mode) < unsigned(kModeCount));
    if (unsigned(mode) < unsigned(kModeCount)) g_global_mode = mode;
}

bool NqTextInputer::ModeHasCase(int32_t mode) {
    if (unsigned(mode) > 12) return true;
    return !((0x1C15u >> mode) & 1);
}

int32_t NqTextInputer::GetCycleTime() {
    return g_cycle_time;
}

void NqTextInputer::ReadCycleTime() {
    char text[16];
    int32_t length = int32_t(sizeof text);
    if (!NqConfigGetStringBuf("ui:entry.cycletime.current", text, &length)) {
        int32_t value;
        if (!NqConfigGetInt("ui:entry.cycletime.current", &value)) return;
        if (uint32_t(value - 251) <= 32516u) g_cycle_time = value;
        return;
    }
    text[sizeof text - 1] = '\0';
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text) return;
    if (uint32_t(value - 251) <= 32516u) g_cycle_time = int32_t(value);
}

// --- editing operations ----------------------------------------------------------------------

int32_t NqTextInputer::getCase() const {
    return fTarget ? fTarget->getInputCase() : kLower_Case;
}

void NqTextInputer::setCase(int32_t c) {
    if (fTarget) fTarget->setInputCase(c);
}

int32_t NqTextInputer::getSelection(int32_t* start) const {
    if (!fTarget) {
        *start = 0;
        return 0;
    }
    return fTarget->getSelection(start);
}

bool NqTextInputer::setSelection(int32_t start, int32_t count, int32_t cursor) {
    return fTarget ? fTarget->inputerSetSelection(start, count, cursor) : false;
}

bool NqTextInputer::deleteChar(int32_t index) {
    return fTarget ? fTarget->inputerDelete(index) : false;
}

bool NqTextInputer::insertChar(int32_t index, const char* utf8, int32_t bytes) {
    char buffer[8];
    int32_t n = convertCase(index, utf8, bytes, buffer);
    return fTarget ? fTarget->inputerInsert(index, buffer, n) : false;
}

bool NqTextInputer::insertCharAt(int32_t index, const char* utf8, int32_t bytes) {
    char buffer[8];
    int32_t n = convertCase(index, utf8, bytes, buffer);
    return fTarget ? fTarget->inputerInsertAt(index, buffer, n) : false;
}

bool NqTextInputer::replaceChar(int32_t index, const char* utf8, int32_t bytes) {
    NQ_ASSERT(bytes == NqCountUTF8Bytes(utf8));
    char buffer[8];
    int32_t n = convertCase(index, utf8, bytes, buffer);
    return fTarget ? fTarget->inputerReplace(index, buffer, n) : false;
}

bool NqTextInputer::insertCodePoint(int32_t index, uint32_t cp) {
    char buffer[4];
    return insertChar(index, buffer, NqUnicharToUTF8(cp, buffer));
}

bool NqTextInputer::insertCodePointAt(int32_t index, uint32_t cp) {
    char buffer[4];
    return insertCharAt(index, buffer, NqUnicharToUTF8(cp, buffer));
}

bool NqTextInputer::replaceCodePoint(int32_t index, uint32_t cp) {
    char buffer[4];
    return replaceChar(index, buffer, NqUnicharToUTF8(cp, buffer));
}

bool NqTextInputer::getCharAt(int32_t index, uint32_t* cp) const {
    if (!fTarget || index < 0 || index >= fTarget->getLength()) return false;
    char buffer[8];
    int32_t n = fTarget->copyText(index, 1, buffer);
    if (n <= 0) return false;
    buffer[n] = 0;
    const char* at = buffer;
    *cp = NqUTF8ToUnichar(&at);
    return true;
}

int32_t NqTextInputer::getLength() const {
    return fTarget ? fTarget->getLength() : 0;
}

void NqTextInputer::clearAll() {
    if (fTarget) fTarget->clearAll();
}

bool NqTextInputer::queryCharCase(int32_t index, uint32_t* allowed, bool* upper) const {
    return fTarget ? fTarget->queryCharCase(index, allowed, upper) : false;
}

bool NqTextInputer::isUpperAt(int32_t index) const {
    uint32_t allowed = 0;
    bool upper = false;
    if (!queryCharCase(index, &allowed, &upper)) return false;
    if (!(allowed & 2)) return true;
    if (!(allowed & 1)) return false;
    return upper;
}

int32_t NqTextInputer::convertCase(int32_t index, const char* utf8, int32_t bytes,
                                   char* buffer) const {
    if (bytes > 4) bytes = 4;
    int32_t n = isUpperAt(index) ? NqUTF8ToUpper(utf8, bytes, buffer)
                                 : NqUTF8ToLower(utf8, bytes, buffer);
    if (n <= 0 || n > 8) {
        memcpy(buffer, utf8, size_t(bytes));
        n = bytes;
    }
    return n;
}

bool NqTextInputer::insertChars(const char* text, int32_t bytes, int32_t* placed,
                                bool perCharCase) {
    int32_t savedCase = getCase();
    int32_t restoreCase = savedCase == kInitialCap_Case && bytes > 0 ? kLower_Case : savedCase;
    int32_t start;
    int32_t count = getSelection(&start);
    const char* at = text;
    const char* end = text + bytes;
    int32_t done = 0;
    bool ok = true;
    auto next = [&](int32_t* length) {
        int32_t n = NqCountUTF8Bytes(at);
        if (n <= 0 || n > end - at) n = 1;
        *length = n;
    };
    auto pickCase = [&]() {
        if (perCharCase) setCase(NqUTF8IsUpper(at) ? kInitialCap_Case : kLower_Case);
    };
    for (int32_t i = 0; i < count && at < end && ok; i++) {
        int32_t n;
        next(&n);
        pickCase();
        replaceChar(start + i, at, n);
        at += n;
        done++;
        if (!setSelection(start, count, start + i + 1)) ok = false;
    }
    while (at < end && ok) {
        int32_t n;
        next(&n);
        pickCase();
        if (!insertCharAt(start + done, at, n)) {
            ok = false;
            break;
        }
        at += n;
        done++;
        if (!setSelection(start, count, start + done)) ok = false;
    }
    for (int32_t i = count - 1; i >= done && ok; i--)
        deleteChar(start + i);
    if (placed) *placed = done;
    if (ok) setSelection(start, count < done ? count : count, start);
    setCase(restoreCase);
    return ok;
}

bool NqTextInputer::insertCodePoints(const uint32_t* cps, int32_t count, bool perCharCase) {
    NQ_ASSERT(count >= 0);
    if (count <= 0) return true;
    char* buffer = new char[size_t(count) * 4];
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
        n += NqUnicharToUTF8(cps[i], buffer + n);
    bool ok = insertChars(buffer, n, nullptr, perCharCase);
    delete[] buffer;
    return ok;
}

void NqTextInputer::insertText(const char* text) {
    NQ_ASSERT(text != nullptr);
    if (!text || !fTarget) return;
    fTarget->replaceSelection(text, int32_t(strlen(text)), false, nullptr);
}

void NqTextInputer::cycleCase() {
    int32_t c = getCase();
    if (c == kInitialCap_Case)
        setCase(kUpper_Case);
    else if (c == kLower_Case)
        setCase(kInitialCap_Case);
    else {
        if (c != kUpper_Case) NqAssertFailed("bad input case", __FILE__, __LINE__);
        setCase(kLower_Case);
    }
}

void NqTextInputer::applySentenceCase(bool atStart) {
    int32_t c = getCase();
    if (atStart && c == kLower_Case) setCase(kInitialCap_Case);
    if (!atStart && c == kInitialCap_Case) setCase(kLower_Case);
}

bool NqTextInputer::isInitialCap() const {
    return getCase() == kInitialCap_Case;
}

void NqTextInputer::toggleInitialCap() {
    if (isInitialCap())
        setCase(kLower_Case);
    else
        applySentenceCase(true);
}

void NqTextInputer::updateTargetSoftKeys() {
    if (fTarget) fTarget->updateSoftKeys();
}

void NqTextInputer::focusNext() {
    if (fTarget) fTarget->focusNext();
}
