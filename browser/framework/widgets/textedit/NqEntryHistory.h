// The text edit view's autofill: NqEntryHistory keeps the recent entries of one named field in
// the configuration store, below "browser:autofill" (the key's "val" a string bag in its
// serial form, "stamp" the time of the last addition); NqAutofillTextPredictor offers the
// entries of one history that begin with what is being typed.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/text/nq_string_bag.h"

class NqEntryHistory : public NqRefCnt {
  public:
    enum : int32_t {
        kDefaultMaximum = 10,
        kMaxKey = 1024,      // a longer key is cut to its first 1023 bytes
        kPruneAbove = 30,    // more histories than this are pruned ...
        kPruneTo = 27,       // ... to this many, the oldest going first
    };
    // fieldName nil or empty: "_default"; context nil: "te_gen"; maximum 0: 10.
    NqEntryHistory(const char* fieldName, const char* context, int32_t maximum);

    // The text becomes the first entry (an equal one moves to the front); saved at once. False
    // when the text would take the entries past 65535 bytes.
    bool Add(const char* text);
    // Deletes this history from the store and empties it.
    void Clear();
    // Deletes the history of a key ("context_field"), or every history.
    static void DeleteNamed(const char* key);
    static void DeleteAll();
    // Deletes every history of a context (the keys that begin with the context and '_').
    static void DeleteContext(const char* context);

    const NqStringBag& Entries() const { return fEntries; }
    bool IsValid() const { return fValid; }
    const char* Key() const { return fKey.text(); }
    // The history key a field of a context gets.
    static NqString MakeKey(const char* fieldName, const char* context);

  private:
    void Load();
    void Save();
    static void Prune();

    NqString fKey;
    uint16_t fMaximum;
    NqStringBag fEntries;
    uint8_t fValid = 0;
};

class NqAutofillTextPredictor : public NqRefCnt {
  public:
    explicit NqAutofillTextPredictor(NqEntryHistory* history); // one reference, never nil
    ~NqAutofillTextPredictor() override;
    // The entries, most recent first, whose first length bytes are the text's (case matters);
    // nothing for an empty text.
    virtual void Predict(const char* text, int32_t length, NqStringBag* out);
    // No inline completion: the text becomes empty and the selection -1.
    virtual void Complete(NqString* text, int32_t* selection);
    NqEntryHistory* History() const { return fHistory; }

  protected:
    NqAutofillTextPredictor() : fHistory(nullptr) {} // a predictor with texts of its own

  private:
    NqEntryHistory* fHistory;
};
