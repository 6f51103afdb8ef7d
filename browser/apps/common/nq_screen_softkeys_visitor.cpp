// The screen soft-key visitors' shared rules.
#include <cstring>

#include "browser/apps/common/NaScreenSoftKeysVisitor.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_string.h"

namespace {

constexpr uint8_t kVisible = NqSKItem::kVisible_Flag, kActive = NqSKItem::kEnabled_Flag;

void set_flag(NqSoftKeys::Visitor::Entry& entry, uint8_t bit, bool on) {
    uint8_t old = NqSoftKeys::Visitor::getFlags(entry);
    uint8_t now = on ? uint8_t(old | bit) : uint8_t(old & ~bit);
    if (now != old) NqSoftKeys::Visitor::setFlags(entry, now);
}

// The setting matches when it is present, not empty, and the pattern ends with it.
bool setting_matches(const char* key, const char* pattern) {
    NqString value;
    if (!NqConfigGetNqString(key, &value) || value.length() == 0) return false;
    size_t n = strlen(pattern), m = size_t(value.length());
    return m <= n && memcmp(pattern + n - m, value.text(), m) == 0;
}

} // namespace

NaScreenSoftKeysVisitor::NaScreenSoftKeysVisitor(NqSoftKeys::Visitor* inner)
    : fShowInactive(GetInactiveMode() == kDisabled_Mode), fInner(inner) {}

bool NaScreenSoftKeysVisitor::beginSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry) {
    return fInner ? fInner->beginSoftKeys(nested, depth, entry) : true;
}

bool NaScreenSoftKeysVisitor::endSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry) {
    bool go = fInner ? fInner->endSoftKeys(nested, depth, entry)
                     : NqSoftKeys::Visitor::endSoftKeys(nested, depth, entry);
    bool anyActive = false;
    for (NqSKItem* i = nested ? nested->first() : nullptr; i && !anyActive; i = i->fNext)
        anyActive = i->hasFlag(kActive);
    set_flag(entry, kVisible, anyActive || fShowInactive);
    return go;
}

bool NaScreenSoftKeysVisitor::visitCommand(uint32_t command, uint16_t extra16, uint32_t target,
                                           Entry& entry) {
    return fInner ? fInner->visitCommand(command, extra16, target, entry) : visitEntry(entry);
}

bool NaScreenSoftKeysVisitor::visitEvent(NqEvent* event, const char* name, Entry& entry) {
    bool go;
    if (event && event->getType() == kCmd_NqEvent)
        go = visitCommand(NqCmdEvent::GetCommand(event), event->getFast16(), event->getSinkID(),
                          entry);
    else
        go = fInner ? fInner->visitEvent(event, name, entry) : visitEntry(entry);
    ApplyEventFlags(event, entry);
    return go;
}

bool NaScreenSoftKeysVisitor::visitProcedure(NqSKProc proc, void* user, uint16_t value,
                                             Entry& entry) {
    return fInner ? fInner->visitProcedure(proc, user, value, entry) : visitEntry(entry);
}

void NaScreenSoftKeysVisitor::ApplyEventFlags(const NqEvent* event, Entry& entry) {
    if (!event) return;
    bool visible;
    if (event->findBool("softkey:visible-when-disabled", &visible) && !(getFlags(entry) & kActive))
        set_flag(entry, kVisible, visible);
    const char* key = event->findString("mmc-if-name");
    const char* pattern = event->findString("mmc-if-value");
    if (!key || !pattern) return;
    bool negated = pattern[0] == '!';
    bool match = setting_matches(key, negated ? pattern + 1 : pattern);
    if (match != negated) set_flag(entry, kVisible | kActive, false);
}
