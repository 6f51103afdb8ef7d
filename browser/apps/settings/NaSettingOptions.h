// Options: a choice among fixed values shown as radio buttons; choosing one writes its value
// (text, or an integer for "S32") and closes the screen. Details: a read-only page of labelled
// values (text, integers, Yes/No) and free texts.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingElement.h"

class NqRadioGroupWidget;

class NaSettingOptions : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25012;
    static constexpr int32_t kMaxOptions = 32;
    enum DataType : int32_t { kText = 0, kS32 = 1 };
    struct Option {
        NqString value;
        NqString title;
    };
    ~NaSettingOptions() override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    bool isEmpty() override;
    bool getValueText(NqString* out) override;
    void createView() override;
    void setState(int32_t state) override;
    void focus() override;
    bool handleWidgetEvent(NqEvent* event) override;
    void act() override; // writes the selected option and closes
    // An empty option at the end for the caller to fill; nil when full.
    Option* addOption();
    int32_t optionCount() const { return fCount; }
    const Option* option(int32_t i) const { return i >= 0 && i < fCount ? fOptions[i] : nullptr; }
    NqRadioGroupWidget* getGroup() const { return fpRadioGroup; }
    // The index of the option equal to the stored value, -1 for none.
    int32_t current();

  private:
    bool readValue(NqString* out);
    NqString fDescription;
    Option* fOptions[kMaxOptions] = {};
    int32_t fCount = 0;
    int32_t fDataType = kText;
    NqRadioGroupWidget* fpRadioGroup = nullptr;
    NqView* fDescriptionView = nullptr;
    bool fShowValue = true;
};

class NaSettingDetails : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25015;
    static constexpr uint32_t kYes = 17019;
    static constexpr uint32_t kNo = 17020;
    static constexpr int32_t kMaxDetails = 32;
    enum Kind : int32_t { kNameValue = 0, kFreeText = 1 };
    enum DataType : int32_t { kText = 0, kS32 = 1, kYesNo = 2 };
    struct Detail {
        NqString label, key, value;
        int32_t kind = kFreeText;
        int32_t dataType = kText;
        int32_t spacer = 0; // 16.16
        NqView* valueView = nullptr;
    };
    ~NaSettingDetails() override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void createView() override;
    void setState(int32_t state) override;
    int32_t detailCount() const { return fCount; }
    Detail* detail(int32_t i) { return i >= 0 && i < fCount ? fDetails[i] : nullptr; }
    // The record's value as shown; false when it cannot be read.
    bool readValue(const Detail* d, NqString* out);

  private:
    Detail* fDetails[kMaxDetails] = {};
    int32_t fCount = 0;
};
