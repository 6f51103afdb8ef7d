// The four kinds of dialog entry: text, text input, image and progress.
#pragma once

#include "browser/framework/view/dialog/NqDialog.h"

class NqTextEditView;
class NqTextView;
class NqProgressWidget;

class NqDialog::TextEntry : public NqDialog::Entry {
  public:
    explicit TextEntry(const char* text) : fText(text ? text : "") {}
    bool setText(const char* text) override;
    const char* shownText() const override { return fText.text(); }
    NqView* createView(NqView* parent, int32_t width, int32_t height, int32_t* x,
                       const NqUISkinFont* font) override;
    NqString fText;
    NqTextView* fView = nullptr;
};

class NqDialog::InputEntry : public NqDialog::Entry {
  public:
    InputEntry(const char* initialText, int32_t contentHint, int32_t lineCount, const char* name,
               int32_t editMode, uint32_t allowedModes, uint32_t settings,
               const char* autofillCategory, const char* autofillKey, int32_t inputMode,
               int32_t inputCase);
    ~InputEntry() override;
    bool collect(NqEvent* event) override;
    bool setText(const char* text) override;
    bool setInputMode(int32_t mode) override;
    bool setMaxCharacters(int32_t count) override;
    NqView* createView(NqView* parent, int32_t width, int32_t height, int32_t* x,
                       const NqUISkinFont* font) override;
    NqString fName;
    NqString fInitialText;
    int32_t fContentHint, fLineCount, fEditMode;
    uint32_t fAllowedModes, fSettings;
    char* fAutofillCategory;
    char* fAutofillKey;
    int32_t fInitialMode, fInputCase;
    bool fModeSet = false;
    int32_t fMode = 0;
    int32_t fMaxChars = -1;
    NqTextEditView* fView = nullptr;
};

class NqDialog::ImageEntry : public NqDialog::Entry {
  public:
    explicit ImageEntry(NqImage* image) : fImage(image) {}
    ~ImageEntry() override;
    NqView* createView(NqView* parent, int32_t width, int32_t height, int32_t* x,
                       const NqUISkinFont* font) override;
    NqImage* fImage;
};

class NqDialog::ProgressEntry : public NqDialog::Entry {
  public:
    ProgressEntry(int32_t value, int32_t range, bool percent, bool text)
        : fValue(value), fRange(range), fShowPercent(percent), fShowText(text) {}
    bool setProgress(int32_t value, int32_t range) override;
    NqView* createView(NqView* parent, int32_t width, int32_t height, int32_t* x,
                       const NqUISkinFont* font) override;
    int32_t fValue, fRange;
    bool fShowPercent, fShowText;
    NqProgressWidget* fView = nullptr;
};

// The header view's title: its text view's text and the owning application's title.
void NqDialogHeader_SetTitle(NqView* header, const char* title);
