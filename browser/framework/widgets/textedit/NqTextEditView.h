// The editable text field (widget type 13): one or more lines of text in a halo frame, a cursor
// and selection moved by the keypad, and in its editing state a text inputer chosen by the
// input mode that turns keys into edits. The text lives in the text engine as UTF-16; users see
// UTF-8 operations. Listeners get a "textedit" event (type 21) for every change.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_key_helper.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/widget/NqWidget.h"

class hsGTextEdit;
class NqTextInputer;
class NqTextEditFormatter;
class NqEntryHistory;
class NqAutofillTextPredictor;
class NqRODom;
struct NqRODomNode;
class NqEvent;
class NqTextEditContent;
class NqUISkin;


// The "textedit" skin record: per focus state {text, background, rings 5 down to 1, opaque}.
struct NqTextEditSkin {
    int32_t fTextSize;
    int32_t fMarginX, fMarginY;
    uint32_t fHilite[4];
    struct State {
        uint32_t fText, fBack;
        uint32_t fRings[5]; // outermost first
        uint32_t fOpaqueHalo;
    } fStates[3];
    int32_t fRingCount;
    // Reads a "textedit" element; false (the record untouched) when a required colour is missing.
    static bool Parse(NqTextEditSkin* out, const NqRODom* dom, const NqRODomNode* element);
    static const NqTextEditSkin& Default();
    // The record of a skin, else the default.
    static const NqTextEditSkin& Of(const NqUISkin* skin);
};

class NqTextEditView : public NqWidget {
  public:
    enum FocusState : uint8_t { kUnfocused = 0, kSelected = 1, kEditing = 2, kFocusState_Count = 3 };
    enum HeightMode : uint8_t { kFixed_Height = 0, kGrow_Height, kNoWrap_Height, kIgnore_Height };
    enum Settings : uint32_t {
        kOverwrite_Setting = 1,
        kPassword_Setting = 2,
        kReadOnly_Setting = 4,
        kInheritMode_Setting = 8,
        kSettingsMask = 0xF,
    };
    enum Options : uint32_t {
        kLanguage_Option = 1,
        kClipboard_Option = 2,
        kOverwrite_Option = 4,
        kModes_Option = 8,
        kAppCmds_Option = 0x10,
        kEvents_Option = 0x20,
        kModeCycle_Option = 0x40,
    };
    enum GlobalSettings : uint32_t {
        kCurrNotListed_Global = 1,
        kLongPressEnd_Global = 2,
        kUpDownEol_Global = 4,
        kDoneLabel_Global = 8,
        kNoAutoEdit_Global = 16,
    };
    enum Change : uint32_t {
        kFocus_Change = 1,
        kFormat_Change = 2,
        kMode_Change = 4,
        kSelection_Change = 8,
        kText_Change = 16,
        kScrolled_Change = 32,
        kCutCopy_Change = 64,
        kPaste_Change = 128,
        kChangeFlagsMask = 0xFF,
    };
    enum KeyLeftMode : uint8_t { kDefocus_KeyLeft = 0, kToParent_KeyLeft = 1, kIgnore_KeyLeft = 2 };
    enum StateBits : uint8_t {
        kEmpty_Bit = 1,
        kKeyConsumed_Bit = 2,
        kCursorShown_Bit = 8,
        kHalo_Bit = 0x10,
        kAlwaysEditing_Bit = 0x40,
    };
    static constexpr uint32_t kAllInputModes = 0x3FFFF;
    static constexpr int32_t kPickerIDCount = 7;
    static constexpr int32_t kNoWrapFrameWidth = 8092;
    static constexpr int32_t kPopupGap = 3;
    // Command codes of command events.
    enum : uint32_t {
        kCut_Cmd = 0x63747478,        // 'cttx'
        kCopy_Cmd = 0x63707478,       // 'cptx'
        kPaste_Cmd = 0x70737478,      // 'pstx'
        kSetMode_Cmd = 0x7465696D,    // 'teim'
        kSetModeOnly_Cmd = 0x7465694D, // 'teiM'
        kCycleMode_Cmd = 0x63796D6F,  // 'cymo'
        kLanguage_Cmd = 0x63686C61,   // 'chla'
        kInsertText_Cmd = 0x69746578, // 'itex'
        kGridPicker_Cmd = 0x69766770, // 'ivgp'
        kSymbolPicked_Cmd = 0x73796D70, // 'symp'
    };

    explicit NqTextEditView(uint32_t flags);
    ~NqTextEditView() override;
    static NqView* Create(uint32_t flags);

    // --- text and selection (characters, that is UTF-16 units; -1 to the end) ---------------
    void setText(const char* utf8, int32_t bytes = -1);
    void getText(int32_t index, int32_t count, NqString* out) const;
    int32_t copyText(int32_t index, int32_t count, char* buffer) const;
    int32_t getChars(int32_t index, int32_t count, uint16_t* buffer) const;
    bool insertText(int32_t index, const char* utf8, int32_t bytes, int32_t* inserted);
    void deleteText(int32_t index, int32_t count);
    bool replaceSelection(const char* utf8, int32_t bytes, bool select, int32_t* inserted);
    void setSelection(int32_t index, int32_t count);
    int32_t getSelection(int32_t* start) const;
    int32_t getLength() const;
    bool isEmpty() const { return getLength() == 0; }
    int32_t getLineCount() const;
    int32_t getLineOf(int32_t index, int32_t which) const;
    void setMaxCharacters(int32_t count) { fMaxChars = count < -1 ? -1 : count; }
    int32_t getMaxCharacters() const { return fMaxChars; }
    bool getWordBounds(int32_t index, int32_t* start, int32_t* end) const;
    void getCursorRect(NqRect* out) const;

    // --- appearance ---------------------------------------------------------------------------
    void setLineCount(int32_t count);
    void setHeightMode(int32_t mode);
    void setColumnCount(int32_t columns, int32_t maxWidth = 32767);
    void setMargins(int32_t x, int32_t y);
    void setTextSize(int32_t size);
    void setFontStyle(uint32_t style);
    void setAlign(int32_t anchor);
    void setHiliteColor(int32_t state, uint32_t color);
    void setColor(int32_t state, uint32_t color);
    void setTextHint(const char* text);
    void setHalo(bool on);
    void getMetrics(int32_t* offset, int32_t* lineHeight) const;
    int32_t getPreferredHeight() const;

    // --- input --------------------------------------------------------------------------------
    void setContentHint(int32_t hint);
    int32_t getContentHint() const { return fContentHint; }
    void setSettings(uint32_t bits);
    uint32_t getSettings() const { return fSettings; }
    bool isPassword() const { return fSettings & kPassword_Setting; }
    bool isReadOnly() const { return fSettings & kReadOnly_Setting; }
    void setOptions(uint32_t bits);
    uint32_t getOptions() const { return fOptions; }
    void setEditMode(int32_t mode);
    void setKeyLeftMode(int32_t mode);
    void setAlwaysEditing(bool on);
    void setFormat(int32_t format, const char* formatString, uint32_t flags);
    int32_t getFormat(NqString* out) const;
    bool validate(bool final);
    bool validateText(const char* utf8, int32_t bytes, bool final);
    bool getFormatMaxLength(int32_t* count) const;
    void setAutofill(const char* fieldName, const char* storeName);
    void setPredictor(NqAutofillTextPredictor* predictor);
    NqEntryHistory* getAutofillStore() const { return fAutofill; }
    static void ClearAutofill(const char* storeName);
    static void ClearAllAutofill();
    void startCopy();
    void focusNext();
    void setFocusState(int32_t wanted);
    int32_t getFocusState() const { return fFocusState; }
    NqTextInputer* getInputer() const { return fInputer; }

    // Input modes and soft keys.
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
    static void ResetHandsetSettings();
    static uint32_t GetDefaultInputModes();
    static uint32_t GetGlobalSettings();
    static bool LongPressClearsAll();
    using ModeFilter = uint32_t (*)(uint32_t bits, int32_t language);
    static void SetModeFilter(ModeFilter filter);
    static void SetEmotePreferences(bool emoji, bool emoticon);
    static void ResetTextInputState(); // the remembered state as at start
    static void LoadTextInputState();
    static void PublishTextInputState();
    static int32_t GetModeGroup();
    static int32_t GetChineseMode();
    static int32_t GetRememberedCase();
    static uint32_t ModeMask(int32_t mode);
    static int32_t DefaultModeFor(uint32_t bits);
    uint32_t getInputModes() const { return fInputModes; }
    void setInputModes(uint32_t bits);
    uint32_t getAllowedModes() const;
    int32_t getEffectiveMode(int32_t wanted) const;
    int32_t getStartingMode() const;
    int32_t getInputMode() const { return fInputMode; }
    bool setInputMode(int32_t mode, bool remember);
    bool setInputModeIfAllowed(int32_t mode, bool remember);
    bool requestInputMode(int32_t mode, bool remember);
    int32_t getInputCase() const { return fInputCase; }
    bool setInputCase(int32_t c);
    void getModeLabel(int32_t mode, NqString* out) const;
    void setSoftKeys(NqSoftKeys* keys, const char* typeName);
    NqSoftKeys* getSoftKeys(const char* typeName) const;
    void updateSoftKeys();
    int32_t switchMode(bool longPress);
    bool doPickerAction(int32_t id, uint16_t key);
    void setLayerMode(int32_t mode);
    int32_t getNextCycleMode() const;

    // --- operations for the inputers ----------------------------------------------------------
    bool inputerSetSelection(int32_t start, int32_t count, int32_t cursor);
    bool inputerDelete(int32_t index);
    bool inputerInsert(int32_t index, const char* utf8, int32_t bytes);
    bool inputerInsertAt(int32_t index, const char* utf8, int32_t bytes);
    bool inputerReplace(int32_t index, const char* utf8, int32_t bytes);
    bool queryCharCase(int32_t index, uint32_t* allowed, bool* upper) const;
    void clearAll();
    void deleteBackWord();
    void backspace();

    // --- events -------------------------------------------------------------------------------
    static NqEvent* AsChangeEvent(NqEvent* event);
    static uint32_t GetChangeFlags(const NqEvent* event);
    static NqTextEditView* GetChangeView(const NqEvent* event);
    static bool ParseContentHint(const NqRODom* dom, const NqRODomNode* node, const char* name,
                                 int32_t* hint);

    // --- view operations ----------------------------------------------------------------------
    bool HandleEvent(NqEvent* event) override;
    bool onKey(NqEvent* keyEvent) override;
    bool setSize(int32_t width, int32_t height) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    void focusChanged(bool gained, NqView* other, int32_t reason) override;
    void sizeChanged() override;

    // The content view's side (drawing and layout of the text).
    void drawContent(NqCanvas* canvas);
    void layoutContent();
    int32_t haloWidth() const;
    const NqPaint& paint() const { return fPaint; }
    hsGTextEdit* engine() const { return fEngine; }
    void scrollToCursor();
    uint8_t getStateBits() const { return fStateBits; }
    // The prediction popup's list of matches (nil without one) and its chosen row (-1 none).
    int32_t predictionCount() const;
    int32_t predictionChoice() const { return fPopupChoice; }
    bool predictionShown() const { return fPopup != nullptr; }
    void openPredictions();
    void closePredictions();
    void refreshPredictions();

  private:
    friend class NqTextEditContent;
    void notifyChange(uint32_t flags, int32_t oldState = -1);
    void attachInputer(int32_t mode);
    void detachInputer(int32_t flag);
    bool runKeyAction(uint16_t key, uint16_t action);
    static bool KeyActionProc(uint16_t key, uint16_t action, int32_t kind, uint32_t context);
    bool handleCommand(NqEvent* event);
    bool cursorStep(bool forward);
    void moveCursorTo(int32_t index);
    bool handleKeyInEditing(NqEvent* event);
    bool predictionKey(uint16_t key);
    void setPredictionChoice(int32_t row);
    void storeAutofill();
    void startBlink();
    void stopBlink();
    static void BlinkStep(NqEventSink* sink, NqEvent* event);
    void applyStateColors();
    // The engine's default style from the paint, and its text rectangle from the content view.
    void syncEngineStyle();
    void updateEngineGeometry();
    int32_t textLengthLimit(int32_t units) const;
    bool insertUnits(int32_t index, const uint16_t* units, int32_t count, int32_t* inserted);
    bool modeAllowed(int32_t mode) const;
    void buildEditingSoftKeys(NqSoftKeys* set);
    void closeModalRecord();
    bool clipboardCommand(uint32_t command, uint16_t arg);

    struct SoftKeyRecord {
        NqString fType;
        NqSoftKeys* fKeys;
    };
    struct ModalRecord {
        uint32_t fCommand;
        int32_t fCapacity;
        int32_t fAnchor;
        bool fExtending;
    };

    hsGTextEdit* fEngine;
    NqTextEditContent* fContent;
    NqTextInputer* fInputer = nullptr;
    NqTextEditFormatter* fFormatter = nullptr;
    NqString fFormatString;
    uint32_t fFormatFlags = 0;
    NqEntryHistory* fAutofill = nullptr;
    NqAutofillTextPredictor* fPredictor = nullptr;
    NqView* fPopup = nullptr;
    int32_t fPopupChoice = -1;
    NqString fSavedText;
    int32_t fSavedCursor = 0;
    NqString* fPredictions = nullptr;
    int32_t fPredictionCount = 0;
    SoftKeyRecord* fSoftKeyRecords = nullptr;
    int32_t fSoftKeyRecordCount = 0;
    char* fHint = nullptr;
    NqTextEditSkin fSkin;
    NqPaint fPaint;
    int32_t fScrollX = 0, fScrollY = 0;
    int32_t fFirstLine = 0;
    int32_t fMaxChars = -1;
    int32_t fLastToldCursor = -1;
    int32_t fLastCursorLine = -1;
    uint32_t fBlinkOn = 300, fBlinkOff = 300;
    uint32_t fBlinkTimer = 0;
    uint16_t fBlinkSeq = 0;
    uint32_t fLastKeyAction = 0;
    bool fKeyActed = false; // no key action yet: the field counts as settled
    ModalRecord* fModal = nullptr;
    uint32_t fInputModes;
    int32_t fInputMode = 0;
    int32_t fInputCase = 1;
    int32_t fModeLanguage = -1;
    uint32_t fOptions;
    int32_t fLineCount = 1;
    uint8_t fHeightMode = 0;
    uint8_t fContentHint = 0;
    uint8_t fFocusState = 0;
    uint8_t fAnchor = 0;
    uint8_t fFontStyle = 0;
    uint8_t fEditMode = 0;
    uint8_t fFormat = 0;
    uint8_t fSettings;
    uint8_t fKeyLeftMode;
    uint8_t fCursorShape = 0;
    uint8_t fStateBits = kEmpty_Bit | kCursorShown_Bit | kHalo_Bit;
    NqKeyHandlerHelper fKeys;
};
