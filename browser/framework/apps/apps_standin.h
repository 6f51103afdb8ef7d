// What the stand-in applications of the table saw: one line per service request ("NAME service
// URL MESSAGE") and application event ("NAME app MESSAGE") since the last clear.
#pragma once

const char* nq_apps_standin_log();
void nq_apps_standin_clear();
// Adds a line of the caller's to the log (a test's observer of a real application).
void nq_apps_standin_note(const char* line);
// A recording application under the name (the launcher's tests give it the browser's row).
class NqApplication;
NqApplication* nq_apps_standin_make(const char* name);
