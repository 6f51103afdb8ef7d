// Folders: the row object of every folder list (NqFolderEntry: three texts, three images, a few
// flags and one integer), the list of such rows read from a folder document, the event-sink
// base of a folder's content (which loads the folder document from a resource or a file) and the
// folder event, a custom event type named "folder-event".
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/content/nq_plugin.h"
#include "browser/framework/event/nq_event.h"

class NqRODom;

class NqFolderEntry : public NqPlugin {
  public:
    enum Flags : uint8_t { kFlag0 = 0x04, kFlag1 = 0x08, kFlag6 = 0x10, kFlag7 = 0x20 };
    enum : int32_t { kNameString = 0, kAltString = 1, kURLString = 4, kImageFieldCount = 4 };
    NqFolderEntry() = default;
    ~NqFolderEntry() override;
    bool getString(NqString* out, int32_t number) override;
    NqImage* getImage(int32_t number) override;
    int32_t getInteger(int32_t number) override;
    void setString(int32_t number, const char* text) override;
    void setImage(int32_t number, NqImage* image) override;
    void setInteger(int32_t number, int32_t value) override;
    NqImage* getImage0();
    NqImage* getImage1();
    NqImage* getImage3();
    void setFlags(uint8_t bits, bool on);

    NqString fURL;
    NqString fName;
    NqString fAltName;
    NqRefCnt* fData = nullptr; // owned
    uint8_t fFlags = 0;
    uint8_t fByte = 0;
    int32_t fValue = 0;
    int32_t fStringAlias = -1;
    NqImage* fImage0 = nullptr;
    NqImage* fImage1 = nullptr;
    NqImage* fImage3 = nullptr;
};

// The rows of a folder: a data source over folder entries, with the folder's title.
class NqFolderEntryList : public NqDataSource {
  public:
    ~NqFolderEntryList() override;
    int32_t getRowCount() override { return fEntries.count(); }
    // All 18, strings 4, images 5, integers 9.
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    // Takes the entry; tells the listeners (insert at its row).
    void append(NqFolderEntry* entry);
    void clear();
    NqFolderEntry* entryAt(int32_t row);
    // The rows of a folder document: <folder> with an optional <title> and <item src="URL">
    // elements whose text is the name. Replaces the rows; false (and no rows) for a document
    // that is not a folder. Items without a source or a name are skipped.
    bool load(const NqRODom* dom);
    const NqString& getTitle() const { return fTitle; }

  private:
    NqTArray<NqFolderEntry*> fEntries;
    NqString fTitle;
};

class NqFolderContent : public NqEventSink {
  public:
    // The largest folder document read from a file.
    static constexpr int32_t kMaxDocument = 256 * 1024;
    enum LoadError : int32_t { kLoadOk = 0, kNoDocument = 1, kTooLarge = 2, kBadDocument = 3 };

    virtual int32_t reserved0() { return 0; }
    // Loads the folder document named by getDocumentURL ("res:ID" or "file:PATH") into the DOM.
    // False for a missing file, a document larger than kMaxDocument or one that does not parse
    // (the DOM is then empty: the folder has no rows); getLoadError tells which.
    virtual bool loadDocument(NqRODom* dom, int32_t argument);
    virtual const char* getDocumentURL(NqRODom* dom, int32_t argument);
    virtual void reserved1() {}
    virtual int32_t reserved2() { return 0; }
    virtual const char* reserved3() { return nullptr; }
    virtual int32_t reserved4() { return 0; }
    virtual int32_t reserved5() { return 0; }
    virtual NqImage* reserved6() { return nullptr; }
    virtual NqDataSource* getEntries() = 0;
    virtual bool getEntryURL(NqString* out, int32_t row);
    virtual bool entryFlag1(int32_t row);
    virtual bool entryFlag6(int32_t row);
    virtual int32_t reserved7() { return 0; }
    virtual int32_t reserved8() { return -1; }
    virtual void reserved9() {}
    virtual void reserved10() {}
    virtual int32_t reserved11() { return 0; }
    virtual void reserved12() {}
    virtual void reserved13() {}
    virtual int32_t reserved14() { return 1; }
    virtual int32_t reserved15() { return 0; }
    virtual int32_t reserved16() { return 0; }

    int32_t getLoadError() const { return fLoadError; }

  protected:
    int32_t fLoadError = kLoadOk;
};

// The folder event: its 16-bit payload is the folder event code.
class NqFolderEvent : public NqEvent {
  public:
    NqFolderEvent(uint16_t code, uint32_t target);
    uint16_t getCode() const { return getFast16(); }
    static NqFolderEvent* FromEvent(NqEvent* event);
    static bool IsFolderEvent(const NqEvent* event);
    // The registered type (registered on first use).
    static uint16_t Type();
};
