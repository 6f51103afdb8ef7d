// What the device layer's text inputers use of the toolkit's text fields and inputer base (the
// grid picker is the widgets' own). Until the toolkit's text-edit views land,
// text_input_standin.cpp holds the least of them behind their names: a field of UTF-16 text with a
// selection, a maximum length, an input hint and an input-mode switch; the inputer base with its
// factory list and its T9 reference count.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"

class NqRODom;
struct NqRODomNode;

class NqTextEditView : public NqEventSink {
  public:
    static constexpr int32_t kCapacity = 1024;
    enum : uint32_t { kChangeFlush = 0x40 }; // a change that ends composing

    NqTextEditView();
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);

    int32_t getMaxLength() const { return fMaxLength; } // negative for none
    void setMaxLength(int32_t n) { fMaxLength = n; }
    int32_t getTextLength() const { return fLength; }
    const uint16_t* getText() const { return fText; }
    uint8_t getInputHint() const { return fInputHint; }
    void setInputHint(uint8_t hint) { fInputHint = hint; }
    // The word around a position (letters and digits): false when there is none.
    bool getWordAt(int32_t position, int32_t* start, int32_t* end) const;
    // Switches the field's input mode; 3 when the inputer must refresh its count.
    int32_t switchInputMode(int32_t argument);
    int32_t fModeSwitchAnswer = 0;
    int32_t fModeSwitches[2] = {0, 0}; // calls by argument

    int32_t selectionStart() const { return fSelStart; }
    int32_t selectionLength() const { return fSelLength; }
    int32_t cursor() const { return fCursor; }
    void setSelection(int32_t start, int32_t length, int32_t cursor);
    // Replaces the selection with the text (cut to the maximum length); the characters inserted.
    int32_t replaceSelection(const uint16_t* text, int32_t count);
    void setText(const char* text); // ASCII, selection collapsed at its end

    static int32_t copyText(const NqTextEditView* field, int32_t start, int32_t count,
                            uint16_t* buffer);
    static NqEvent* AsChangeEvent(NqEvent* event); // text-change events (type 21)
    static uint32_t GetChangeFlags(const NqEvent* event);

  private:
    uint16_t fText[kCapacity];
    int32_t fLength = 0;
    int32_t fMaxLength = -1;
    int32_t fSelStart = 0, fSelLength = 0, fCursor = 0;
    uint8_t fInputHint = 0;
};

class NqTextInputer;
using NqTextInputerFactory = NqTextInputer* (*)(NqTextEditView* field, int32_t kind, uint32_t flags,
                                                int32_t language);

class NqTextInputer : public NqEventSink {
  public:
    NqTextInputer(NqTextEditView* field, int32_t kind, int32_t language);
    ~NqTextInputer() override;

    virtual void Commit();
    virtual bool EditWordAt(int32_t position, int32_t b, int32_t* start, int32_t* length,
                            bool atEnd);

    NqTextEditView* getField() const { return fField; }
    int32_t getKind() const { return fKind; }
    int32_t getLanguage() const { return fLanguage; }
    int32_t getInputMode() const { return fInputMode; }
    void setInputMode(int32_t mode) { fInputMode = mode; }
    int32_t getCount() const { return fCount; }

    // Helpers on the owning field.
    void getSelection(int32_t* start, int32_t* length) const;
    void setSelection(int32_t start, int32_t length, int32_t cursor);
    int32_t insertText(const uint16_t* text, int32_t count); // at the selection
    void refreshCount();
    void baseClear(); // the whole text goes
    void baseCommit();

    // The T9 core's users: the first, or one of another language, sets the language up (after
    // shutting the old one down) and throws ("S32", 5000) unless that answers 1; the last
    // release shuts T9 down.
    static void AcquireT9(int32_t language);
    static void ReleaseT9();
    static int32_t T9References();

    static void RegisterFactory(NqTextInputerFactory factory);
    static void UnregisterFactory(NqTextInputerFactory factory);
    static NqTextInputer* Create(NqTextEditView* field, int32_t kind, uint32_t flags,
                                 int32_t language);

  private:
    NqTextEditView* fField;
    int32_t fKind;
    int32_t fLanguage;
    int32_t fInputMode = 0;
    int32_t fCount = 0;
};
