// The text edit view's autofill: the remembered texts of a field, kept under "browser:autofill"
// (in memory until the configuration store holds them: text_edit_standin.cpp), and the
// predictor that offers them.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"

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
