// The suite's application table and the walk over both tables.
#include "browser/framework/apps/NqAppTable.h"

#include <cstring>

#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/nq_assert.h"

namespace {
const NqAppTableRow kSuiteRows[] = {
    {NqFinder::AppName, NqFinder::Factory, 0, NqAppTable::kMultiInstance},
    {NqFinderPicker::AppName, NqFinderPicker::Factory, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "NaMetaViewApp"; }, NaMetaViewApp, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "bookmarks"; }, bookmarks, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "editurl"; }, editurl, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "snapshotapp"; }, snapshotapp, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "bsettings"; }, bsettings, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "about"; }, about, 0, NqAppTable::kMultiInstance},
    {[]() -> const char* { return "browser"; }, browser, 20108, NqAppTable::kSingleInstance},
    {[]() -> const char* { return "provagentapp"; }, provagentapp, 0, NqAppTable::kMultiInstance},
};
constexpr int32_t kSuiteRowCount = int32_t(sizeof kSuiteRows / sizeof kSuiteRows[0]);

int32_t device_count() {
    return DevGetDeviceAppTable() ? DevGetDeviceAppCount() : 0;
}
} // namespace

const NqAppTableRow* NqAppTable::First() {
    return device_count() > 0 ? DevGetDeviceAppTable() : kSuiteRows;
}

const NqAppTableRow* NqAppTable::Next(const NqAppTableRow* row) {
    const NqAppTableRow* dev = DevGetDeviceAppTable();
    int32_t n = device_count();
    if (dev && row >= dev && row < dev + n) return row + 1 < dev + n ? row + 1 : kSuiteRows;
    if (row >= kSuiteRows && row < kSuiteRows + kSuiteRowCount)
        return row + 1 < kSuiteRows + kSuiteRowCount ? row + 1 : nullptr;
    NqAssertFailed("!\"Bad Query!\"", __FILE__, __LINE__);
    return nullptr;
}

const NqAppTableRow* NqAppTable::Find(const char* name) {
    if (!name) return nullptr;
    for (const NqAppTableRow* r = First(); r; r = Next(r)) {
        const char* n = r->name ? r->name() : nullptr;
        if (n && strcmp(n, name) == 0) return r;
    }
    return nullptr;
}

int32_t NqAppTable::Count() {
    return device_count() + kSuiteRowCount;
}
