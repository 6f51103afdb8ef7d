// What the views use of the alert service: the activity priority of the application in front,
// which decides how pending alerts are shown (a stand-in in alert_standin.cpp until the
// service exists).
#pragma once

// Records the text (the pointer, not a copy) when it differs from the one recorded.
void NqAlertSetCurrentApp(const char* priority);
// The text last recorded, nil before the first.
const char* NqAlertGetCurrentApp();
