// browse prov: a script of provisioning operations on one session over the shipped parameter
// maps and the configuration service, one answer a line; every configuration change event
// prints "changes N" (its number of changes) and every network-reset notification
// "network-reset".
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_words.h"

const char kBrowseProvUsage[] =
    "prov    runs FILE's provisioning operations on one session (protocol \"wp\" version\n"
    "        \"1.0\" until a session line says otherwise) over the shipped parameter maps and\n"
    "        the configuration service, one answer a line:\n"
    "          map wp|mmc NAME      key KEY type T access RIGHTS | refused 6 (T: node, int,\n"
    "                               chr, bin, xml, bool; RIGHTS: add, delete, exec, get,\n"
    "                               replace joined by ',', or -)\n"
    "          session wp|mmc       ok (the session so far is closed: what it did not commit\n"
    "                               is rolled back)\n"
    "          open NAME            ok | status N\n"
    "          write NAME VALUE     ok | status N (VALUE: the rest of the line; kept until\n"
    "                               the commit)\n"
    "          read NAME            value TEXT | status N\n"
    "          delete NAME          ok | status N\n"
    "          commit               ok | status N\n"
    "          post KIND [prompt N] [format F] [choice C]... [progress N] [text TEXT]\n"
    "                               the session posts a UI request: ok | refused (KIND:\n"
    "                               session-start, login, boot-pin, confirmation, text,\n"
    "                               select, progress, progress-done, notify, session-end,\n"
    "                               activity-start, activity-end; TEXT, the rest of the\n"
    "                               line, is the prompt)\n"
    "        Every configuration change event prints changes N, every network-reset\n"
    "        notification network-reset, every UI request the \"provagent\" service takes\n"
    "        ui KIND [prompt N | text TEXT] [format F] [choices C|C...] [progress N], before\n"
    "        the next line runs.\n"
    "        --root DIR: the suite's /sys is DIR's files (the configuration's database),\n"
    "        read before the run and written back after it.\n"
    "        --fail-after-writes K: the K-th write of the file layer is its last one; the\n"
    "        tool stops with status 3 after the line that made a refused write.\n"
    "prov    push: FILE (a client provisioning document of Content-Type TYPE) through the\n"
    "        provisioning push listener as a pushed document; each UI request prints\n"
    "        ui KIND TEXT, the questions answered by --answer (yes by default) and the PIN\n"
    "        requests by the --pin values in turn, then result TEXT (the last notice);\n"
    "        status 0 for \"Update complete.\", else 1. --agent: the provisioning agent's\n"
    "        own application shows them on a 176x208 screen and the tool presses its dialogs'\n"
    "        soft keys (key soft1|soft2), typing each PIN into the PIN dialog; prints\n"
    "        app provagentapp running|closed as the agent starts and closes it.\n";

namespace {

class ProvSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqConfigChangeEvent::FromEvent(e)) {
            int32_t n = 0;
            NqConfigChangeEvent::EnumChanges(
                e,
                [](const char*, int32_t, void* user, int32_t) {
                    (*static_cast<int32_t*>(user))++;
                    return true;
                },
                &n);
            printf("changes %d\n", n);
            return true;
        }
        if (NqSysNotifyEvent::GetBits(e) & NqSysNotifyEvent::kNetworkReset_ChangeBit)
            printf("network-reset\n");
        return true;
    }
};

const char* const kTypes[] = {"node", "int", "chr", "bin", "xml", "bool"};

const char* const kRequests[kNqProvRequestLast] = {
    "session-start", "login",  "boot-pin",      "confirmation", "text",           "select",
    "progress",      "progress-done", "notify", "session-end",  "activity-start", "activity-end",
};

// The "provagent" service of the tool: prints the UI request a service event carries.
bool provagent(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqProvUIEvent* u = NqProvGetUIEvent(request);
    *result = u != nullptr;
    if (!u) return false;
    uint16_t r = u->GetRequest();
    std::string line = std::string("ui ") + (r < kNqProvRequestLast ? kRequests[r] : "none");
    int32_t standard = -1;
    const char* prompt = u->GetPrompt(&standard);
    if (prompt) line += std::string(" text ") + prompt;
    else if (standard >= 0) line += " prompt " + std::to_string(standard);
    if (const char* f = u->GetFormat()) line += std::string(" format ") + f;
    if (u->ChoiceCount() > 0) {
        line += " choices ";
        const char* const* c = u->LockChoices();
        for (int32_t i = 0; c && c[i]; i++) line += (i ? "|" : "") + std::string(c[i]);
        u->UnlockChoices();
    }
    if (r == kNqProvRequestProgress) line += " progress " + std::to_string(u->GetProgress());
    printf("%s\n", line.c_str());
    return false;
}

std::string rights(uint32_t bits) {
    static const char* const kNames[] = {"add", "delete", "exec", "get", "replace"};
    std::string s;
    for (int32_t i = 0; i < 5; i++) {
        if (!(bits & (1u << i))) continue;
        if (!s.empty()) s += ",";
        s += kNames[i];
    }
    return s.empty() ? "-" : s;
}

// The rest of the line after the first n words.
std::string rest(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n; i++) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) return "";
        at = text.find(' ', at);
        if (at == std::string::npos) return "";
    }
    return at + 1 <= text.size() ? text.substr(at + 1) : "";
}

void deliver() {
    while (NqEvent_DispatchOne()) {
    }
    fflush(stdout);
}

struct Run {
    NqProvSessionImpl* session = nullptr;

    void open(const char* protocol) {
        delete session;
        session = new NqProvSessionImpl(protocol, strcmp(protocol, "wp") ? "" : "1.0", true);
        session->Launch();
    }
    void status() { printf("status %d\n", session->Status()); }

    bool line(const std::vector<std::string>& w, const std::string& text) {
        const std::string& op = w[0];
        if (op == "map" && w.size() == 3 && (w[1] == "wp" || w[1] == "mmc")) {
            NqProvParamMap* d =
                NqProvParamMap::OpenByName(w[1].c_str(), w[1] == "wp" ? "1.0" : "", w[2].c_str());
            if (!d) {
                printf("refused %d\n", kNqProvNoParam);
                return true;
            }
            printf("key %s type %s access %s\n", d->Key(), kTypes[d->Type()],
                   rights(d->Access()).c_str());
            delete d;
            return true;
        }
        if (op == "session" && w.size() == 2 && (w[1] == "wp" || w[1] == "mmc")) {
            open(w[1].c_str());
            printf("ok\n");
            return true;
        }
        if (op == "commit" && w.size() == 1) {
            if (session->Commit()) printf("ok\n");
            else status();
            return true;
        }
        if ((op == "open" || op == "read" || op == "delete") && w.size() == 2) {
            session->SetStatus(kNqProvOK);
            NqProvParamImpl* p = session->OpenParam(w[1].c_str());
            if (!p) return status(), true;
            if (op == "open") {
                printf("ok\n");
            } else if (op == "delete") {
                if (p->Delete()) printf("ok\n");
                else status();
            } else if (p->OpenRead(true)) {
                std::string v;
                char buf[256];
                int32_t n;
                while ((n = p->Read(buf, int32_t(sizeof buf))) > 0) v.append(buf, size_t(n));
                p->CloseRead();
                printf("value %s\n", v.c_str());
            } else {
                status();
            }
            return true;
        }
        if (op == "post" && w.size() >= 2) {
            int32_t kind = 0;
            while (kind < kNqProvRequestLast && w[1] != kRequests[kind]) kind++;
            if (kind == kNqProvRequestLast) return false;
            NqProvUIEvent* u = new NqProvUIEvent(uint16_t(kind));
            bool ok = true;
            for (size_t i = 2; i < w.size() && ok; i += 2) {
                if (w[i] == "text") {
                    ok = u->SetPromptText(rest(text, i + 1).c_str());
                    break;
                }
                if (i + 1 >= w.size()) return delete u, false;
                const char* v = w[i + 1].c_str();
                if (w[i] == "prompt") ok = u->SetPromptStd(atoi(v));
                else if (w[i] == "format") ok = u->SetFormat(v);
                else if (w[i] == "choice") ok = u->AddChoice(v);
                else if (w[i] == "progress") ok = u->SetProgress(atoi(v));
                else return delete u, false;
            }
            if (!ok) {
                delete u;
                printf("refused\n");
                return true;
            }
            session->Post(u);
            printf("ok\n");
            return true;
        }
        if (op == "write" && w.size() >= 2) {
            session->SetStatus(kNqProvOK);
            NqProvParamImpl* p = session->OpenParam(w[1].c_str());
            std::string v = rest(text, 2);
            if (p && p->OpenWrite("text/plain", true) && p->Write(v.data(), int32_t(v.size())) &&
                p->CloseWrite(false))
                printf("ok\n");
            else
                status();
            return true;
        }
        return false;
    }
};

} // namespace

int browse_prov(int argc, char** argv) {
    if (argc > 2 && !strcmp(argv[2], "push")) return browse_prov_push(argc, argv);
    const char* root = nullptr;
    const char* script = nullptr;
    int32_t writes = -1;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            char* end = nullptr;
            long k = strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || k < 1 || k > 1000000000L) {
                fputs("browse: --fail-after-writes takes a count from 1\n", stderr);
                return 2;
            }
            writes = int32_t(k);
        } else {
            fprintf(stderr,
                    "browse: prov takes --root DIR, --script FILE and --fail-after-writes K, "
                    "not %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (!script) {
        fputs("browse: prov needs --script FILE\n", stderr);
        return 2;
    }
    struct stat st;
    if (root && (stat(root, &st) != 0 || !S_ISDIR(st.st_mode))) {
        fprintf(stderr, "browse: %s is not a folder\n", root);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    std::vector<std::string> loaded;
    if (root && !browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    NqFsHostFailAfterWrites(writes);
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    NqMMC_Start();
    if (!NqService::IsRegistered("provagent")) NqService::RegisterProc("provagent", &provagent);
    ProvSink* sink = new ProvSink;
    NqSysEvents_Subscribe(sink->getSinkID(), nullptr);
    for (const char* ns : {"browser:", "phone:", "auth:", "app:"})
        NqConfigAddListener(ns, sink->getSinkID());
    int rc = 0;
    {
        Run run;
        run.open("wp");
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            std::string text = lines[n];
            std::vector<std::string> w = browse_words(&text);
            if (browse_passed_over(w)) continue;
            if (!run.line(w, text)) {
                fprintf(stderr, "browse: %s:%zu: not a provisioning operation\n", script, n + 1);
                rc = 1;
            }
            deliver();
            if (rc == 0 && NqFsHostCut()) rc = 3; // a write was refused: the handset went off
        }
        delete run.session;
    }
    deliver();
    NqConfigRemoveAllListeners(sink->getSinkID());
    NqSysEvents_Unsubscribe(sink->getSinkID());
    sink->Release();
    NqMMC_Stop();
    NqConfigAdminStop();
    NqDB::CloseIdle(false); // the database's files are complete before they are copied out
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    if (rc != 3 && NqFsHostCut()) rc = 3;
    NqFsHostFailAfterWrites(-1);
    if (root && !browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    return rc;
}
