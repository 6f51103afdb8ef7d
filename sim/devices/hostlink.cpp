// The engineering host port: the development host's line for commands that the handset's own
// software answers (the "net ...", "obex ...", "browser ..." and "config ..." commands of the control socket). A
// 16-byte register block at 0xFFFDE000 that the handset polls: 0x0 status (bit 0: a command is
// waiting), 0x4 the next byte of the command (0xFFFFFFFF after its end), 0x8 a byte of the answer,
// 0xC writing 1 ends the answer. The control socket's handler waits up to 5 s for the answer.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/hostlink/hostlink_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

std::mutex g_lock;
std::condition_variable g_answered;
std::string g_command, g_answer, g_partial;
size_t g_read_at;
bool g_waiting, g_done;
bool g_polled; // the handset's software polls the port
constexpr auto kAnswerWait = std::chrono::seconds(5);

uint32_t port_read(void*, uint32_t off, unsigned) {
    std::lock_guard<std::mutex> lk(g_lock);
    g_polled = true;
    if (off == HOSTPORT_STATUS) return g_waiting ? HOSTPORT_COMMAND_WAITING : 0u;
    if (off == HOSTPORT_COMMAND) {
        if (!g_waiting || g_read_at >= g_command.size()) return HOSTPORT_END;
        return uint8_t(g_command[g_read_at++]);
    }
    return 0;
}

void port_write(void*, uint32_t off, uint32_t value, unsigned) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_waiting) return;
    if (off == HOSTPORT_ANSWER && g_partial.size() < 4096) g_partial += char(value);
    if (off == HOSTPORT_ANSWER_END && value == 1) {
        g_answer = g_partial;
        g_waiting = false;
        g_done = true;
        g_answered.notify_all();
    }
}

const DeviceOps kOps = {port_read, port_write};

std::string command(const std::string& device, const std::vector<std::string>& args) {
    std::string line = device;
    for (const std::string& a : args)
        line += " " + a;
    std::unique_lock<std::mutex> lk(g_lock);
    if (g_waiting) return "error " + device + ": the handset is still busy with a command";
    g_command = line;
    g_read_at = 0;
    g_partial.clear();
    g_done = false;
    g_waiting = true;
    if (!g_answered.wait_for(lk, kAnswerWait, [] { return g_done; })) {
        g_waiting = false;
        return "error " + device + ": the handset does not answer (is its IP stack running?)";
    }
    return g_answer;
}

std::string net(const std::vector<std::string>& args) {
    return command("net", args);
}

std::string obex(const std::vector<std::string>& args) {
    return command("obex", args);
}

std::string browser(const std::vector<std::string>& args) {
    return command("browser", args);
}

std::string config(const std::vector<std::string>& args) {
    return command("config", args);
}

} // namespace

std::string hostlink_command(const std::string& device, const std::vector<std::string>& args) {
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (!g_polled) return "error " + device + ": the handset does not poll its host port";
    }
    return command(device, args);
}

void hostlink_model_init() {
    map_device(regblock::engineering_port.phys, regblock::engineering_port.length, &kOps, nullptr,
               "engineering host port");
    control_register("net", net,
                     "pktio DLCI LOCAL PEER | show | udp-echo PORT (answered by the handset)");
    control_register("obex", obex,
                     "start usb|irda|bt (the three servers with flash roots) | state (answered "
                     "by the handset)");
    control_register("browser", browser,
                     "open URL (the browser opens the page) | state (started, engine steps, "
                     "budget: used bytes, blocks, budget, block limit, low) | save NAME (the "
                     "page shown kept as a saved page: its snap:// URL) (answered by the "
                     "handset's browser)");
    control_register("config", config,
                     "get KEY (the setting's type and value in the browser suite's "
                     "configuration store; data only by its length) (answered by the handset's "
                     "browser suite)");
}

} // namespace sim
