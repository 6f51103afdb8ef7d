// NqAlertImpl: one alert record of the database "alerts" (15 fields) and, while it is
// attached, the database it is stored in. Setters rewrite an attached record at once, and
// only when the value changes.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqDB;
class NqDBRecord;
class NqString;
struct NqDBField;

enum : int32_t {
    kNqAlertFieldTitle = 0,
    kNqAlertFieldText = 1,
    kNqAlertFieldPrio = 2,
    kNqAlertFieldNotify = 3,
    kNqAlertFieldType = 4,
    kNqAlertFieldSource = 5,
    kNqAlertFieldResponses = 6,
    kNqAlertFieldExpires = 7,
    kNqAlertFieldPresent = 8,
    kNqAlertFieldImage = 9,
    kNqAlertFieldTimeout = 10,
    kNqAlertFieldDetails = 11,
    kNqAlertFieldSummary = 12,
    kNqAlertFieldCombo = 13,
    kNqAlertFieldKey = 14,
    kNqAlertFieldCount = 15,
};
extern const NqDBField kNqAlertSchema[kNqAlertFieldCount];

struct NqAlertResponse {
    const char* label;  // into the caller's copy of the field
    const char* action; // empty when none
    int32_t intent;
    bool isDefault;
};

class NqImage;

class NqAlertImpl : public NqRefCnt {
  public:
    NqAlertImpl(); // a new record of the schema
    ~NqAlertImpl() override;
    void Destroy() override;

    // An alert over a stored record (one reference of the caller's record is added); nil when
    // a field has the wrong type or length, a text is empty or too long, or the response list
    // is malformed.
    static NqAlertImpl* FromRecord(NqDBRecord* record);
    static bool RecordIsValid(NqDBRecord* record);

    void attach(NqDB* db); // adds a reference
    void detach();
    NqDB* database() const { return fDB; }
    NqDBRecord* record() const { return fRecord; }
    uint32_t getLUID() const;

    int32_t getPriority() const; // 0 when missing
    uint8_t getNotify() const;   // 0 when missing
    void setNotify(uint8_t bits);
    bool isCombo() const;
    bool getExpiry(uint32_t* seconds) const;
    bool getTimeout(uint32_t* value) const;
    uint8_t getPresentation() const; // 1 when absent
    bool getText(int32_t field, NqString* out) const;
    bool textEquals(int32_t field, const char* text) const;
    // Up to *size bytes of the key; *size becomes its length.
    bool getKey(void* buffer, int32_t* size) const;
    // The image its URI names among the suite's resources ("res:desc:HEX?ID", a resource of an
    // open chain or the system's): one reference to the caller, or nil.
    NqImage* getImage() const;

    int32_t responseCount() const;
    // Response n (kNqAlertDefaultResponse: the default one) read from the copy of field 6 in
    // `copy`; false when there is none.
    bool getResponse(uint16_t n, NqString* copy, NqAlertResponse* out) const;

    // Stores a field unless it holds the same bytes; an attached record is rewritten at once.
    // The number of writes is counted for the tests.
    bool storeField(int32_t field, int32_t type, const void* data, int32_t length);
    bool appendResponse(const char* label, int32_t intent, bool isDefault, const char* action);

    // Answers the alert (see nq_alert.h): false when response n does not exist.
    bool respond(uint16_t n);

    static uint32_t WriteCount();

  private:
    NqDBRecord* fRecord = nullptr;
    NqDB* fDB = nullptr;
};
