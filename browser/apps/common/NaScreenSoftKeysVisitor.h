// The base of the applications' screen soft-key visitors: every step goes on to an inner
// visitor when there is one, so that visitors can be chained; without one, the set steps
// answer the base's and the entry steps the base's generic entry step.
#pragma once

#include "browser/framework/view/softkeys/NqSoftKeys.h"

class NaScreenSoftKeysVisitor : public NqSoftKeys::Visitor {
  public:
    explicit NaScreenSoftKeysVisitor(NqSoftKeys::Visitor* inner = nullptr) : fInner(inner) {}
    bool beginSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry) override {
        return fInner ? fInner->beginSoftKeys(nested, depth, entry) : true;
    }
    bool endSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry) override {
        return fInner ? fInner->endSoftKeys(nested, depth, entry)
                      : NqSoftKeys::Visitor::endSoftKeys(nested, depth, entry);
    }
    bool visitCommand(uint32_t command, uint16_t extra16, uint32_t target, Entry& entry) override {
        return fInner ? fInner->visitCommand(command, extra16, target, entry) : visitEntry(entry);
    }
    bool visitEvent(NqEvent* event, const char* name, Entry& entry) override {
        return fInner ? fInner->visitEvent(event, name, entry) : visitEntry(entry);
    }
    bool visitProcedure(NqSKProc proc, void* user, uint16_t value, Entry& entry) override {
        return fInner ? fInner->visitProcedure(proc, user, value, entry) : visitEntry(entry);
    }
    void setInner(NqSoftKeys::Visitor* inner) { fInner = inner; }
    NqSoftKeys::Visitor* getInner() const { return fInner; }

  private:
    NqSoftKeys::Visitor* fInner;
};
