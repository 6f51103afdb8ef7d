// browse app's pieces shared by its modes: the key-script step and the printing of the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NqApplication;
class NqSoftKeys;

// One script line (key, wait, frame); false with a message for a bad one.
bool browse_app_step(const std::string& text, const std::string& outDir, std::string* error);
// Prints the "T " lines logged since the last call.
void browse_app_flush();
// Runs the script's steps (before, when given, ahead of each), printing the log after each;
// 0, or 2 with a message naming the line of a bad step.
int browse_app_run_script(const std::vector<std::string>& script, const std::string& keys,
                          const std::string& outDir, void (*before)());
// Tells on stderr how many assertions the run hit and the last one (nothing for none).
void browse_app_report_assertions();
// Takes argv[*i] when it is --keys SCRIPT or --out DIR (moving *i past its value).
bool browse_app_script_option(int argc, char** argv, int* i, std::string* keys,
                              std::string* outDir);
// A new empty screen: a white application.
NqApplication* browse_app_blank();
// Prints "T softkey SLOT LABEL STATE" for each key of the set (nil: none).
void browse_app_print_softkeys(NqSoftKeys* keys);
// Key steps go to the sink the function names (nil, or a 0 answer: the loop's container).
void browse_app_set_key_sink(uint32_t (*target)());
// browse app NAME-OR-URL: an application of the launcher table or a service request.
int browse_app_generic(int argc, char** argv);
// browse app metaview / compose.
int browse_app_screen(int argc, char** argv);
// browse app bookmarks: the bookmark form over the store under --root.
int browse_app_bookmarks(int argc, char** argv);
// browse app bsettings: the browser settings over the configuration under --root.
int browse_app_settings(int argc, char** argv);
// browse app bmenu: the browser menu over a described page.
int browse_app_menu(int argc, char** argv);
extern const char kBrowseAppUsage[];
