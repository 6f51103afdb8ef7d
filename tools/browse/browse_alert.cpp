// browse alert: a script of alert operations on the fake clock, over the alert database of one
// folder (the suite's "/sys"), one answer a line; every show or hide request to the service
// "alert" prints "show ID" / "hide ID" and every listener call for a removal "removed ID". With
// --fail-after-writes K the K-th write of the file layer is its last one and the tool stops
// there, as a handset that loses power would.
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/alert/nq_alert_list.h"
#include "browser/framework/alert/nq_alert_policy.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/text/nq_string.h"

const char kBrowseAlertUsage[] =
    "alert   runs FILE's alert operations on a fake clock that starts at 0 ms, over the alert\n"
    "        database kept in DIR (the suite's \"/sys\"; without --root nothing is kept), one\n"
    "        answer a line:\n"
    "          app PRIORITY     the front application's activity priority (HIGH, MEDIUM, LOW)\n"
    "          post TYPE SOURCE LEVEL TITLE [expires SECONDS] [combo]   -> alert ID\n"
    "                           LEVEL is LOW, MEDIUM, HIGH, CRITICAL or 1-4\n"
    "          respond ID SELECTOR   answers with response SELECTOR (65535 the default) -> ok\n"
    "          remove ID        -> ok\n"
    "          wait MS          the clock moves on; due expiries run\n"
    "          restart          stops and starts the alert list (what is stored stays)\n"
    "          list             -> alert ID TYPE LEVEL TITLE lines by priority, then end COUNT\n"
    "        Show and hide requests print show ID / hide ID, removals removed ID. An operation\n"
    "        the list refuses answers fail.\n";

namespace {

uint32_t gMs;
uint32_t fake_ms() {
    return gMs;
}
constexpr uint32_t kEpoch = 1700000000;
uint32_t fake_seconds() {
    return kEpoch + gMs / 1000;
}

bool number(const std::string& s, uint32_t* out) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    unsigned long v = strtoul(s.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

bool level(const std::string& s, int32_t* out) {
    static const char* const kNames[] = {"LOW", "MEDIUM", "HIGH", "CRITICAL"};
    for (int32_t i = 0; i < 4; i++)
        if (s == kNames[i]) {
            *out = i + 1;
            return true;
        }
    uint32_t n = 0;
    if (number(s, &n) && n >= 1 && n <= 4) {
        *out = int32_t(n);
        return true;
    }
    return false;
}

bool print_request(int32_t verb, const char*, void*, NqEvent* e) {
    if (verb != NqEventHandler::kHandle_Verb || !e) return false;
    NqAlertImpl* a = NqAlertPolicy::RequestAlert(e);
    printf("%s %u\n", NqAlertPolicy::RequestKind(e) == kNqAlertRequestShow ? "show" : "hide",
           a ? a->getLUID() : 0);
    delete e;
    return true;
}

void print_removal(int32_t code, NqAlertImpl* a, void*) {
    if (code == kNqAlertRemoved) printf("removed %u\n", a->getLUID());
}

void start_list() {
    NqAlertList::AddListener(print_removal, nullptr);
    NqAlertList::Init();
}

void run_due() {
    NqTimer_FireDue();
    while (NqEvent_DispatchOne()) {
    }
}

// The texts given to `app` live as long as the run.
std::vector<std::string>& priorities() {
    static std::vector<std::string> kept;
    return kept;
}

// 0 done, 1 a bad line.
int run_line(const std::vector<std::string>& w, std::string* error) {
    uint32_t n = 0, m = 0;
    if (w[0] == "app" && w.size() == 2) {
        priorities().reserve(64);
        if (priorities().size() == priorities().capacity()) {
            *error = "too many app lines";
            return 1;
        }
        priorities().push_back(w[1]);
        NqAlertSetCurrentApp(priorities().back().c_str());
        printf("ok\n");
        return 0;
    }
    if (w[0] == "post" && w.size() >= 5) {
        int32_t lvl = 0;
        if (!level(w[3], &lvl)) {
            *error = "post: a level is LOW, MEDIUM, HIGH, CRITICAL or 1-4";
            return 1;
        }
        uint32_t expires = 0;
        bool hasExpiry = false, combo = false;
        for (size_t i = 5; i < w.size(); i++) {
            if (w[i] == "expires" && i + 1 < w.size() && number(w[i + 1], &expires)) {
                hasExpiry = true;
                i++;
            } else if (w[i] == "combo") {
                combo = true;
            } else {
                *error = "post TYPE SOURCE LEVEL TITLE [expires SECONDS] [combo]";
                return 1;
            }
        }
        NqAlertImpl* a = NqAlertCreate(w[4].c_str(), w[4].c_str(), w[1].c_str(), lvl, w[2].c_str());
        if (!a) {
            printf("fail\n");
            return 0;
        }
        if (hasExpiry) NqAlertSetExpirySeconds(a, fake_seconds() + expires);
        uint32_t id = combo ? NqAlertPostCombo(a) : NqAlertPost(a);
        NqAlertRelease(a);
        if (id)
            printf("alert %u\n", id);
        else
            printf("fail\n");
        return 0;
    }
    if (w[0] == "respond" && w.size() == 3 && number(w[1], &n) && number(w[2], &m) && m <= 0xFFFF) {
        printf(NqAlertRespond(n, uint16_t(m)) ? "ok\n" : "fail\n");
        return 0;
    }
    if (w[0] == "remove" && w.size() == 2 && number(w[1], &n)) {
        printf(NqAlertRemove(n) ? "ok\n" : "fail\n");
        return 0;
    }
    if (w[0] == "wait" && w.size() == 2 && number(w[1], &n)) {
        // Timer by timer, so that each due expiry runs at its time.
        for (int32_t guard = 0; guard < 1000000; guard++) {
            uint32_t due = 0;
            if (!NqTimer_NextDue(&due) || due > n) {
                gMs += n;
                break;
            }
            gMs += due;
            n -= due;
            run_due();
        }
        run_due();
        printf("ok\n");
        return 0;
    }
    if (w[0] == "restart" && w.size() == 1) {
        NqAlertList::Terminate();
        NqDB::CloseIdle(false);
        start_list();
        printf("ok\n");
        return 0;
    }
    if (w[0] == "list" && w.size() == 1) {
        int32_t count = 0;
        NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterAll);
        while (NqAlertImpl* a = walk.next()) {
            NqString type, title;
            a->getText(kNqAlertFieldType, &type);
            a->getText(kNqAlertFieldTitle, &title);
            printf("alert %u %s %d %s\n", a->getLUID(), type.text(), a->getPriority(), title.text());
            a->Release();
            count++;
        }
        printf("end %d\n", count);
        return 0;
    }
    *error = "unknown or malformed operation: " + w[0];
    return 1;
}

} // namespace

int browse_alert(int argc, char** argv) {
    const char* root = nullptr;
    const char* script = nullptr;
    uint32_t writes = 0;
    bool cut = false;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            if (!number(argv[++i], &writes) || writes < 1 || writes > 0x7FFFFFFF) {
                fprintf(stderr, "browse: --fail-after-writes takes a count from 1\n");
                return 2;
            }
            cut = true;
        } else {
            fprintf(stderr, "browse: alert takes --root DIR, --script FILE and --fail-after-writes K, not %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (!script) {
        fputs("browse: alert needs --script FILE\n", stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    std::vector<std::string> loaded;
    if (root && !browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    NqFsHostFailAfterWrites(cut ? int32_t(writes) : -1);
    int rc = 0;
    {
        NqInitObject::InitToLevel(NqInitObject::kDB);
        NqDB_Start();
        NqSetCurrAppCtx(0);
        bool events = !NqEvent_Started();
        if (events) NqEvent_Start();
        NqTimer_SetClock(fake_ms);
        NqAlertList::SetClock(fake_seconds);
        NqEventHandler::Register("alert", print_request, nullptr, NqEventHandler::kGlobal_Search);
        start_list();
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            std::string line = lines[n];
            std::vector<std::string> w = browse_words(&line);
            if (browse_passed_over(w)) continue;
            std::string error;
            rc = run_line(w, &error);
            fflush(stdout);
            if (rc == 1) fprintf(stderr, "browse: %s:%zu: %s\n", script, n + 1, error.c_str());
            if (rc == 0 && NqFsHostCut()) rc = 3; // a write was refused
        }
        NqAlertList::Terminate();
        NqEventHandler::Unregister("alert", NqEventHandler::kGlobal_Search);
        NqEvent_FlushSystemQueue();
        if (events) NqEvent_Stop();
        NqTimer_SetClock(nullptr);
        NqAlertList::SetClock(nullptr);
        NqDB_Stop();
        NqInitObject::TerminateToLevel(NqInitObject::kMemoryManager);
    }
    if (rc != 3 && NqFsHostCut()) rc = 3;
    NqFsHostFailAfterWrites(-1);
    if (root && !browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    return rc;
}
