// Parameter streams: what a provisioning protocol holds for one resolved name. The value behind
// the descriptor's configuration key is read out as bytes, written in as bytes (converted,
// validated and stored when the write closes or the session commits), deleted or committed.
// Reads and writes go through the session's configuration transaction when asked. Every
// refusal is the session's status (nq_prov_session.h) and a nil or false result.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

class NqProvParamMap;
class NqProvSessionImpl;
struct NqConfigTransaction;

class NqProvParamImpl : public NqHeapObject {
  public:
    enum ReadState : uint8_t { kReadNone = 0, kReadOpen = 1, kReadClosed = 2 };
    enum WriteState : uint8_t { kWriteNone = 0, kWriteOpen = 1, kWritten = 2, kCommitted = 3 };

    // Takes the descriptor (destroyed with the stream).
    NqProvParamImpl(NqProvSessionImpl* session, NqProvParamMap* descriptor);
    virtual ~NqProvParamImpl();
    const NqProvParamMap* Descriptor() const { return fMap; }

    // The descriptor's type when get is granted, else status 2 and 6.
    int32_t Type();
    bool IndexRange(int32_t* min, int32_t* max) const;

    // Reading: OpenRead fills the stream (a pending write reads back as written); Read takes
    // up to count bytes (0 at the end, -1 when not open); CloseRead ends it.
    bool OpenRead(bool useTransaction);
    int32_t Read(void* buffer, int32_t count);
    int32_t Available() const;
    void CloseRead();

    // Writing: OpenWrite needs replace; Write appends; CloseWrite keeps the bytes and, when
    // commitNow, stores them (conversion, validation, type).
    bool OpenWrite(const char* contentType, bool useTransaction);
    bool Write(const void* bytes, int32_t count);
    bool CloseWrite(bool commitNow);
    // The session's commit: stores a pending write; true when nothing is pending.
    bool Commit();

    // Deletes the key (needs delete); DeleteChildren deletes it or, with an index range, every
    // child index in the range, each needing delete, inside the session's transaction.
    bool Delete();
    bool DeleteChildren();
    // Runs the parameter's command (needs exec): no parameter of this handset has one, so a
    // granted exec still answers false with status 5.
    bool Exec();
    // Adds the key with a first value (needs add; a key that holds a value already is 12):
    // converted, checked and stored at commit like a write.
    bool Add(const void* bytes, int32_t count, const char* contentType, bool useTransaction);

    bool SetHeader(const char* name, const char* value);
    const char* GetHeader(const char* name) const;

  protected:
    // The storage behind the stream. readNode fills the bytes with the node's children; fetch
    // gives the stored value as a heap block (false: none, unless a status is set); put stores
    // a checked value (an int as its 32-bit number and its decimal text; bool one byte);
    // exists tells whether the key holds something; remove deletes it.
    virtual bool readNode(NqConfigTransaction* txn);
    virtual bool fetch(NqConfigTransaction* txn, uint8_t** value, int32_t* length);
    virtual bool put(NqConfigTransaction* txn, int32_t number, const uint8_t* value,
                     int32_t length);
    virtual bool exists(NqConfigTransaction* txn);
    virtual bool remove(NqConfigTransaction* txn);
    virtual const char* name() const { return "NqProvConfigParamImpl"; }

    bool store();
    bool fail(int32_t status);
    bool grow(int32_t more);
    void wrong(const char* what) const;

    NqProvSessionImpl* fSession;
    NqProvParamMap* fMap;
    uint8_t* fData = nullptr; // the bytes read or written
    int32_t fLength = 0, fRoom = 0, fPos = 0;
    char* fContentType = nullptr;
    char* fContentLength = nullptr;
    ReadState fRead = kReadNone;
    WriteState fWrite = kWriteNone;
    bool fUseTransaction = false;
};

// The file stream: the descriptor's key is a path of the suite's file layer. A node is a
// folder, read as its entries' names, one a line; folders are neither written nor deleted.
// A file is written whole under "PATH~" and then put in place of the old one, so a cut leaves
// the old file or the new one.
class NqProvFileParamImpl : public NqProvParamImpl {
  public:
    NqProvFileParamImpl(NqProvSessionImpl* session, NqProvParamMap* descriptor)
        : NqProvParamImpl(session, descriptor) {}

  protected:
    bool readNode(NqConfigTransaction* txn) override;
    bool fetch(NqConfigTransaction* txn, uint8_t** value, int32_t* length) override;
    bool put(NqConfigTransaction* txn, int32_t number, const uint8_t* value,
             int32_t length) override;
    bool exists(NqConfigTransaction* txn) override;
    bool remove(NqConfigTransaction* txn) override;
    const char* name() const override { return "NqProvFileParamImpl"; }
};
