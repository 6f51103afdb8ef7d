// The save-as service: stores one downloaded object as a file of the user's categories. It
// asks for the folder (the finder's folder picker, unless "app:save-as.dont-show-folder-picker"
// is set: then the category folder of the object's type), asks for the name (the rename
// prompt, "new-name"), makes the path unique in the folder with the type's extension from the
// MIME map, checks the free space and copies the object's content into the file with a
// transfer; the result (1 saved, 0 not) goes into the response, which is posted once.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqContentSource;

// What the service needs of the object to save.
class NaSaveAsObject : public NqRefCnt {
  public:
    virtual void getSuggestedName(NqString* out) = 0;
    virtual void getMimeType(NqString* out) = 0;
    virtual int32_t getSize() = 0; // bytes; negative when unknown
    // A new source of the object's bytes (one reference), or nil.
    virtual NqContentSource* openSource() = 0;
};

// The objects of a page offered for saving, kept under a save request's "obj-list".
class NaSaveAsObjectList : public NqRefCnt {
  public:
    NaSaveAsObjectList() = default;
    ~NaSaveAsObjectList() override;
    void append(NaSaveAsObject* object); // adds a reference
    int32_t count() const { return fObjects.count(); }
    NaSaveAsObject* at(int32_t index) const; // nil outside the list; no reference added
    NaSaveAsObjectList(const NaSaveAsObjectList&) = delete;
    NaSaveAsObjectList& operator=(const NaSaveAsObjectList&) = delete;

  private:
    NqTArray<NaSaveAsObject*> fObjects;
};

class NaSaveAsService : public NqEventSink {
  public:
    // The named event handler that takes save requests: the object list ("obj-list"), the
    // object chosen from it ("obj-index", 0 when absent) and the response event ("response",
    // posted with result 0 when the request names no object).
    static constexpr char kHandlerName[] = "NaSaveAs";
    static constexpr char kObjectListParam[] = "obj-list";
    static constexpr char kObjectIndexParam[] = "obj-index";
    static constexpr char kResponseParam[] = "response";
    static bool Register();
    static void Unregister();
    // The service the handler started last, while it lives.
    static NaSaveAsService* LastRequested();
    // The save-items view: the list's objects by suggested name in a soft-key popup; choosing
    // one sends the handler a save request for it. False for an empty list or when no popup
    // opens. The list is kept (one reference) while it is the one offered.
    static bool ShowItems(NaSaveAsObjectList* list);
    static NaSaveAsObjectList* OfferedItems(); // no reference added
    static bool PickItem(int32_t index);       // what choosing the index-th row does

    // The "NaFileSaveEventCommand" of a file-save event.
    enum Command : int32_t { kFolderChosen = 0, kNameEntered = 1 };
    // The failures and their notices.
    enum Failure : int32_t { kUnknown = 0, kNoRoom = 2, kExists = 3, kNotSavable = 5, kBadName = 6 };
    static constexpr const char* kCommandParam = "NaFileSaveEventCommand";

    // Starts saving the object (a reference is taken); the response (taken, may be nil) gets
    // the result. The service lives until it finishes.
    static NaSaveAsService* Start(NaSaveAsObject* object, NqEvent* response);
    // The registered type of "filesave-event" events (0 when it cannot be registered).
    static uint16_t EventType();
    // A file-save event with the command, addressed to the sink.
    static NqEvent* NewEvent(int32_t command, uint32_t sink);
    // Whether a name may become a file name: not empty, valid UTF-8, no "/", "\", NUL, control
    // character, and not "." or ".." (nor a ".." between dots).
    static bool NameAllowed(const char* name, int32_t length);
    static const char* FailureText(int32_t failure);

    bool HandleEvent(NqEvent* event) override;
    const NqString& getFolder() const { return fFolderPath; }
    const NqString& getExtension() const { return fExtension; }
    const NqString& getPath() const { return fPath; }

    NaSaveAsService(const NaSaveAsService&) = delete;
    NaSaveAsService& operator=(const NaSaveAsService&) = delete;

  private:
    NaSaveAsService(NaSaveAsObject* object, NqEvent* response);
    ~NaSaveAsService() override;
    void start();
    void naming(const char* folder);
    void save(const char* name);
    void fail(int32_t failure);
    void finish(int32_t result);

    NaSaveAsObject* fObject;
    NqEvent* fpResponse;
    NqString fMimeType;
    NqString fFolderPath;
    NqString fExtension;
    NqString fPath;
    int16_t fTransfer = 0;
    bool fFinished = false;
};
