// The running handset's control socket (Options::control_path): one-line commands to the device
// models, one-line replies beginning with "ok" or "error". "help" lists the command words.
#pragma once

#include <string>

namespace sim {

// A model's commands: the arguments after the first word; the reply without its newline.
using ControlHandler = std::string (*)(const char* args);
void control_register(const char* word, ControlHandler fn);
// Listen on a Unix stream socket at path (nothing when path is null).
void control_init(const char* path);
// The reply to one command line, as the socket would send it (for tests in the same process).
std::string control_command(const std::string& line);

}  // namespace sim
