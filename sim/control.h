// The running handset's control socket: one Unix stream socket (the launcher's --control option,
// else $HANDSET_CONTROL) taking line commands "DEVICE VERB ARGS..." and answering each with one
// line, "ok ..." or "error ..."; "help" lists every device word with its verbs, "help DEVICE"
// one device's. Device models register their device word with a handler and a summary of its
// verbs, so new models add commands without changes here. Tests in the handset's own process
// call control_command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A model's commands: the words after the device word; the reply without its newline.
using ControlHandler = std::string (*)(const std::vector<std::string>& args);
// verbs: the verbs and their arguments, e.g. "insert IMAGE [mmc] | remove | status".
void control_register(const char* device, ControlHandler handler, const char* verbs);
// A model's host ends (a card inserted, a cable plugged, a file as a source) outlast the image's
// restarts: of each command that sets one, the key of the host end it sets ("card" for both
// "sd insert ..." and "sd remove"), empty for the others. The last accepted command of each key
// is handed to the next boot, which runs them again once its models are up.
using HostEndKey = std::string (*)(const std::vector<std::string>& args);
void control_keep_host_ends(const char* device, HostEndKey key);
// The kept commands, in the order their keys were first set (tests and the handover read it).
std::vector<std::string> control_host_ends();
// The reply to a word a handler does not take: names it and lists the ones it takes, e.g.
// "error usb host: 'storage' not understood; one of: configure, serial, eth".
std::string control_not_understood(const std::string& where, const std::string& word,
                                   const char* valid);
// The words joined by single blanks, for models that parse their arguments as one line.
std::string control_join(const std::vector<std::string>& words);
// Bytes as the control words carry them: two lower-case hex digits each, and back (appended to
// out; false for an odd count or a pair that is no hex number).
std::string control_hex(const uint8_t* bytes, size_t count);
inline std::string control_hex(const std::vector<uint8_t>& bytes) {
    return control_hex(bytes.data(), bytes.size());
}
bool control_unhex(const std::string& text, std::vector<uint8_t>* out);
// The reply to one command line, as the socket would send it.
std::string control_command(const std::string& line);
// Listens on path (or $HANDSET_CONTROL; neither: nothing); false when the socket cannot be made.
bool control_start(const char* path);

}  // namespace sim
