// What the text edit view uses of the toolkit's text engine, its format masks and its autofill
// store. Until they land, text_edit_standin.cpp holds the least of each: an engine that keeps
// UTF-16 text with byte offsets (twice the character index) and breaks lines only at line
// feeds; formatters that take no step and accept every text; an autofill store kept in memory.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class hsGTextEdit {
  public:
    enum Command : int32_t { kLineUp = 3, kLineDown = 4, kDeleteBack = 5 };
    enum Flags : uint32_t { kScript_Flag = 2 };
    hsGTextEdit();
    ~hsGTextEdit();
    hsGTextEdit(const hsGTextEdit&) = delete;
    hsGTextEdit& operator=(const hsGTextEdit&) = delete;

    int32_t length() const { return fCount * 2; } // bytes
    const uint16_t* units() const { return fUnits; }
    void clamp(int32_t* offset, int32_t* length) const;
    int32_t copyUTF16(int32_t offset, int32_t length, uint16_t* out) const; // units copied
    int32_t copyUTF8(int32_t offset, int32_t length, char* out) const;      // bytes (nil counts)
    int32_t deleteBytes(int32_t offset, int32_t length);                    // bytes removed
    bool insertUTF16(int32_t offset, const uint16_t* units, int32_t count);
    void getSelection(int32_t* offset, int32_t* length) const;
    void setSelection(int32_t offset, int32_t length);
    int32_t lineCount() const;
    int32_t lineOf(int32_t offset) const;
    int32_t lineOffset(int32_t line, int32_t which) const; // which 1 start, 2 end
    void cursorToLine(int32_t line);
    bool wordBounds(int32_t offset, int32_t* start, int32_t* end) const;
    bool command(int32_t command);
    void setFlag(uint32_t bit, bool on) { fFlags = on ? fFlags | bit : fFlags & ~bit; }
    uint32_t flags() const { return fFlags; }

  private:
    uint16_t* fUnits = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    int32_t fSelOffset = 0, fSelLength = 0;
    int32_t fGoalColumn = -1;
    uint32_t fFlags = 0;
};

// A format mask of the view; every hook answers whether it took the step.
class NqTextEditFormatter : public NqEventSink {
  public:
    NqTextEditFormatter(int32_t format, const char* formatString, uint32_t flags);
    virtual void attached(class NqTextEditView* view);
    virtual void detached(class NqTextEditView* view);
    virtual bool validate(const char* utf8, int32_t bytes, bool final);
    virtual bool insert(int32_t index, const char* utf8, int32_t bytes, bool* result);
    virtual bool overwrite(int32_t index, const char* utf8, int32_t bytes, bool* result);
    virtual bool remove(int32_t index, bool* result);
    virtual bool backspace(bool* result);
    virtual bool cursorStep(int32_t start, int32_t count, int32_t cursor, bool* result);
    virtual bool caseQuery(int32_t index, uint32_t* allowed, bool* upper);
    virtual bool maxLength(int32_t* count) const;
    int32_t format() const { return fFormat; }

  private:
    int32_t fFormat;
    NqString fString;
    uint32_t fFlags;
};

// Remembered texts of a field, kept under "browser:autofill" (in memory here).
class NqAutofillStore : public NqRefCnt {
  public:
    NqAutofillStore(const char* fieldName, const char* groupName, int32_t maxEntries);
    void add(const char* text);
    int32_t count() const;
    const char* at(int32_t index) const; // newest first
    const char* fieldName() const { return fField.text(); }
    static void Forget(const char* groupName);
    static void ForgetAll();

  private:
    NqString fField, fGroup;
    int32_t fMax;
};

class NqAutofillPredictor : public NqRefCnt {
  public:
    explicit NqAutofillPredictor(NqAutofillStore* store);
    ~NqAutofillPredictor() override;
    // The matches for a text (remembered texts that begin with it, longer than it), at most max.
    virtual int32_t matches(const char* text, NqString* out, int32_t max);
    // The text that stays when the field is cleared.
    virtual void completion(const char* text, NqString* out);

  private:
    NqAutofillStore* fStore;
};
