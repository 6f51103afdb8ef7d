// Model devices for device-manager and policy tests: each hook appends "<hook>:<name>" to a
// shared log; behaviour (refusals, failing resumes, levels reported) is set per device.
#pragma once

#include <cstdio>
#include <cstring>

#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"

namespace model {

constexpr int kMax = 12;

struct Model {
    char name[8];
    DeviceDescriptor desc;
    Device* device;
    u32 suspend_result; // returned by suspend
    u32 resume_result;  // returned by resume
    bool report_levels; // level hook reports the level with deviceLevelChanged
    void (*on_suspend)(int index);
    void (*on_level)(int index, s32 level);
    int suspends, resumes, opens, closes;
    s32 last_level;
};

inline Model models[kMax];
inline char log_text[2048];

inline void note(const char* what, u32 ctx, s32 level = -1) {
    char item[32];
    if (level >= 0)
        snprintf(item, sizeof item, "%s:%s=%d ", what, models[ctx].name, level);
    else
        snprintf(item, sizeof item, "%s:%s ", what, models[ctx].name);
    strncat(log_text, item, sizeof log_text - strlen(log_text) - 1);
}

inline u32 h_open(u32 c) {
    models[c].opens++;
    note("O", c);
    return 0;
}
inline u32 h_close(u32 c) {
    models[c].closes++;
    note("C", c);
    return 0;
}
inline u32 h_suspend(u32 c) {
    models[c].suspends++;
    note("S", c);
    if (models[c].on_suspend) models[c].on_suspend(int(c));
    return models[c].suspend_result;
}
inline u32 h_resume(u32 c) {
    models[c].resumes++;
    note("R", c);
    return models[c].resume_result;
}
inline u32 h_off(u32 c) {
    note("P", c);
    return 0;
}
inline u32 h_reboot(u32 c) {
    note("B", c);
    return 0;
}
inline u32 h_level(u32 c, s32 level) {
    models[c].last_level = level;
    note("L", c, level);
    if (models[c].on_level) models[c].on_level(int(c), level);
    if (models[c].report_levels) deviceLevelChanged(models[c].device, level);
    return 0;
}
inline u32 h_child_level(u32 c, s32 level) {
    note("CL", c, level);
    return 0;
}
inline u32 h_child_failed(u32 c) {
    note("CF", c);
    return 0;
}

struct Hooks {
    bool open = true, suspend = true, resume = true, off = false, reboot = false, level = true,
         child = false;
};

// Makes model `index` (name, id, class) and registers it.
inline Device* add(int index, const char* name, u32 id, u32 klass, s32 level = 100, Hooks h = {},
                   Device* parent = nullptr) {
    Model& m = models[index];
    strncpy(m.name, name, sizeof m.name - 1);
    m.desc = DeviceDescriptor{};
    m.desc.id = id;
    m.desc.name = ptr_word(m.name);
    m.desc.klass = klass;
    if (h.open) m.desc.open = fn_word(h_open), m.desc.close = fn_word(h_close);
    if (h.suspend) m.desc.suspend = fn_word(h_suspend);
    if (h.resume) m.desc.resume = fn_word(h_resume);
    if (h.off) m.desc.power_off = fn_word(h_off);
    if (h.reboot) m.desc.reboot = fn_word(h_reboot);
    if (h.level) m.desc.level_change = fn_word(h_level);
    if (h.child) {
        m.desc.child_level_change = fn_word(h_child_level);
        m.desc.child_resume_failed = fn_word(h_child_failed);
    }
    m.report_levels = true;
    m.device = deviceRegister(&m.desc, u32(index), level, parent);
    return m.device;
}

inline bool logged(const char* text) {
    return strcmp(log_text, text) == 0;
}
inline void clear_log() {
    log_text[0] = 0;
}

} // namespace model
