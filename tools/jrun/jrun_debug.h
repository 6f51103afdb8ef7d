// jrun --debug: the program as a debuggable process, and the host's 127.0.0.1:PORT forwarded to
// the debugger agent's socket inside the handset.
#pragma once

#include <string>
#include <vector>

// Opens the host's listening socket (before the handset runs); false with a message in why.
bool jrun_debug_listen(const std::vector<std::string>& options, std::string* why);
bool jrun_debugging();
// Inside the handset, before the VM is created: the TCP stack (always) and, when debugging, the
// forwarding thread.
void jrun_debug_start_network();
// On the VM's main thread once System is initialised: the option strings of the process, the
// debugger thread, and the wait for a debugger when the options ask for it.
void jrun_debug_start_agent();
// On the program's thread when its main is done: VM_DEATH to a connected debugger, forwarded
// before the run ends.
void jrun_debug_end();
