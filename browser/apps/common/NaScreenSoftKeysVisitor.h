// The base of the applications' screen soft-key visitors. Every step goes on to an inner
// visitor when there is one, so that visitors can be chained; without one, the set steps answer
// the base's and the entry steps the base's generic entry step. On top of that:
// - a cascade is visible when an entry of its set is active, else only when inactive soft keys
//   are shown greyed (the handset's "inactive-softkeys" choice, "disabled");
// - a command event (type 4) is visited as a command entry;
// - after every event entry, the event's own parameters apply: "softkey:visible-when-disabled"
//   (bool) sets the visibility of an inactive entry, and "mmc-if-name" (a setting key) with
//   "mmc-if-value" (a pattern, "!" in front negates it) hides and disables the entry when the
//   setting, present and not empty, ends the pattern (or, negated, when it does not).
#pragma once

#include "browser/framework/view/softkeys/NqSoftKeys.h"

class NqRODom;
struct NqRODomNode;

class NaScreenSoftKeysVisitor : public NqSoftKeys::Visitor {
  public:
    // How inactive soft keys show: hidden (the default) or greyed.
    enum InactiveMode : int32_t { kInvisible_Mode = 0, kDisabled_Mode = 1 };

    explicit NaScreenSoftKeysVisitor(NqSoftKeys::Visitor* inner = nullptr);
    bool beginSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry) override;
    bool endSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry) override;
    bool visitCommand(uint32_t command, uint16_t extra16, uint32_t target, Entry& entry) override;
    bool visitEvent(NqEvent* event, const char* name, Entry& entry) override;
    bool visitProcedure(NqSKProc proc, void* user, uint16_t value, Entry& entry) override;
    void setInner(NqSoftKeys::Visitor* inner) { fInner = inner; }
    NqSoftKeys::Visitor* getInner() const { return fInner; }
    bool showsInactive() const { return fShowInactive; }

    // The handset's choice, one global (kInvisible_Mode until set).
    static int32_t GetInactiveMode();
    static void SetInactiveMode(int32_t mode);
    // Reads the handset description's "apps" element: "inactive-softkeys" is "invisible" or
    // "disabled" (anything else is reported and changes nothing).
    static void ReadAppsElement(const NqRODom* dom, const NqRODomNode* node);
    // The event's own rules for an entry (visible-when-disabled, the remote-management
    // condition).
    static void ApplyEventFlags(const NqEvent* event, Entry& entry);

  protected:
    bool fShowInactive;

  private:
    NqSoftKeys::Visitor* fInner;
};
