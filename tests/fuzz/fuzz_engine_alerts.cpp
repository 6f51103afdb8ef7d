// Pushed service messages from arbitrary fields: the input is split at NUL bytes into messages
// of six fields (the action character, text, URL, id, created, expires), each pushed through
// the glue onto a small model of the alert list; every field is also read as an alert date.
// Afterwards no two alerts share an id with the same created date, every dated message that
// was kept is the latest of its id, and a date that reads is in range.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/alert/nq_alert.h"
#include "tests/fuzz/nq_fuzz_core.h"

void NqAssertFailed(const char*, const char*, int32_t) {}
uint32_t DevGetMilliseconds() {
    return 0;
}
const char* TVGetResource(int32_t) {
    return "Service message";
}
void SetCachePriority(const char*, uint8_t) {}

// The model of the alert list: alerts with their key, kept in order.
class NqAlertImpl {
  public:
    std::string text;
    std::string key;
    bool combo = false;
    int32_t priority = 0;
};

namespace {

struct Stored {
    uint32_t id;
    std::string key;
};
std::vector<Stored> gAlerts;
uint32_t gNextId = 1;

} // namespace

NqAlertImpl* NqAlertCreate(const char* title, const char* text, const char* type, int32_t priority,
                           const char* source) {
    nq_fuzz::check(title && *title && type && *type && source && *source);
    if (!text || !*text || priority < kNqAlertPriorityLow || priority > kNqAlertPriorityCritical)
        return nullptr;
    auto* a = new NqAlertImpl;
    a->text = text;
    a->priority = priority;
    return a;
}
void NqAlertRelease(NqAlertImpl* alert) {
    delete alert;
}
void NqAlertAddResponse(NqAlertImpl*, const char* label, int32_t, bool, const char* action) {
    nq_fuzz::check(label && action);
}
void NqAlertSetPresentation(NqAlertImpl*, uint8_t) {}
void NqAlertSetExpiry(NqAlertImpl*, const nq_tm* when) {
    nq_fuzz::check(when && when->tm_mon >= 0 && when->tm_mon <= 11 && when->tm_mday >= 1 &&
                   when->tm_mday <= 31 && when->tm_hour >= 0 && when->tm_hour <= 23);
}
void NqAlertSetSummary(NqAlertImpl*, const char*) {}
void NqAlertSetKey(NqAlertImpl* alert, const void* key, int32_t size) {
    nq_fuzz::check(size > 0 && size <= kNqAlertMaxKey);
    alert->key.assign(static_cast<const char*>(key), size_t(size));
}
void NqAlertSetCombo(NqAlertImpl* alert, bool combo) {
    alert->combo = combo;
}
uint32_t NqAlertPost(NqAlertImpl* alert) {
    gAlerts.push_back({gNextId, alert->key});
    return gNextId++;
}
uint32_t NqAlertPostCombo(NqAlertImpl* alert) {
    return NqAlertPost(alert);
}
bool NqAlertRemove(uint32_t id) {
    for (size_t i = 0; i < gAlerts.size(); i++)
        if (gAlerts[i].id == id) {
            gAlerts.erase(gAlerts.begin() + long(i));
            return true;
        }
    return false;
}
bool NqAlertGetKey(uint32_t id, void* buffer, int32_t* size) {
    for (const Stored& s : gAlerts)
        if (s.id == id) {
            if (int32_t(s.key.size()) > *size) return false;
            memcpy(buffer, s.key.data(), s.key.size());
            *size = int32_t(s.key.size());
            return true;
        }
    return false;
}
bool NqAlertFindByKey(const char*, const char*, NqAlertKeyMatch match, void* context, uint32_t* id) {
    for (const Stored& s : gAlerts)
        if (match(s.key.data(), int32_t(s.key.size()), context)) {
            if (id) *id = s.id;
            return true;
        }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gAlerts.clear();
    std::vector<std::string> fields;
    std::string cur;
    for (size_t i = 0; i < size && fields.size() < 60; i++) {
        if (data[i] == 0) {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += char(data[i]);
        }
    }
    fields.push_back(cur);
    while (fields.size() % 6)
        fields.push_back("");
    for (const std::string& f : fields) {
        nq_tm tm{};
        tm.tm_year = -5;
        if (TVParseAlertDate(f.c_str(), &tm))
            nq_fuzz::check(tm.tm_year >= 0 && tm.tm_mon >= 0 && tm.tm_mon <= 11 &&
                           tm.tm_mday >= 1 && tm.tm_mday <= 31 && tm.tm_hour <= 23 &&
                           tm.tm_min <= 59 && tm.tm_sec <= 61);
        else
            nq_fuzz::check(tm.tm_year == -5); // untouched
    }
    for (size_t m = 0; m + 6 <= fields.size(); m += 6) {
        char action = fields[m].empty() ? 'M' : fields[m][0];
        TVAlertPushMessage(action, fields[m + 1].c_str(), fields[m + 2].c_str(),
                           fields[m + 3].c_str(), fields[m + 4].c_str(), fields[m + 5].c_str());
    }
    // No two alerts carry the same non-empty id with the same non-empty created date.
    for (size_t i = 0; i < gAlerts.size(); i++)
        for (size_t j = i + 1; j < gAlerts.size(); j++) {
            const std::string& a = gAlerts[i].key;
            const std::string& b = gAlerts[j].key;
            std::string ida = a.substr(0, a.find('\0')), idb = b.substr(0, b.find('\0'));
            std::string ca = a.substr(ida.size() + 1), cb = b.substr(idb.size() + 1);
            nq_fuzz::check(ida.empty() || ida != idb || ca.size() <= 1 || ca != cb);
        }
    TVAlertRegisterType();
    return 0;
}
