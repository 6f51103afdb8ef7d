// The predictive text inputer (kind 3): the digit keys become T9 key symbols, the T9 core's
// current candidate shows as the composed (selected) stretch of the field's text, down cycles
// the candidates, '0' inserts a space, a long press inserts the digit, '*' opens the symbol
// grid, clear removes a character, the composed word or (by the handset option) everything.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_key_helper.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

class NqRODom;
struct NqRODomNode;

class NqTextInputer_T9 : public NqTextInputer {
  public:
    static constexpr int32_t kKind = 3;
    static constexpr uint32_t kInsertTextCommand = 0x69746578; // 'itex'
    static constexpr uint32_t kGridPickerCommand = 0x69766770; // 'ivgp'
    static constexpr uint16_t kInsertTextArgument = 12345;
    static constexpr const char* kInsertTextParam = "NqT9Inputer-insert-text-reply-id";
    static constexpr const char* kGridPickerParam = "invoke-gridpicker-text";
    enum : uint16_t { kClearKey = 224, kDownKey = 211 };

    // T9 is taken for the language by the factory before construction, and released here.
    NqTextInputer_T9(NqTextEditView* field, int32_t language);
    ~NqTextInputer_T9() override;

    bool HandleEvent(NqEvent* event) override;
    // Detaching accepts the composed word; a cursor step into a word composes it again.
    void willDetach(NqTextEditView* view, int32_t flag) override;
    void adjustCursorStep(int32_t start, int32_t count, int32_t* target, int32_t* newCount,
                          bool forward) override;

    static void ReadHandsetOptions(NqRODom* dom, const NqRODomNode* element);
    // Key index 0..17 of the keypad's special key codes; non-zero actions replace the table's.
    static void SetKeyAction(uint32_t keyIndex, uint16_t firstAction, uint16_t action);
    static const NqKeyRange* KeyRanges();

    int32_t composedStart() const { return fComposedStart; }
    int32_t composedLength() const { return fComposedLength; }
    uint32_t lastSymbol() const { return fLastT9Symbol; }

  private:
    static bool RunKeyAction(uint16_t key, uint16_t action, int32_t kind, uint32_t context);
    bool run(uint16_t key, uint16_t action);
    void flush();
    void insertAtEnd(const uint16_t* text, int32_t count);
    // Replaces the selection with UTF-16 text (cut to the field's maximum); the units placed.
    int32_t replaceUnits(const uint16_t* text, int32_t count, bool select);
    void ReplaceComposed(const uint16_t* text, int32_t length);
    bool ClearComposedWord();
    void postCommand(uint32_t command, uint16_t argument, const char* param, const char* text);

    NqKeyHandlerHelper fKeyHelper;
    int32_t fComposedStart = 0;
    int32_t fComposedLength = 0;
    uint32_t fLastT9Symbol;
    NqTextEditView* fListening = nullptr; // the field whose changes end composing
};

// The inputer factory (kind 3 only; the Chinese languages 57 to 59 as 4), registered with the
// inputer base at the services' first level. Throws ("S32", 5000) when T9 refuses the language.
NqTextInputer* DevCreateT9Inputer(NqTextEditView* field, int32_t kind, int32_t previousKind,
                                  int32_t language);
