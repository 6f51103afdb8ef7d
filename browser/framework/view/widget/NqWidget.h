// The widget base class, the widget factory and the widgets' soft-key commands. Widgets are made
// by type number or by mark-up name; factories registered by other code are asked first, the
// last registered first.
// A widget's soft-key commands come from the handset's list ("softkey-cmds" of handset.xml) or
// from the widget's own list.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqView.h"

class NqSoftKeys;
class NqUISkin;

// One soft-key command: the index in the command names ("none", "mark", "markall", "select",
// "unmark", "unmarkall"), its intent, its label's string resource (0 for none) and text.
struct NqWidgetSoftKeyCmd {
    int32_t fCommand;
    uint8_t fIntent;
    uint32_t fLabelID;
    NqString fLabel;
};

// A growable list of soft-key commands.
class NqWidgetSoftKeyCmds {
  public:
    NqWidgetSoftKeyCmds() = default;
    ~NqWidgetSoftKeyCmds();
    NqWidgetSoftKeyCmds(const NqWidgetSoftKeyCmds&) = delete;
    NqWidgetSoftKeyCmds& operator=(const NqWidgetSoftKeyCmds&) = delete;
    int32_t count() const { return fCount; }
    NqWidgetSoftKeyCmd& at(int32_t i) { return fItems[i]; }
    const NqWidgetSoftKeyCmd* find(int32_t command) const;
    void append(const NqWidgetSoftKeyCmd& cmd);
    void clear();
    int32_t fLocale = -1;

  private:
    NqWidgetSoftKeyCmd* fItems = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
};

// The base of the stock widgets: a view that holds the skin of the application it was made
// in (from construction to destruction; it does not follow a later change of skin by itself)
// and may have soft-key commands of its own. The class also holds the widget factory.
class NqWidget : public NqView {
  public:
    enum Type : int32_t { kNone = 0, kView = 16, kTypeCount = 17 };
    using Factory = NqView* (*)(const char* name, int32_t type, uint32_t flags);

    explicit NqWidget(uint32_t flags);
    ~NqWidget() override;

    // The view attributes, then a "softkey-cmds" child into the widget's own command list.
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    // The widget's own soft-key commands, nil for none.
    virtual NqWidgetSoftKeyCmds* getSoftKeyCmds();
    NqUISkin* getSkin() const { return fSkin; }

    // Nil for type 0, for a type above 16 (reported) and for a type whose widget no factory
    // and no class of this build makes.
    static NqView* Create(int32_t type, uint32_t flags);
    static NqView* CreateByName(const char* name, uint32_t flags);
    static void RegisterFactory(Factory factory);
    static void UnregisterFactory(Factory factory);

    // Reads the "cmd" children of a "softkey-cmds" element into a list (nil: the handset's).
    static void ParseSoftkeyCmds(NqWidgetSoftKeyCmds* list, const NqRODom* dom,
                                 const NqRODomNode* element);
    static NqWidgetSoftKeyCmds* GetDefaultSoftKeyCmds();
    // Adds a command to the set for the widget's sink: from the handset's list, else the
    // widget's own list; false (reported) when neither has it.
    static bool addSoftKeyCmd(NqWidget* widget, NqSoftKeys* set, int32_t command);
    // The same for a view that keeps its own list (nil: none) outside this class.
    static bool addSoftKeyCmd(NqView* widget, NqWidgetSoftKeyCmds* own, NqSoftKeys* set,
                              int32_t command);
    // The widget step of the view subsystem's stop: frees the handset's command list and the
    // factory list.
    static void Stop();

  private:
    NqUISkin* fSkin;
};
