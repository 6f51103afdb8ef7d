// The text edit view's formatters, one per view by its format kind: none, word capitalisation,
// sentence capitalisation, or a format mask in the WML `format` language (letters A a N n X x M
// m, counts, `*` and backslash literals). A formatter is an event sink listening to its view;
// the view asks it before its own handling of input, caret moves and deletion (an answer of
// false lets the view do its default) and whether a text is valid. Positions and indexes are
// characters of the view's text.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqTextEditView;

class NqTextEditFormatter : public NqEventSink {
  public:
    enum Kind : int32_t {
        kNone_Format = 0,
        kWordCaps_Format = 1,
        kSentenceCaps_Format = 2,
        kMask_Format = 3,
        kFormatCount = 4
    };
    // Input-mode bits of ModesAt (the view's mode list).
    enum : uint32_t {
        kUpper_ModeBit = 1,
        kLower_ModeBit = 2,
        kDigit_ModeBit = 4,
        kWord_ModeBit = 8,
        kSymbol_ModeBit = 16,
        kScript_ModeBits = 0x1F80, // the handset's kana and Chinese modes
    };

    explicit NqTextEditFormatter(int32_t kind) : fFormatEnum(kind) {}
    // The formatter of a kind (nil for 0 or an unknown kind); a mask kind reads format, with
    // counts limited by the view's positive character limit (0 or less: none).
    static NqTextEditFormatter* Create(int32_t kind, const char* format, int32_t limit);

    virtual bool Validate(const char* text, int32_t bytes, bool partial);
    virtual bool HasFixedChars();
    virtual bool HasNumeric();
    virtual void Attach(NqTextEditView* view);
    virtual void Detach(NqTextEditView* view);
    virtual bool ModesAt(NqTextEditView* view, int32_t position, uint32_t* modes, bool* upper,
                         bool* editable);
    virtual bool DeleteAt(NqTextEditView* view, int32_t index);
    virtual bool InsertAt(NqTextEditView* view, int32_t index, const char* utf8, int32_t bytes,
                          bool* accepted);
    virtual bool ReplaceAt(NqTextEditView* view, int32_t index, const char* utf8, int32_t bytes,
                           bool* accepted);
    virtual bool MoveTo(NqTextEditView* view, int32_t index, int32_t selection, bool* handled);
    virtual bool Backspace(NqTextEditView* view);
    virtual bool MaxChars(int32_t* count);
    int32_t Kind() const { return fFormatEnum; }

  protected:
    int32_t fFormatEnum;
};

// Word (kind 1) and sentence (kind 2) capitalisation: on a selection change of their view the
// case becomes "capitalise the next letter" where a word or a sentence begins, else lower case.
class NqTextEditCapsFormatter : public NqTextEditFormatter {
  public:
    explicit NqTextEditCapsFormatter(int32_t kind) : NqTextEditFormatter(kind) {}
    bool HandleEvent(NqEvent* event) override;
    // Whether the case is "capitalise next" for a text and a caret (characters).
    static bool StartsWord(const char* text, int32_t bytes, int32_t caret);
    static bool StartsSentence(const char* text, int32_t bytes, int32_t caret);
};

class NqTextEditMaskFormatter : public NqTextEditFormatter {
  public:
    enum : uint8_t {
        kStarRepeat_FormatterFlag = 1,
        kFixed_FormatterFlag = 2,
        kNumeric_FormatterFlag = 4,
        kOption1_FormatterFlag = 8,
        kOption0_FormatterFlag = 16,
    };
    static constexpr char kLiteral = '\\';
    static constexpr int32_t kMaxCount = 999;

    // limit: counts above it (and above 999) are not read (0 or less: no limit).
    explicit NqTextEditMaskFormatter(const char* format, int32_t limit = 0);
    ~NqTextEditMaskFormatter() override;
    // False when the mask could not be read: it became "*M".
    bool Parsed() const { return fParsed; }
    void SetOptions(uint32_t options);

    bool Validate(const char* text, int32_t bytes, bool partial) override;
    bool HasFixedChars() override { return fFlags & kFixed_FormatterFlag; }
    bool HasNumeric() override { return fFlags & kNumeric_FormatterFlag; }
    void Attach(NqTextEditView* view) override;
    void Detach(NqTextEditView* view) override;
    bool ModesAt(NqTextEditView* view, int32_t position, uint32_t* modes, bool* upper,
                 bool* editable) override;
    bool DeleteAt(NqTextEditView* view, int32_t index) override;
    bool InsertAt(NqTextEditView* view, int32_t index, const char* utf8, int32_t bytes,
                  bool* accepted) override;
    bool ReplaceAt(NqTextEditView* view, int32_t index, const char* utf8, int32_t bytes,
                   bool* accepted) override;
    bool MoveTo(NqTextEditView* view, int32_t index, int32_t selection, bool* handled) override;
    bool Backspace(NqTextEditView* view) override;
    bool MaxChars(int32_t* count) override;

    // The expanded mask (one byte a position: a letter, or '\\' for a literal) and the literals.
    const NqString& FormatString() const { return fFormatString; }
    uint8_t Flags() const { return fFlags; }
    int32_t PositionCount() const { return fPositions; }
    int32_t EmptyRule() const { return fEmptyRule; }
    // The mask letter at a position (0 beyond the mask without a star, '\\' a literal).
    char LetterAt(int32_t position) const;
    // The literal of a literal position into out (at most 4 bytes); its length, 0 for none.
    int32_t LiteralAt(int32_t position, char* out) const;
    // Whether a character (UTF-8) fits the position; converted (when given) receives the
    // character in the letter's case (at most 4 bytes) and its length; with test only, the
    // character must already have that case.
    bool Accepts(int32_t position, const char* utf8, int32_t bytes, char* converted,
                 int32_t* convertedBytes, bool testOnly) const;

  private:
    bool Parse(const char* format, int32_t limit);
    bool InStarTail(int32_t index) const;
    bool IsLiteral(int32_t position) const { return LetterAt(position) == kLiteral; }
    void ApplyModes(NqTextEditView* view, int32_t position, bool setCase);
    bool Insert(NqTextEditView* view, int32_t index, const char* utf8, int32_t bytes, bool replace,
                bool* accepted);

    NqString fFormatString;
    NqString fLiterals; // the literal characters, in order of their positions
    uint8_t fFlags = 0;
    bool fParsed = false;
    int32_t fPositions = 0;
    int32_t fEmptyRule = 0;
    int32_t fLastPosition = 0;
    uint32_t fSavedModes = 0;
    int32_t fSavedCase = -1;
    bool fApplying = false;
};
