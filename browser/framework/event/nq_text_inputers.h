// The built-in inputers: multi-tap for the alpha and digit modes over the device's key maps,
// the symbol inputer that opens the symbol grid once and returns to the mode it came from, and
// the Chinese inputer of the pinyin and stroke modes with its candidate panel.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_key_helper.h"
#include "browser/framework/event/nq_text_inputer.h"

struct DevKeyMapEntry;

class NqTextInputer_AlphaNum : public NqTextInputer {
  public:
    static constexpr uint16_t kInsertTextArgument = 12345;
    static constexpr const char* kInsertTextParam = "NqAlphaNumTI-insert-text-reply-id";
    static constexpr const char* kGridPickerParam = "invoke-gridpicker-text";
    static constexpr const char* kCycleTimeKey = "ui:entry.cycletime.current";

    NqTextInputer_AlphaNum(NqTextEditView* view, int32_t mode, int32_t language);
    ~NqTextInputer_AlphaNum() override;
    bool HandleEvent(NqEvent* event) override;

    bool isCycling() const { return fWaitingOnKeyTimer; }
    int32_t pendingIndex() const { return fPendingIndex; }

  private:
    static bool OnKeyActionProc(uint16_t key, uint16_t action, int32_t kind, uint32_t context);
    bool OnKeyAction(uint16_t key, uint16_t action);
    bool DoKeyAction(uint16_t key, bool longPress);
    void Tap(const DevKeyMapEntry* entry, int32_t start, int32_t count, bool longPress,
             const char* sequence);
    const DevKeyMapEntry* find(uint16_t key) const;
    void clearPending();
    void collapseToEnd();
    void learnText();

    const DevKeyMapEntry* fKeyMap;
    const DevKeyMapEntry* fPendingEntry = nullptr;
    int32_t fPendingIndex = -1;
    uint32_t fTimerSequence = 0;
    uint8_t fCyclePosition = 0;
    bool fWaitingOnKeyTimer = false;
    uint8_t fPendingPress = 0;
    NqKeyHandlerHelper fKeys;
};

class NqTextInputer_Symbol : public NqTextInputer {
  public:
    static constexpr const char* kReplyParam = "nq-insert-text";
    NqTextInputer_Symbol(NqTextEditView* view, int32_t returnMode, int32_t language);
    bool HandleEvent(NqEvent* event) override;
    bool isPersistentMode() override;

  private:
    int32_t fReturnMode;
};

// Emoticons (mode 5) and emoji (mode 6): offers the cells of the current application's picker
// (browser/framework/emoticon) in the grid picker, inserts the first alternative of the chosen
// cell's text and asks the view for the mode it came from; with no cells it answers at once.
class NqTextInputer_Emoticon : public NqTextInputer {
  public:
    NqTextInputer_Emoticon(NqTextEditView* view, int32_t mode, int32_t returnMode,
                           int32_t language);
    bool HandleEvent(NqEvent* event) override;
    bool isPersistentMode() override;

  private:
    int32_t fReturnMode;
};

class NqChineseEditView;

// Pinyin (mode 10) and strokes (mode 12) over the T9 layer's Chinese calls: keys enter
// spellings or strokes, the panel shows them with nine numbered candidates, a long press of a
// digit takes its candidate, and a character before the cursor gives associated candidates.
class NqTextInputer_T9Chinese : public NqTextInputer {
  public:
    static constexpr uint32_t kInsertTextCommand = 0x69746578; // 'itex'
    static constexpr uint32_t kGridPickerCommand = 0x69766770; // 'ivgp'
    static constexpr uint16_t kInsertTextArgument = 12345;
    static constexpr const char* kInsertTextParam = "NqT9Inputer-insert-text-reply-id";
    static constexpr const char* kGridPickerParam = "invoke-gridpicker-text";

    // The engine is taken for the language by the factory, and released by the destructor.
    NqTextInputer_T9Chinese(NqTextEditView* view, int32_t language, int32_t mode);
    ~NqTextInputer_T9Chinese() override;
    bool HandleEvent(NqEvent* event) override;
    bool hasPendingInput() override;
    bool allowsPredictions() override;
    void willDetach(NqTextEditView* view, int32_t flag) override;
    void selectionChanged(int32_t index, int32_t count) override;

    // Modes 10 and 12 for a Chinese language, else the locale's Chinese kind; nil without one.
    static NqTextInputer* Factory(NqTextEditView* view, int32_t mode, int32_t previousMode,
                                  int32_t language);
    // Chinese: the bits without bopomofo; otherwise without pinyin, bopomofo and strokes.
    static uint32_t ModeFilter(uint32_t bits, int32_t language);
    static bool IsChineseLanguage(int32_t language) { return language >= 57 && language <= 59; }

    NqChineseEditView* getPanel() const { return fChineseEditor; }

  private:
    static bool RunKeyAction(uint16_t key, uint16_t action, int32_t kind, uint32_t context);
    bool run(uint16_t key, uint16_t action);
    bool strokes() const { return fMode == kStrokes_Mode; }
    void send(uint32_t symbol);
    void ownInsert(const char* utf8, bool own);
    void setContextBefore(int32_t index);
    void refresh();
    void refreshSpelling();
    void refreshStrokes();

    NqChineseEditView* fChineseEditor;
    NqKeyHandlerHelper fKeys;
    uint8_t fOwnInsert = 0;
    NqTextEditView* fListening = nullptr;
};
