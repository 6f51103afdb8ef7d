// NqDBRecord: the reference-counted view of one record block through which users read and
// write fields. Records share blocks copy-on-write: a change to a shared block first copies it.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/db/nq_dbrecord_format.h"

class NqDBStore;
class NqString;

class NqDBRecord : public NqRefCnt {
  public:
    NqDBRecord(int32_t fieldCount, const uint8_t* types); // blank fields without types
    explicit NqDBRecord(const NqDBRecord* format);        // the other record's count and types
    explicit NqDBRecord(NqMID* block);                    // takes over one reference
    ~NqDBRecord() override;

    // A record block read from a store's record: nil when the record cannot be read or its
    // block is damaged (a field table past the block, end offsets going backwards).
    static NqDBRecord* ReadFromStore(NqDBStore* store, uint16_t record);

    virtual bool assignFrom(NqDBRecord* other);
    virtual NqDBRecord* clone();
    virtual bool equals(NqDBRecord* other);
    virtual int32_t getNumFields();
    virtual int32_t getFieldSize(int32_t field);
    virtual int32_t getFieldType(int32_t field);
    virtual bool getField(int32_t field, void* buffer, int32_t* length, int32_t* type);
    virtual bool getString(int32_t field, NqString* out);
    virtual bool setField(int32_t field, int32_t type, const void* data, int32_t length);
    virtual bool setString(int32_t field, const char* text);
    virtual bool fieldEquals(int32_t field, const void* data, int32_t length, int32_t type);
    virtual void clear();

    uint32_t getLUID();
    void setLUID(uint32_t luid);
    NqMID* getRecordMid() const { return fMid; }
    bool setFieldFromMid(int32_t field, NqMID* mid);
    NqMID* getFieldAsMid(int32_t field);

  private:
    bool hasBlock() const;
    void makePrivate();
    void releaseBlock();

    NqMID* fMid = nullptr;
};
