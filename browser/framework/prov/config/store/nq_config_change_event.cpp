// The change list of configuration change events.
#include "browser/framework/prov/config/store/nq_config_change_event.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

constexpr const char kChanges[] = "c";

bool known_type(int32_t type) {
    return type >= kNqConfigChangeTypeDeleted && type <= kNqConfigChangeTypeChanged;
}

struct PathMatch {
    const char* path;
    bool found;
};

bool match_one(const char* key, int32_t, void* user, int32_t) {
    auto* m = static_cast<PathMatch*>(user);
    m->found = NqConfigChangeEvent::KeyMatchesPath(key, m->path);
    return !m->found;
}

} // namespace

NqConfigChangeEvent* NqConfigChangeEvent::FromEvent(NqEvent* event) {
    if (!event || event->getType() != kConfigChange_NqEvent) return nullptr;
    return static_cast<NqConfigChangeEvent*>(event);
}

void NqConfigChangeEvent::EnumChanges(const NqEvent* event, ChangeProc function, void* user) {
    NqMID* list = event ? event->findMid(kChanges) : nullptr;
    if (!list) {
        NqAssertFailed("config change event missing changes list", __FILE__, __LINE__);
        return;
    }
    auto* p = static_cast<const char*>(NqMidLock(list));
    if (!p) return;
    const char* end = p + NqMidGetSize(list);
    while (p < end) {
        int32_t type = uint8_t(*p);
        NQ_ASSERT(known_type(type));
        const char* key = p + 1;
        const char* nul = static_cast<const char*>(memchr(key, 0, size_t(end - key)));
        if (!nul) {
            NqAssertFailed("strlen(p+1) <= (size_t)(end - (p+1))", __FILE__, __LINE__);
            break;
        }
        p = nul + 1;
        if (!function(key, type, user, int32_t(end - p))) break;
    }
    NqMidUnlock(list);
}

void NqConfigChangeEvent::AddChange(NqEvent* event, const char* key, int32_t changeType) {
    if (!event || !NQ_CHECK_MSG(key != nullptr, "name != nil")) return;
    NQ_ASSERT(known_type(changeType));
    int32_t n = int32_t(strlen(key)) + 2;
    NqMID* list = event->findMid(kChanges);
    int32_t at = 0;
    if (list) {
        at = NqMidGetSize(list);
        if (!NqMidResizeEx(list, at + n, 3)) return;
    } else {
        list = NqMidAlloc(n, 3);
        if (!list) return;
        event->addMid(kChanges, list);
        NqMidUnref(list); // the event's reference remains
        if (event->findMid(kChanges) != list) return;
    }
    auto* p = static_cast<char*>(NqMidLock(list));
    if (!p) return;
    p[at] = char(uint8_t(changeType));
    memcpy(p + at + 1, key, size_t(n - 1));
    NqMidUnlock(list);
}

void NqConfigChangeEvent::MergeChange(NqEvent* event, const char* key, int32_t changeType) {
    NqMID* list = event && key ? event->findMid(kChanges) : nullptr;
    auto* p = list ? static_cast<char*>(NqMidLock(list)) : nullptr;
    if (p) {
        int32_t size = NqMidGetSize(list);
        for (int32_t at = 0; at < size;) {
            int32_t n = int32_t(strnlen(p + at + 1, size_t(size - at - 1)));
            if (!strcmp(p + at + 1, key)) {
                int32_t was = uint8_t(p[at]);
                int32_t now = changeType;
                if (changeType == kNqConfigChangeTypeChanged && was == kNqConfigChangeTypeAdded)
                    now = kNqConfigChangeTypeAdded;
                else if (changeType == kNqConfigChangeTypeAdded && was == kNqConfigChangeTypeDeleted)
                    now = kNqConfigChangeTypeChanged;
                p[at] = char(uint8_t(now));
                NqMidUnlock(list);
                return;
            }
            at += n + 2;
        }
        NqMidUnlock(list);
    }
    AddChange(event, key, changeType);
}

bool NqConfigChangeEvent::KeyMatchesPath(const char* key, const char* path) {
    size_t n = strlen(path);
    if (strncmp(key, path, n) != 0) return false; // also: the key is shorter
    if (key[n] == '\0') return true;
    return n > 0 && (path[n - 1] == '.' || path[n - 1] == ':');
}

bool NqConfigChangeEvent::MatchesPath(const NqEvent* event, const char* path) {
    if (!path) return false;
    PathMatch m = {path, false};
    EnumChanges(event, match_one, &m);
    return m.found;
}
