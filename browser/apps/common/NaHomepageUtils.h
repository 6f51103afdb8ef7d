// The home page: the question before setting it and the setting itself ("browser:homepage")
// with its notice.
#pragma once

#include <cstdint>

class NaHomepageUtils {
  public:
    // Command code of the question's answer (a command event for the sink whose
    // "DialogEventType" is 0 for yes, 1 for no).
    static constexpr uint32_t kSetHomepageCommand = 17103;
    // "Set homepage to URL?" with Yes/No; the dialog id, 0 when nothing was shown.
    static uint32_t ConfirmSetHomepage(const char* url, uint32_t sink);
    // Stores the URL and tells the user how that went; whether it was stored.
    static bool SetHomepage(const char* url);
};
