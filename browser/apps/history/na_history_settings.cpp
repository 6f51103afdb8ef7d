// The history's three limits, read from the handset description's "history" element.
#include "browser/apps/history/NaHistory.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"

namespace {
uint8_t gMaxDomains = NaHistorySettings::kDefaultMaxDomains;
uint8_t gMaxEntries = NaHistorySettings::kDefaultMaxEntriesPerDomain;
bool gSimplify = true;

uint8_t clamped(int32_t n, int32_t limit) {
    NQ_ASSERT_MSG(n >= 1 && n <= limit, "n >= 1 && n <= limit");
    return uint8_t(n < 1 ? 1 : n > limit ? limit : n);
}
} // namespace

void NaHistorySettings::Read(const NqRODom* dom, const NqRODomNode* node) {
    int32_t domains = kDefaultMaxDomains, entries = kDefaultMaxEntriesPerDomain;
    bool simplify = true;
    if (dom && node) {
        dom->getAttrInts(node, "max-domains", &domains, 1);
        dom->getAttrInts(node, "max-entries-per-domain", &entries, 1);
        dom->findBool(node, "simplify-domain", &simplify);
    }
    setMaxDomains(domains);
    setMaxEntriesPerDomain(entries);
    setSimplifyDomain(simplify);
}

void NaHistorySettings::setMaxDomains(int32_t n) { gMaxDomains = clamped(n, kDefaultMaxDomains); }
void NaHistorySettings::setMaxEntriesPerDomain(int32_t n) {
    gMaxEntries = clamped(n, kDefaultMaxEntriesPerDomain);
}
void NaHistorySettings::setSimplifyDomain(bool flag) { gSimplify = flag; }
uint8_t NaHistorySettings::getMaxDomains() { return gMaxDomains; }
uint8_t NaHistorySettings::getMaxEntriesPerDomain() { return gMaxEntries; }
bool NaHistorySettings::getSimplifyDomain() { return gSimplify; }

void NaHistorySettings::Reset() {
    gMaxDomains = kDefaultMaxDomains;
    gMaxEntries = kDefaultMaxEntriesPerDomain;
    gSimplify = true;
}
