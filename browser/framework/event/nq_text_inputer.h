// Text inputers: the event sink that a text edit view in its editing state hands its key,
// character and command events to first, and that turns them into edits of the view's text.
// The base class holds the view, the input mode and the language, the editing operations every
// inputer edits through (so that a format mask of the view sees each step), the factory list
// that chooses an inputer class by mode, the remembered global mode and input language, and
// the reference count of the T9 engine.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"

class NqTextEditView;
class NqSoftKeys;
class NqTextInputer;

// A factory answers a new inputer (one reference) for a mode it serves, else nil.
using NqTextInputerFactory = NqTextInputer* (*)(NqTextEditView* view, int32_t mode,
                                                int32_t previousMode, int32_t language);

class NqTextInputer : public NqEventSink {
  public:
    enum Mode : int32_t {
        kNone_Mode = 0,
        kAlpha_Mode = 1,
        kDigit_Mode = 2,
        kWord_Mode = 3,
        kSymbol_Mode = 4,
        kEmoticon_Mode = 5,
        kEmoji_Mode = 6,
        kPinyin_Mode = 10,
        kBopomofo_Mode = 11,
        kStrokes_Mode = 12,
        kModeCount = 18,
    };
    enum Case : int32_t { kUpper_Case = 0, kInitialCap_Case = 1, kLower_Case = 2 };
    // The word-learning key and the fixed language of the built-in word inputer.
    enum : uint16_t { kSpaceKey = 32 };
    static constexpr int32_t kBuiltInT9Language = 4;

    NqTextInputer(NqTextEditView* view, int32_t mode, int32_t language);
    ~NqTextInputer() override;

    // --- virtual operations after the sink's -------------------------------------------------
    virtual NqSoftKeys* getSoftKeys(const char* typeName); // nil: no soft keys of its own
    virtual int32_t filterOptions(NqSoftKeys* keys, int32_t options); // -1: all stay
    virtual const int32_t* getLanguages(int32_t key, int32_t* count); // nil: no list
    virtual bool isPersistentMode();
    virtual bool hasPendingInput();
    virtual bool allowsPredictions();
    virtual void willDetach(NqTextEditView* view, int32_t flag);
    virtual void adjustCursorStep(int32_t start, int32_t count, int32_t* target, int32_t* newCount,
                                  bool forward);
    virtual void selectionChanged(int32_t index, int32_t count);

    NqTextEditView* getTarget() const { return fTarget; }
    int32_t getMode() const { return fMode; }
    int32_t getInputerLanguage() const { return fLanguage; }
    // Told before the view releases the inputer; the target is gone afterwards.
    void Detach(int32_t flag);

    // --- class-wide ---------------------------------------------------------------------------
    static NqTextInputer* Create(NqTextEditView* view, int32_t mode, int32_t previousMode);
    static void RegisterFactory(NqTextInputerFactory factory);
    static void UnregisterFactory(NqTextInputerFactory factory);
    // The first holder of a language starts the engine (after shutting another language down);
    // a start that fails throws ("S32", 5000). The last release shuts it down.
    static void AcquireT9(int32_t language);
    static void ReleaseT9();
    static int32_t T9References();
    static int32_t GetLanguage();
    static void SetLanguage(int32_t language);
    static int32_t GetGlobalMode();
    static void SetGlobalMode(int32_t mode);
    static bool ModeHasCase(int32_t mode);
    // The multi-tap cycle time in milliseconds, read again from the configuration.
    static int32_t GetCycleTime();
    static void ReadCycleTime();
    static void Start(); // the file's static start and stop
    static void Stop();

    // --- editing operations on the target -----------------------------------------------------
    int32_t getCase() const;
    void setCase(int32_t c);
    int32_t getSelection(int32_t* start) const; // the count; the start to the out value
    bool setSelection(int32_t start, int32_t count, int32_t cursor);
    bool deleteChar(int32_t index);
    bool insertChar(int32_t index, const char* utf8, int32_t bytes);
    bool insertCharAt(int32_t index, const char* utf8, int32_t bytes);
    bool replaceChar(int32_t index, const char* utf8, int32_t bytes);
    bool insertCodePoint(int32_t index, uint32_t cp);
    bool insertCodePointAt(int32_t index, uint32_t cp);
    bool replaceCodePoint(int32_t index, uint32_t cp);
    bool getCharAt(int32_t index, uint32_t* cp) const;
    int32_t getLength() const;
    void clearAll();
    bool queryCharCase(int32_t index, uint32_t* allowed, bool* upper) const;
    bool isUpperAt(int32_t index) const;
    // The character raised or lowered for the index into the buffer (8 bytes); its length.
    int32_t convertCase(int32_t index, const char* utf8, int32_t bytes, char* buffer) const;
    bool insertChars(const char* text, int32_t bytes, int32_t* placed, bool perCharCase);
    bool insertCodePoints(const uint32_t* cps, int32_t count, bool perCharCase);
    void insertText(const char* text);
    void cycleCase();
    void applySentenceCase(bool atStart);
    bool isInitialCap() const;
    void toggleInitialCap();
    void updateTargetSoftKeys();
    void focusNext();

  protected:
    NqTextEditView* fTarget;
    uint8_t fMode;
    uint8_t fLanguage;
};
