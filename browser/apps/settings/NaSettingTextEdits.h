// Text edits: one or more fields, each a setting shown and typed as text, an integer or a time
// in seconds stored in milliseconds, with an optional range and a required flag. Save checks
// every field (the first failure is shown as a notice and keeps the screen), writes the
// changed ones and closes the screen.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingElement.h"

class NqTextEditView;

class NaSettingTextEdits : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25013;
    static constexpr uint32_t kSaveCommand = 17022;
    static constexpr uint32_t kSecondsFormat = 25400; // "%s sec"
    static constexpr uint32_t kErrorTitle = 25402;
    static constexpr uint32_t kRangeMessage = 25403; // "Value must be between %d and %d"
    static constexpr uint32_t kRequiredMessage = 25404; // "A value for %s is required."
    static constexpr int32_t kMaxFields = 8;
    enum Type : int32_t { kText = 0, kS32 = 1, kS32MilliSec = 2 };

    struct Field {
        NqString key;
        NqString label;
        NqString value;
        int32_t maxCharacters = 0;
        NqString heightMode, editMode, cursor, inputModes, contentHint;
        int32_t minimum = 0;
        int32_t maximum = -1;
        NqTextEditView* edit = nullptr; // inside the view layer
        int32_t fType = kText;
        bool password = false;
        bool required = false;
        bool modified = false;
        int32_t lineCount = 0;
        bool hasRange() const { return !(minimum == 0 && maximum == -1); }
    };

    ~NaSettingTextEdits() override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void createView() override;
    void fitView() override;
    bool handleCommand(NqEvent* event) override;
    bool isModified() override;
    bool getValueText(NqString* out) override;
    void setState(int32_t state) override;

    int32_t fieldCount() const { return fCount; }
    Field* field(int32_t i) { return i >= 0 && i < fCount ? fFields[i] : nullptr; }
    // The field's stored value as shown; false when it cannot be read.
    bool readValue(Field* f, NqString* out);
    // Checks the text for the field; false with the message to show.
    bool validate(const Field* f, const char* text, NqString* message);
    // Checks every field's edit text (the first failure shown as a notice); then writes the
    // changed ones. False when a field is invalid (nothing written).
    bool save();

  private:
    bool write(Field* f);
    void configure(Field* f);
    Field* fFields[kMaxFields] = {};
    int32_t fCount = 0;
    NqString fSummary;
};

// A decimal 32-bit integer: an optional sign and digits only; false for anything else or a
// value outside the 32-bit range.
bool NaParseS32(const char* text, int32_t* out);
