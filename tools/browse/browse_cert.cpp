// browse cert: the root certificate store on the host. The "phone:" keys that the Java side
// serves on the handset come from files below DIR/phone (a file's name is the key without
// "phone:", its content the value); the roots disabled with --root are kept below DIR/net (a
// file per "net:cert.id..." key, holding 1), so that later runs of browse request over the
// same folder refuse them.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseCertUsage[] =
    "       browse cert [--root DIR] verify CHAIN.pem | list | disable N\n"
    "\n"
    "cert    builds the root store from the built-in roots and the \"phone:\" keys in files\n"
    "        below DIR/phone (the file tls.x509.rootcert..0 holds the DER of that key), then:\n"
    "          verify CHAIN.pem             verified SUBJECT-OF-ROOT | unverified (the first\n"
    "                                       certificate is the server's, the others untrusted)\n"
    "          list                         N enabled|disabled SUBJECT for each root, then\n"
    "                                       end COUNT\n"
    "          disable N                    disabled KEY (the configuration key written; kept\n"
    "                                       in DIR/net for later runs) | fail\n";

namespace {

std::string read_file(const std::string& path, bool* ok) {
    std::ifstream f(path, std::ios::binary);
    *ok = bool(f);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}


const char* gRoot = nullptr; // --root DIR, or null

// A disabled root's key kept as DIR/net/NAME (the key without "net:") holding 1; nothing to
// keep without a folder.
bool keep_disabled(const char* root, const char* key) {
    if (!root) return true;
    if (strncmp(key, "net:", 4) != 0 || strchr(key + 4, '/')) return false;
    std::string dir = std::string(root) + "/net";
    mkdir(dir.c_str(), 0700);
    std::ofstream f(dir + "/" + (key + 4), std::ios::binary | std::ios::trunc);
    f << "1";
    return bool(f);
}

std::string text_of(NqMID* m) {
    if (!m) return "";
    std::string s(size_t(NqMidGetSize(m)), '\0');
    NqMidRead(m, 0, NqMidGetSize(m), s.data());
    NqMidUnref(m);
    if (!s.empty() && s.back() == 0) s.pop_back();
    return s;
}

// Every certificate of a PEM file, in order; false when one does not decode or parse.
bool read_chain(const char* path, std::vector<NqX509*>* certs) {
    bool ok = false;
    std::string text = read_file(path, &ok);
    if (!ok) {
        fprintf(stderr, "browse: cannot read %s\n", path);
        return false;
    }
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
        size_t stop = text.find(end, at);
        if (stop == std::string::npos) break;
        stop += end.size();
        NqMID* der = NqX509Decode(text.data() + at, int32_t(stop - at), kNqX509PEM);
        auto* cert = new NqX509(der, NqX509::kReleaseHandle);
        certs->push_back(cert);
        if (!cert->parsed()) {
            fprintf(stderr, "browse: %s: certificate %zu does not parse\n", path, certs->size());
            return false;
        }
        at = stop;
    }
    if (certs->empty()) fprintf(stderr, "browse: %s holds no certificate\n", path);
    return !certs->empty();
}

int run_verb(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "verify") {
        std::vector<NqX509*> certs;
        int rc = 2;
        if (read_chain(args[1].c_str(), &certs)) {
            std::vector<NqX509*> untrusted(certs.begin() + 1, certs.end());
            untrusted.push_back(nullptr);
            NqX509* root = NqSecurityVerify(certs[0], untrusted.data());
            if (root)
                printf("verified %s\n", text_of(root->GetSubject()).c_str());
            else
                printf("unverified\n");
            rc = 0;
        }
        for (NqX509* c : certs)
            delete c;
        return rc;
    }
    NqX509Store* store = AcquireGlobalRootStore();
    NqX509* all[64];
    int32_t enabled = NqSecurityGetCerts(store, all, 64, kNqCertsEnabled);
    int32_t n = NqSecurityGetCerts(store, all, 64, kNqCertsAll);
    int rc = 2;
    if (args.size() == 1 && args[0] == "list") {
        for (int32_t i = 0; i < n; i++)
            printf("%d %s %s\n", int(i), i < enabled ? "enabled" : "disabled",
                   text_of(all[i]->GetSubject()).c_str());
        printf("end %d\n", int(n));
        rc = 0;
    } else if (args.size() == 2 && args[0] == "disable") {
        char* rest = nullptr;
        long i = strtol(args[1].c_str(), &rest, 10);
        char key[NqX509::kKeySize + 1];
        if (rest && !*rest && i >= 0 && i < n && all[i]->GetKey(key) &&
            NqSecuritySetCertEnabled(all[i], false) && keep_disabled(gRoot, key)) {
            printf("disabled %s\n", key);
        } else {
            printf("fail\n");
        }
        rc = 0;
    } else {
        fputs("browse: cert takes verify CHAIN.pem, list or disable N\n", stderr);
    }
    NqSecurityReleaseRootStore();
    return rc;
}

} // namespace

bool browse_load_phone_keys(const char* root) {
    if (!root) return true;
    std::string dir = std::string(root) + "/phone";
    DIR* d = opendir(dir.c_str());
    bool ok = true;
    while (dirent* e = d ? readdir(d) : nullptr) {
        if (e->d_name[0] == '.') continue;
        bool read = false;
        std::string value = read_file(dir + "/" + e->d_name, &read);
        std::string key = std::string("phone:") + e->d_name;
        if (!read || !NqConfigSetBinary(key.c_str(), value.data(), int32_t(value.size()))) {
            fprintf(stderr, "browse: cannot serve %s\n", key.c_str());
            ok = false;
        }
    }
    if (d) closedir(d);
    // The roots disabled in earlier runs.
    dir = std::string(root) + "/net";
    if (!(d = opendir(dir.c_str()))) return ok;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' || strncmp(e->d_name, "cert.id", 7) != 0) continue;
        bool read = false;
        std::string value = read_file(dir + "/" + e->d_name, &read);
        std::string key = std::string("net:") + e->d_name;
        if (!read || !NqConfigSetBool(key.c_str(), value == "1")) {
            fprintf(stderr, "browse: cannot serve %s\n", key.c_str());
            ok = false;
        }
    }
    closedir(d);
    return ok;
}

int browse_cert(int argc, char** argv) {
    const char* root = nullptr;
    int at = 2;
    if (argc > 3 && !strcmp(argv[2], "--root")) {
        root = argv[3];
        at = 4;
    }
    std::vector<std::string> args(argv + at, argv + argc);
    gRoot = root;
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    NqSecurity_Start();
    int rc = browse_load_phone_keys(root) ? run_verb(args) : 2;
    NqSecurity_Stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}
