// The language picker of the text fields: the languages (locale codes) by their display names
// in a grid picker with the current one focused; the chosen language goes back in the reply
// event as the integer "nq-te-change-language" (nothing is added on cancel).
#pragma once

#include <cstdint>

#include "browser/framework/widgets/NqGridPicker.h"

class NqLanguagePicker : public NqGridPicker {
  public:
    static constexpr const char* kLanguageParam = "nq-te-change-language";
    // Languages nil: the device's locale table. The reply event is taken over.
    static void Open(NqEvent* reply, const int32_t* languages, int32_t count, int32_t current);

    int32_t cellCount(int32_t* width, int32_t* height) const override;
    void reply(int32_t index) override;
    int32_t languageAt(int32_t index) const;

  private:
    NqLanguagePicker(const char* const* names, const int32_t* languages, int32_t count,
                     NqEvent* reply);
    ~NqLanguagePicker() override;
    int32_t* fLanguages;
    int32_t fCount;
};
