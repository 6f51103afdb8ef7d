// What the finder uses of the suite's applications: the common notice dialog (a stand-in in
// finder_standin.cpp until the applications exist).
#pragma once

class NqApplication;
class NqEvent;

class NqCommonDialog {
  public:
    // Shows the text as a notice of the application; the response (taken, may be nil) is posted
    // when the notice is dismissed.
    static void ShowNotice(NqApplication* app, const char* text, NqEvent* response);
};
