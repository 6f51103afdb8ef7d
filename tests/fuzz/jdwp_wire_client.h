// A JDWP client for the debugger agent's wire targets: jrun --debug started as a child process
// on a free port, connections with their handshake, command packets out and replies in (events
// set aside), the IDs of the running program gathered once (threads, groups, classes with their
// methods and fields, objects, frames), and commands of every command set built from a reading
// of input bytes, with their arguments taken from those IDs or made up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jdwpfuzz {

// Starts jrun --debug on the peer classes' p.Prog (which then waits for ever); false when it
// does not come up.
bool start_vm(const std::string& jrun, const std::string& classes);
bool vm_alive();
void stop_vm();

struct Reply {
    bool ok;        // a reply came for the command
    uint16_t error; // its error code
    std::vector<uint8_t> data;
};

// The main connection (opened by start_vm). A command and its reply, within the deadline.
Reply command(uint8_t set, uint8_t cmd, const std::vector<uint8_t>& data, uint8_t flags = 0);
// The connection ends and another is made (with the handshake); false when none comes.
bool reconnect();
void disconnect();
// A connection of its own for transport tests: bytes out, then what comes back within the time
// (empty when the agent closes it); the first expected bytes are waited for up to 10 s. The main
// connection must be closed meanwhile.
std::vector<uint8_t> raw_session(const std::vector<std::vector<uint8_t>>& writes, int wait_ms,
                                 size_t expected = 0);
int port();

// The program's IDs, gathered on the main connection.
struct Ids {
    std::vector<uint32_t> threads, groups, classes, objects, arrays, strings, loaders;
    std::vector<uint32_t> methods, fields; // with the class each belongs to
    std::vector<uint32_t> method_class, field_class;
    std::vector<uint32_t> frames, frame_thread;
    uint32_t prog = 0, main_thread = 0;
};
const Ids& ids();
bool gather_ids();

// A reading of input bytes.
struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = v << 8 | byte();
        return v;
    }
    bool more() const { return n != 0; }
};

// A command of a known set (or any) with arguments from the input: its set, command and data.
// The commands that end the session, the program or its threads (Dispose, Exit, Stop,
// Interrupt, PopFrames) and the invocations (which may wait on the program for ever) are not made.
struct Command {
    uint8_t set, cmd;
    std::vector<uint8_t> data;
};
Command make_command(Input& in);
// An error code JDWP defines (0 included).
bool known_error(uint16_t error);
// Event requests the fuzz set (to clear them again), read from EventRequest.Set's replies.
void note_reply(const Command& c, const Reply& r);
// Back to a state the next input can count on: event requests cleared, the program resumed.
void settle();

} // namespace jdwpfuzz
