// Modal dialogs: a dialog is built in any context (intent, title, entries, action soft keys,
// timeout, dismiss action) and shown; it then travels inside an install event to the owning
// application, which puts it on a dialog layer. From then on it is reached by its id only:
// updates and dismissals are procedure events run in the owner's context. The dialog manager
// maps ids to dialog, owner and layer.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/text/nq_string.h"

class NqApplication;
class NqDialogLayer;
class NqEvent;
class NqImage;
class NqMDict;
class NqRODom;
struct NqRODomNode;
class NqSoftKeys;
class NqView;
struct NqUISkinFont;

// Event parameter names of the dialogs.
extern const char kNqDlgActionParam[];       // "nq-dlg-action"
inline constexpr char kNqDlgResponseParam[] = "nq-dialog-response-event";
extern const char kNqDlgInstallParam[];      // "nq-install-dialog"
extern const char kNqDlgTimerExpiredParam[]; // "nq-dlg-timer-expired"
extern const char kNqDlgViewDismissParam[];  // "dialog-view-event-dismiss"

class NqDialog : public NqHeapObject {
  public:
    enum Intent : int32_t {
        kNotice_Intent = 0,
        kChoice_Intent = 1,
        kConfirm_Intent = 2,
        kWarning_Intent = 3,
        kError_Intent = 4,
        kPlain_Intent = 5,
        kIntentCount = 6
    };
    // Trigger 0: the dismiss action goes only when the user (or the application's end)
    // dismisses the dialog; trigger 1 also on the timeout or a dismiss request.
    enum DismissTrigger : int32_t {
        kUserDismiss_Trigger = 0,
        kAnyDismiss_Trigger = 1,
        kCountDismissActionTriggers = 2
    };
    enum UpdateKind : uint16_t { kTitle_Update = 0, kProgress_Update = 1, kText_Update = 2 };
    static constexpr int32_t kNoInputMode = 18, kNoInputCase = 3;

    class Entry : public NqHeapObject {
      public:
        virtual ~Entry();
        virtual bool collect(NqEvent* event);
        virtual bool setProgress(int32_t value, int32_t range);
        virtual bool setText(const char* text);
        virtual bool setInputMode(int32_t mode);
        virtual bool setMaxCharacters(int32_t count);
        virtual bool isContextBound();
        // The text the entry shows of its own (a text line's), nil for the other entries.
        virtual const char* shownText() const { return nullptr; }
        // The entry's view inside parent (nil: none); x may move the view's left edge.
        virtual NqView* createView(NqView* parent, int32_t width, int32_t height, int32_t* x,
                                   const NqUISkinFont* font);
        Entry* fNext = nullptr;
        int32_t fID = 0;
    };
    class TextEntry;
    class InputEntry;
    class ImageEntry;
    class ProgressEntry;

    explicit NqDialog(int32_t intent);
    virtual ~NqDialog();
    NqDialog(const NqDialog&) = delete;
    NqDialog& operator=(const NqDialog&) = delete;

    // --- building, in the creating context ---
    void setTitle(const char* text);
    void setAllowUserDismissal(bool on) { fAllowUserDismissal = on; }
    // The button set of a standard dialog that built it (0-9), -1 for any other dialog.
    void setKind(int32_t kind) { fKind = kind; }
    int32_t getKind() const { return fKind; }
    int32_t addText(const char* text);
    int32_t addInputEntry(const char* initialText, int32_t contentHint, int32_t lineCount,
                          const char* name, int32_t editMode, uint32_t allowedModes,
                          uint32_t settings, const char* autofillCategory, const char* autofillKey,
                          int32_t inputMode, int32_t inputCase);
    void addImageEntry(NqImage* image);
    int32_t addProgressEntry(int32_t value, int32_t range, bool showPercent, bool showText,
                             const char* label);
    void addAction(const char* label, uint8_t intent, NqEvent* event, bool dismiss);
    void addStandardAction(uint8_t intent, NqEvent* event, bool dismiss);
    void mergeSoftKeys(NqSoftKeys* set, bool dismiss);
    void setDismissAction(NqEvent* event, int32_t trigger);
    void setTimeout(int32_t ms, NqEvent* timerEvent);
    void setTitleIcon(NqImage* image);
    void setBackgroundImage(NqImage* image);
    bool setViewValue(const char* name, int32_t value);
    bool setEntryText(int32_t entryID, const char* text);
    bool setEntryProgress(int32_t entryID, int32_t value, int32_t range);
    bool setEntryInputMode(int32_t entryID, int32_t mode);
    // The most characters a text entry takes (its field's limit); false for other entries.
    bool setEntryMaxCharacters(int32_t entryID, int32_t count);
    void setFocusEntry(int32_t entryID) { fFocusEntryID = entryID; }

    // --- showing and addressing ---
    // Registers the dialog and hands it to the owner (nil: the magic application); the caller
    // must not touch the dialog afterwards.
    static uint32_t show(NqDialog* dialog, NqApplication* app, NqEvent* response);
    static void PostInstall(NqDialog* dialog, uint32_t owner, NqEvent* response);
    static void UpdateTitle(uint32_t dialogID, const char* text, NqEvent* response);
    static void UpdateText(uint32_t dialogID, int32_t entryID, const char* text, NqEvent* response);
    static void UpdateProgressRange(uint32_t dialogID, int32_t entryID, int32_t value,
                                    int32_t range, NqEvent* response);
    static void UpdateProgress(uint32_t dialogID, int32_t entryID, int32_t value,
                               NqEvent* response);
    static void Dismiss(uint32_t dialogID, NqEvent* response);

    // --- mark-up ---
    static NqDialog* Inflate(NqMDict** ids, const NqRODom* dom, const NqRODomNode* node,
                             uint32_t defaultSink);
    static NqDialog* InflateText(NqMDict** ids, const char* text, int32_t length,
                                 uint32_t defaultSink);
    static bool FindEntryId(NqMDict* ids, const char* name, int32_t* id);
    static void InitIdDict(NqMDict** ids);
    static void DestroyIdDict(NqMDict** ids);

    // --- what the dialog layer uses ---
    // Sends (or, for a programmatic dismissal with trigger 0, deletes) the dismiss action.
    void fireDismissAction(bool programmatic);
    void dropDismissAction();
    void collectEntries(NqEvent* event);
    // The dialog layer's soft-key filter: true when the event was an action of this dialog.
    bool handleAction(NqEvent* event);
    uint32_t getID() const { return fDialogID; }
    int32_t getIntent() const { return fIntent; }
    const NqString& getTitle() const { return fTitle; }
    bool allowsUserDismissal() const { return fAllowUserDismissal; }
    int32_t getTimeout() const { return fTimeout; }
    NqEvent* getTimerEvent() const { return fTimerEvent; }
    NqSoftKeys* getActionSoftKeys() const { return fActionSK; }
    Entry* firstEntry() const { return fEntries; }
    Entry* findEntry(int32_t entryID) const;
    NqImage* getTitleIcon(bool* set) const {
        *set = fTitleIconSet;
        return fTitleIcon;
    }
    NqImage* takeBackgroundImage();
    int32_t getFocusEntry() const { return fFocusEntryID; }
    int32_t countViewValues() const { return fValueCount; }
    void getViewValue(int32_t index, const char** name, int32_t* value) const;
    void setHeaderView(NqView* header) { fHeaderView = header; }
    NqView* getHeaderView() const { return fHeaderView; }
    // Drops the entries that only the creating context can show.
    void dropContextBoundEntries();

    // The install, update and dismiss procedures (run in the owner's context).
    static void InstallCallback(class NqEventSink* sink, NqEvent* event);
    static void UpdateCallback(class NqEventSink* sink, NqEvent* event);
    static void DismissCallback(class NqEventSink* sink, NqEvent* event);
    // How often an install waits for its application's first layout, 33 ms apart, before
    // the response is posted as failed.
    static constexpr int32_t kInstallRetries = 60, kInstallRetryDelay = 33;

  private:
    int32_t appendEntry(Entry* entry);
    struct ViewValue {
        char* fName;
        int32_t fValue;
    };

    uint32_t fDialogID;
    NqString fTitle;
    Entry* fEntries = nullptr;
    int32_t fNextEntryID = 1;
    ViewValue* fValues = nullptr;
    int32_t fValueCount = 0;
    int32_t fFocusEntryID = 0;
    int32_t fTimeout = 0;
    NqEvent* fTimerEvent = nullptr;
    NqEvent* fDismissAction = nullptr;
    int32_t fDismissTrigger = 0;
    NqImage* fBackgroundImage = nullptr;
    NqImage* fTitleIcon = nullptr;
    bool fTitleIconSet = false;
    NqSoftKeys* fActionSK;
    int32_t fIntent;
    NqView* fHeaderView = nullptr;
    bool fAllowUserDismissal = true;
    int32_t fKind = -1;
};

// The global table of shown dialogs. Searches go from the last registered to the first.
class NqDialogMgr {
  public:
    static void Start();
    static void Stop();
    static NqDialog* DialogIDToDialog(uint32_t dialogID);
    static uint32_t DialogIDToAppID(uint32_t dialogID);
    static NqDialogLayer* DialogIDToLayer(uint32_t dialogID);
    static void Register(NqDialog* dialog, uint32_t dialogID, uint32_t owner);
    static bool Unregister(uint32_t dialogID, NqDialog* dialog);
    static void SetLayer(uint32_t dialogID, NqDialogLayer* layer);
    static void FireDismissActions(uint32_t owner);
    static int32_t Count();
};
