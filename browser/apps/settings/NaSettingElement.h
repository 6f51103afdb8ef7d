// One node of a settings tree: a list of settings, an ordered list, a URL or a message (the
// options, text edits and details build on it too). Each element reads its attributes from its
// node, shows itself in a view layer made from a view description when it is opened, and
// handles the commands of that layer while it is the current screen.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"

class NaSettingsApp;
class NaSettingsStore;
class NqEvent;
class NqImage;
class NqRODom;
struct NqRODomNode;
class NqSoftKeys;
class NqView;
class NqViewLayer;

class NaSettingElement : public NqRefCnt {
  public:
    enum State : int32_t { kOpened = 0, kCovered = 1, kUncovered = 2, kClosed = 3 };
    enum Command : uint32_t {
        kOpenCommand = 17001,
        kMoveUpCommand = 17009,
        kMoveDownCommand = 17010,
        kSaveCommand = 17011,
        kCancelCommand = 17014,
        kBackCommand = 17015,
        kDoneCommand = 17024,
    };
    static constexpr uint32_t kDiscardQuestion = 25401; // "Cancel changes without saving?"
    static constexpr const char* kDialogParam = "dr.NaSettings";

    NaSettingElement() = default;
    ~NaSettingElement() override;

    // The text of the element's second line in its parent list; false for none.
    virtual bool getValueText(NqString* out);
    virtual void fitView();
    virtual const char* getTitle();
    virtual const char* getLabel();
    virtual const char* getName();
    virtual NqImage* getIcon();
    virtual NaSettingElement* find(const char* name);
    virtual void setState(int32_t state);
    virtual void focus();
    virtual bool handleCommand(NqEvent* event);
    virtual bool handleWidgetEvent(NqEvent* event);
    virtual bool handleDialogResponse(NqEvent* event);
    virtual void inflate(const NqRODom* dom, const NqRODomNode* node);
    virtual void setStore(NaSettingsStore* store);
    virtual void setApp(NaSettingsApp* app);
    // True makes the factory drop the element.
    virtual bool isEmpty();
    virtual void doLayout();
    // Makes the view layer (none for an element without a screen).
    virtual void createView();
    // After the view and its soft keys are in place.
    virtual void viewMade() {}
    virtual bool isModified();
    // The type's own action (open the selected entry, choose, validate, read a value).
    virtual void act() {}

    // Commands, dialog answers and widget events while the element is the current screen.
    bool HandleEvent(NqEvent* event);
    // Asks whether to drop the changes; a Yes pops the element.
    void ConfirmDiscard();
    // The node's "enabled-prov" names a setting that is false (missing counts as true), or
    // its "disabled-prov" one that is true: not enabled.
    static bool IsEnabled(NaSettingsStore* store, const NqRODomNode* node);

    NqViewLayer* getView() const { return fView; }
    NqSoftKeys* getSoftKeys() const { return fSoftKeys; }
    NaSettingsStore* getStore() const { return fStore; }
    NaSettingsApp* getApp() const { return fApp; }
    void setIcon(NqImage* icon);
    bool isNoOpen() const { return fNoOpen; }
    // The view layer went onto the application's stack (closing takes it off).
    void markPushed() { fPushed = fView != nullptr; }

  protected:
    // Inflates the view layer from the skin's description, or the default one; false (no view)
    // when the description is missing or makes no layer.
    bool CreateView(uint32_t defaultId);
    // Drops the view layer (off the application's stack when it is there).
    void releaseView();
    static NqView* firstFocusable(NqView* view);

    NaSettingsStore* fStore = nullptr;
    NaSettingsApp* fApp = nullptr;
    NqImage* fIcon = nullptr;
    NqViewLayer* fView = nullptr;
    NqSoftKeys* fSoftKeys = nullptr;
    uint32_t fSkin = 0;
    bool fNoOpen = false;
    bool fPushed = false; // the view layer is on the application's stack
    NqString fLabel;
    NqString fTitle;
    NqString fName;
};
