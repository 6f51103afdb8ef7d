// The tests' recording application: one line per service request ("NAME service URL MESSAGE",
// each request answered with 1 at once) and application event ("NAME app MESSAGE") since the
// last clear. The launcher's tests and fuzz targets give it rows of the application table.
#pragma once

class NqApplication;

const char* recording_app_log();
void recording_app_clear();
// Adds a line of the caller's to the log (a test's observer of a real application).
void recording_app_note(const char* line);
// A recording application under the name (nil: none, as a root application).
NqApplication* recording_app_make(const char* name);
