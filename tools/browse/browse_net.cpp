// browse net: the network layer's start and stop, its sinks, timer, status texts and push
// dispatch on the host, one command a line, with the framework timers on a clock that only the
// script moves.
#include "tools/browse/browse_net.h"
#include "tools/browse/browse_words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_status.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"

const char kBrowseNetUsage[] =
    "       browse net --script FILE\n"
    "\n"
    "net     starts the framework's events and the configuration service on a clock at 0 ms\n"
    "        that only the script moves, and runs FILE, one command a line:\n"
    "          net start | net stop         call STEP for each step, in order\n"
    "          status CODE                  status CODE ID TEXT (ID 0: no text)\n"
    "          timer post NAME DELAY        ok | fail (the network timer is not running)\n"
    "          timer cancel NAME            ok (also for one that fired) | fail (never posted)\n"
    "          wait MS                      fire NAME AT for each timer due, AT the clock in ms\n"
    "          device CODE PAYLOAD          call FUNCTION ARGS for each call it led to\n"
    "          push listen ID|URI           ok | fail (a number registers an id, else a URI)\n"
    "          push deliver [APPID]         pushed LISTENER | unclaimed (APPID: the\n"
    "                                       X-Wap-Application-Id text; none: no header)\n"
    "          reset BITS                   call FUNCTION for what a network reset cleared\n"
    "        Blank lines and lines starting with # are skipped; numbers are decimal or 0x hex.\n";

namespace {

uint32_t g_now;
uint32_t script_clock() {
    return g_now;
}

void deliver() {
    while (NqEvent_DispatchOne()) {
    }
}

// The stand-ins' calls since the last look, one line each.
void print_calls() {
    std::string log = engine_standin_log();
    engine_standin_reset_log();
    size_t at = 0;
    for (size_t end; (end = log.find(';', at)) != std::string::npos; at = end + 1)
        printf("call %s\n", log.substr(at, end - at).c_str());
}

void print_step(const char* step) {
    printf("call %s\n", step);
}

void fired(void* data) {
    printf("fire %s %u\n", static_cast<const std::string*>(data)->c_str(), g_now);
}

bool number(const std::string& s, int64_t* value) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = strtoll(s.c_str(), &end, 0);
    if (*end) return false;
    *value = v;
    return true;
}

// A listener that acknowledges every push and notes who took it.
class ScriptListener : public NqNetPush {
  public:
    explicit ScriptListener(const std::string& name) : fName(name) {}
    void onStreamStart(NqNetPushTxn*, int32_t, MimeHeaderList* headers) override {
        sTaker = fName;
        MimeHeaderFree(headers);
    }
    void onStreamData(NqNetPushTxn*, NqMID* data) override {
        if (data) NqMidUnref(data);
    }
    void onStreamEnd(NqNetPushTxn* txn) override {
        txn->AddRef();
        txn->ack(0);
    }
    std::string fName;
    static std::string sTaker;
};
std::string ScriptListener::sTaker;

class Script {
  public:
    ~Script() {
        for (ScriptListener* l : fListeners)
            l->Release();
    }
    bool Run(const std::vector<std::string>& w) {
        int64_t a = 0, b = 0;
        if (w[0] == "net" && w.size() == 2 && (w[1] == "start" || w[1] == "stop")) {
            NetSetStepObserver(print_step);
            if (w[1] == "start")
                NetStart();
            else
                NetStop();
            NetSetStepObserver(nullptr);
            engine_standin_reset_log();
            return true;
        }
        if (w[0] == "status" && w.size() == 2 && number(w[1], &a)) {
            int32_t id = NqNetStatusResID(int32_t(a));
            const char* text = NqNetStatusText(id);
            printf("status %s %d%s%s\n", w[1].c_str(), id, text ? " " : "", text ? text : "");
            return true;
        }
        if (w[0] == "timer" && w.size() == 4 && w[1] == "post" && number(w[3], &a)) {
            fNames.push_back(w[2]);
            uint32_t handle = gNetTimer ? NetTimerStart(int32_t(a), fired, &fNames.back()) : 0;
            if (handle) fTimers[w[2]] = handle;
            puts(handle ? "ok" : "fail");
            return true;
        }
        if (w[0] == "timer" && w.size() == 3 && w[1] == "cancel") {
            auto it = fTimers.find(w[2]);
            bool ok = it != fTimers.end() && gNetTimer;
            if (ok) {
                NetTimerCancel(it->second);
                fTimers.erase(it);
            }
            puts(ok ? "ok" : "fail");
            return true;
        }
        if (w[0] == "wait" && w.size() == 2 && number(w[1], &a) && a >= 0) {
            uint32_t left = uint32_t(a), due = 0;
            while (NqTimer_NextDue(&due) && due <= left) {
                g_now += due;
                left -= due;
                NqTimer_FireDue();
                deliver();
            }
            g_now += left;
            return true;
        }
        if (w[0] == "device" && w.size() == 3 && number(w[1], &a) && number(w[2], &b)) {
            engine_standin_reset_log();
            if (NqEvent_PostLegacy(int32_t(a), int32_t(b)) != 0 && gWapSink) {
                // A code of the stack's own (79 and the like) goes to the WAP sink directly.
                NqEvent* e = new NqEvent(kCustom_NqEvent, gWapSink->getSinkID());
                e->setFast16(uint16_t(a));
                e->setFast32(uint32_t(b));
                NqEvent::Post(e);
            }
            deliver();
            print_calls();
            return true;
        }
        if (w[0] == "push" && w.size() == 3 && w[1] == "listen") {
            auto* l = new ScriptListener(w[2]);
            fListeners.push_back(l);
            uint32_t id;
            bool ok = NqNetPush::ParseAppID(w[2].c_str(), &id) ? l->SetAppID(id)
                                                               : l->SetAppURI(l->fName.c_str());
            puts(ok ? "ok" : "fail");
            return true;
        }
        if (w[0] == "push" && (w.size() == 2 || w.size() == 3) && w[1] == "deliver") {
            MimeHeaderList* headers = MimeHeaderNew();
            if (w.size() == 3) MimeHeaderAdd(headers, "X-Wap-Application-Id", w[2].c_str());
            ScriptListener::sTaker.clear();
            engine_standin_reset_log();
            int32_t r =
                NqNetPush::Dispatch(nullptr, ++fPushID, headers, NqMidNew(1), true, nullptr);
            deliver();
            engine_standin_reset_log();
            if (r >= NqNetPush::kNoListener || ScriptListener::sTaker.empty())
                puts("unclaimed");
            else
                printf("pushed %s\n", ScriptListener::sTaker.c_str());
            return true;
        }
        if (w[0] == "reset" && w.size() == 2 && number(w[1], &a) && a >= 0 && a <= 0xFFFF) {
            engine_standin_reset_log();
            NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
            n.SetNetworkReset(uint16_t(a));
            NqSysEvents_Broadcast(&n);
            deliver();
            print_calls();
            return true;
        }
        return false;
    }

  private:
    std::deque<std::string> fNames; // the timers' data: stable addresses
    std::map<std::string, uint32_t> fTimers;
    std::vector<ScriptListener*> fListeners;
    uint32_t fPushID = 0;
};

int run(const std::vector<std::string>& lines, const char* path) {
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqTimer_SetClock(script_clock);
    NqSysEvents_Start();
    NqConfigAdminStart();
    engine_standin_reset_log();
    volatile int rc = 0;
    {
        Script script;
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            std::string text = lines[n];
            std::vector<std::string> words = browse_words(&text);
            if (browse_passed_over(words)) continue;
            NQ_TRY(frame) {
                if (!script.Run(words)) rc = 1;
            }
            NQ_CATCH(frame) {
                rc = 1;
            }
            NQ_END_TRY
            fflush(stdout);
            if (rc)
                fprintf(stderr, "browse: %s:%zu: not a command: %s\n", path, n + 1, text.c_str());
        }
        NetStop();
        deliver();
    }
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqTimer_SetClock(nullptr);
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}

} // namespace

int browse_net(int argc, char** argv) {
    if (argc != 4 || strcmp(argv[2], "--script") != 0) {
        fputs("browse: net takes --script FILE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[3]);
    if (!in) {
        fprintf(stderr, "browse: cannot read %s\n", argv[3]);
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return run(lines, argv[3]);
}
