// browse prov push: a client provisioning document through the push listener of the WAP
// provisioning protocol as a pushed document, on a fake clock; a "provagent" service of the
// tool prints every UI request and answers the questions from the command line. With --agent
// the provisioning agent's application shows them instead (browse_prov_agent.cpp). With --sms
// the document comes as received short messages (SMS-DELIVER PDUs in hex) through the SMS
// service and its port-2948 push listener, the connectionless push reader and the push
// application that takes it, as a pushed document reaches the handset over SMS.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/engine/framework/net/nq_sms.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_prov_agent_texts.h"
#include "browser/framework/prov/wapbs/nq_wap_bs.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"

namespace {

const char* const kKinds[kNqProvRequestLast] = {
    "session-start", "login",  "boot-pin",      "confirmation", "text",           "select",
    "progress",      "progress-done", "notify", "session-end",  "activity-start", "activity-end",
};

struct Answers {
    std::vector<std::string> pins;
    size_t nextPin = 0;
    bool accept = true;
    std::string result;
} gAnswers;

uint32_t gNow = 1000;
uint32_t now_ms() {
    return gNow;
}

bool agent(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqProvUIEvent* u = NqProvGetUIEvent(request);
    *result = u != nullptr;
    if (!u) return false;
    uint16_t r = u->GetRequest();
    int32_t standard = -1;
    const char* text = u->GetPrompt(&standard);
    if (!text && standard >= 0) text = NqProvAgentPromptText(r, standard);
    std::string line = std::string("ui ") + (r < kNqProvRequestLast ? kKinds[r] : "none");
    if (r == kNqProvRequestProgress) line += " " + std::to_string(u->GetProgress()) + "%";
    if (text) line += std::string(" ") + text;
    printf("%s\n", line.c_str());
    NqProvHandler* h = u->GetHandler();
    if (r == kNqProvRequestNotify && text) gAnswers.result = text;
    if (!h) return false;
    if (r == kNqProvRequestSessionStart) {
        h->SessionStartAnswer(gAnswers.accept ? 0 : 1);
    } else if (r == kNqProvRequestBootPIN) {
        if (gAnswers.nextPin < gAnswers.pins.size())
            h->BootPINAnswer(gAnswers.pins[gAnswers.nextPin++].c_str());
        else
            h->Done();
    } else {
        h->Release(); // progress and notices stay until the steps end them
    }
    return false;
}

bool read_file(const char* path, std::string* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// "0791..." as bytes.
bool parse_hex(const char* text, std::vector<uint8_t>* out) {
    size_t n = strlen(text);
    if (!n || n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long v = strtoul(pair, &end, 16);
        if (*end || !isxdigit(uint8_t(pair[0])) || !isxdigit(uint8_t(pair[1]))) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

// Runs the queue and the clock until nothing is due and no bootstrap is left.
void settle() {
    for (int32_t rounds = 0; rounds < 100000; rounds++) {
        while (NqEvent_DispatchOne()) {
        }
        uint32_t ms = 0;
        if (!NqTimer_NextDue(&ms)) {
            if (!NqWapBS::Current()) return;
            ms = 1;
        }
        gNow += ms ? ms : 1;
        NqTimer_FireDue();
    }
}

} // namespace

void browse_prov_dispatch(const char* type, const std::string& bytes) {
    MimeHeaderList* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType, type);
    MimeHeaderSetString(headers, kHeaderXWapApplicationId, NqWapProvProtocol::kAppURI);
    NqMID* data = NqMidNew(int32_t(bytes.size()));
    memcpy(NqMidLock(data), bytes.data(), bytes.size());
    NqMidUnlock(data);
    // The push layer owns the headers and the data now.
    int32_t d = NqNetPush::Dispatch(nullptr, 1, headers, data, true, nullptr);
    if (d != NqNetPush::kDelivered && d != NqNetPush::kAckPending)
        fprintf(stderr, "browse: the push was not taken (%d)\n", d);
}

int browse_prov_push(int argc, char** argv) {
    const char* root = nullptr;
    const char* type = nullptr;
    const char* file = nullptr;
    int32_t writes = -1;
    bool withAgent = false;
    std::vector<std::vector<uint8_t>> sms;
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "--sms") && i + 1 < argc) {
            std::vector<uint8_t> pdu;
            if (!parse_hex(argv[++i], &pdu) || pdu.size() > 200) {
                fprintf(stderr, "browse: --sms takes an SMS-DELIVER PDU in hex, not %s\n", argv[i]);
                return 2;
            }
            sms.push_back(pdu);
            continue;
        }
        if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            char* end = nullptr;
            long k = strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || k < 1 || k > 1000000000L) {
                fputs("browse: --fail-after-writes takes a count from 1\n", stderr);
                return 2;
            }
            writes = int32_t(k);
            continue;
        }
        if (!strcmp(argv[i], "--agent")) {
            withAgent = true;
        } else if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--pin") && i + 1 < argc) {
            gAnswers.pins.push_back(argv[++i]);
        } else if (!strcmp(argv[i], "--answer") && i + 1 < argc &&
                   (!strcmp(argv[i + 1], "yes") || !strcmp(argv[i + 1], "no"))) {
            gAnswers.accept = !strcmp(argv[++i], "yes");
        } else if (!strcmp(argv[i], "--content-type") && i + 1 < argc) {
            type = argv[++i];
        } else if (argv[i][0] != '-' && !file) {
            file = argv[i];
        } else {
            fprintf(stderr, "browse: prov push takes [--root DIR] [--agent] [--pin PIN]... "
                            "[--answer yes|no] [--fail-after-writes K] (--content-type TYPE "
                            "FILE | --sms HEX...), not %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (!sms.empty() && (type || file || withAgent)) {
        fputs("browse: prov push --sms takes no --content-type, FILE or --agent\n", stderr);
        return 2;
    }
    if (sms.empty() && (!type || !file)) {
        fputs("browse: prov push needs --content-type TYPE and FILE, or --sms HEX...\n", stderr);
        return 2;
    }
    std::string bytes;
    if (sms.empty() && (!read_file(file, &bytes) || bytes.empty() || bytes.size() > 65535)) {
        fprintf(stderr, "browse: cannot read %s (or it is empty or over 65535 bytes)\n", file);
        return 2;
    }
    struct stat st;
    if (root && (stat(root, &st) != 0 || !S_ISDIR(st.st_mode))) {
        fprintf(stderr, "browse: %s is not a folder\n", root);
        return 2;
    }
    if (withAgent)
        return browse_prov_push_agent(root, writes, type, bytes, gAnswers.pins, gAnswers.accept);
    std::vector<std::string> loaded;
    if (root && !browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    NqFsHostFailAfterWrites(writes);
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqTimer_SetClock(now_ms);
    NqSysEvents_Start();
    NqConfigAdminStart();
    NqMMC_Start();
    NqWapBS_Start();
    NqWapProvPushStart();
    if (!NqService::IsRegistered("provagent")) NqService::RegisterProc("provagent", &agent);

    if (sms.empty()) {
        browse_prov_dispatch(type, bytes);
    } else {
        // The SMS service with its listeners as the network starts them, and the browser's push
        // application, which hands a provisioning document on to the protocol.
        NqSMSOpen();
        NetGSMSMSListenersStart();
        browse_push_print_start();
        for (const std::vector<uint8_t>& pdu : sms) {
            int32_t taken = NqSMSReceive(0, pdu.data(), int32_t(pdu.size()), 0);
            printf("sms %d\n", int(taken));
            fflush(stdout);
            while (NqEvent_DispatchOne()) {
            }
        }
    }
    settle();
    printf("result %s\n", gAnswers.result.empty() ? "none" : gAnswers.result.c_str());
    fflush(stdout);
    if (!sms.empty()) {
        browse_push_print_stop();
        NetGSMSMSListenersStop();
        NqSMSClose();
    }

    NqWapProvPushStop();
    NqWapBS_Stop();
    settle();
    NqMMC_Stop();
    NqConfigAdminStop();
    NqDB::CloseIdle(false); // the database's files are complete before they are copied out
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqTimer_SetClock(nullptr);
    NqEvent_Stop();
    bool cut = NqFsHostCut();
    NqFsHostFailAfterWrites(-1);
    if (root && !browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    if (cut) return 3; // a write was refused: the handset went off
    return gAnswers.result == "Update complete." ? 0 : 1;
}
