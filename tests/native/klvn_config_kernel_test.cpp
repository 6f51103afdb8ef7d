// The configuration bridges on a booted VM with the class library: provisioning exported to and
// imported from the Java ConfigManager (read back on the Java side), the first start's
// bootstrap run by the configuration service's start, the "phone" store served by Java, the
// reload, the reset request, the provisioning launch, and the natives.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_config.h"
#include "ruda/klvn/devlayer/entry/dev_entry.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"
#include "tests/native/native_call.h"
#include "tests/native/suite_flash.h"

extern "C" {
u8 klvn_native_reloadProvisioning(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_exportAllConfig(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_readConfigString(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_hasConfigString(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_runMMCDocument(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_setConfigFlag(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using namespace nativetest;

ObjHandle* manager() {
    ObjHandle* cm = DevGetConfigManager();
    KCHECK(cm && DevGetConfigManager() == cm);
    return cm;
}

std::string mmc(const char* service, const char* key) {
    return text_of(vm_callMethod(nullptr, manager(), "getMMCValue",
                                 "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                                 str(service), str(key)));
}

void put_mmc(const char* service, const char* key, const char* value) {
    vm_callMethod(nullptr, manager(), "putMMCValue",
                  "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", str(service),
                  str(key), str(value));
}

std::string phone(const char* path) {
    return text_of(vm_callMethod(nullptr, manager(), "getPhoneValue",
                                 "(Ljava/lang/String;)Ljava/lang/String;", str(path)));
}

u32 counter(const char* method) {
    return vm_callMethod(nullptr, manager(), method, "()I");
}

std::string config(const char* key) {
    char text[256];
    int32_t length = int32_t(sizeof text);
    if (!NqConfigGetStringBuf(key, text, &length) || length > int32_t(sizeof text)) return "<none>";
    return text;
}

// The suite's heap and its configuration service, started as the life cycle starts them: the
// service's start tells the Java side, registers the "phone:" store and imports the bootstrap.
void start_config(bool restart = false) {
    if (restart)
        suite_flash_restart(); // the flash as the last run left it
    else
        suite_flash_start(); // the default namespaces live in its files
    if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqConfigAdminStart();
}

// The suite's provisioning beside settings of other namespaces.
void provision() {
    start_config();
    KCHECK(NqConfigSetInt("browser:pxlogical.proxy.port", 5));
    KCHECK(NqConfigSetString("browser:access.apn", "internet"));
    KCHECK(NqConfigSetBinary("browser:bootstrap.enabled", "\x07", 1));
    KCHECK(NqConfigSetBinary("browser:access.cert", "abc", 3));
    KCHECK(NqConfigSetString("app:application.name", "wap"));
    KCHECK(NqConfigSetString("ui:theme", "dark"));
}

} // namespace

// The export gives integers as text, one-byte binary values as "1" and leaves longer ones out;
// the full export gives them as "<binary data>" and takes every namespace.
TEST(KlvnConfig, ExportsAsTheJavaSideReadsThem) {
    vmtest::run([] {
        provision();
        KCHECK(DevExportProvisioning() == 0);
        const char* wap = "net.veltra.svc.WAP";
        expect("port", mmc(wap, "pxlogical.proxy.port"), "5");
        expect("apn", mmc(wap, "access.apn"), "internet");
        expect("one byte", mmc(wap, "bootstrap.enabled"), "1");
        expect("three bytes", mmc(wap, "access.cert"), "null");
        expect("other prefix", mmc(wap, "app:application.name"), "wap");
        expect("not provisioning", mmc(wap, "ui:theme"), "null");

        ObjHandle* c = vmtest::load_linked("com/veltra/svc/klvn/ConfigExport", nullptr);
        ObjHandle* holder = gc_newObject(c);
        KCHECK(holder);
        call(klvn_native_exportAllConfig, {ptr_word(holder)});
        KCHECK(!vm_exceptionPending());
        ObjHandle* keys = word_ptr<ObjHandle>(native_fields(holder)[0]);
        ObjHandle* values = word_ptr<ObjHandle>(native_fields(holder)[1]);
        KCHECK(keys && values && handle_array_length(keys) == handle_array_length(values));
        std::map<std::string, std::string> all;
        for (u32 i = 0; i < handle_array_length(keys); i++)
            all[text_of(object_data<u32>(keys)[i])] = text_of(object_data<u32>(values)[i]);
        std::map<std::string, std::string> want = {{"app:application.name", "wap"},
                                                   {"browser:access.apn", "internet"},
                                                   {"browser:access.cert", "<binary data>"},
                                                   {"browser:bootstrap.enabled", "1"},
                                                   {"browser:bootstrappedFlag", "true"},
                                                   {"browser:pxlogical.proxy.port", "5"},
                                                   {"phone:napdef..0.bearer..0", "GSM-GPRS"},
                                                   {"phone:napdef..0.internet", "1"},
                                                   {"phone:napdef..0.name", "Internet"},
                                                   {"phone:napdef..0.napid", "INTERNET"},
                                                   {"ui:theme", "dark"}};
        KCHECK(all == want);
        // Nothing to export: both fields null, no exception.
        // The settings persist across a restart: the reset request empties them at the stop,
        // and the next start's bootstrap sets its flag again and the factory access point
        // comes back.
        NqConfigRequestReset();
        NqConfigAdminStart();
        expect("factory access point again", config("phone:napdef..0.napid"), "INTERNET");
        KCHECK(NqConfigDelete("browser:bootstrappedFlag") && NqConfigDelete("phone:napdef"));
        call(klvn_native_exportAllConfig, {ptr_word(holder)});
        KCHECK(!vm_exceptionPending() && !native_fields(holder)[0] && !native_fields(holder)[1]);
    });
}

// Values are set in one transaction: null values are skipped, a failed write sets nothing.
TEST(KlvnConfig, AppliedValuesAreAllOrNothing) {
    vmtest::run([] {
        start_config();
        const char* keys[] = {"browser:a", "browser:b", "browser:c", "browser:d"};
        const char* values[] = {"1", "2", nullptr, "4"};
        KCHECK(DevApplyConfigValues(keys, values, 4));
        expect("a", config("browser:a"), "1");
        expect("d", config("browser:d"), "4");
        KCHECK(NqConfigGetType("browser:c") == kNqConfigUndefined);
        const char* bad[] = {"browser:e", "browser:bad.", "browser:f"}; // a trailing separator
        const char* bad_values[] = {"5", "6", "7"};
        KCHECK(!DevApplyConfigValues(bad, bad_values, 3));
        KCHECK(NqConfigGetType("browser:e") == kNqConfigUndefined);
        KCHECK(NqConfigGetType("browser:f") == kNqConfigUndefined);
        KCHECK(NqConfigGetType("browser:bad") == kNqConfigUndefined);
    });
}

// The service's first start imports the browser's and the bookmarks' values and sets the flag;
// the second import takes only the WAP provisioning. The reload drops the provisioning keys and
// imports again.
TEST(KlvnConfig, BootstrapOnceThenProvisioningOnly) {
    vmtest::run([] {
        put_mmc("net.veltra.svc.klvn.Browser", "homepage", "http://home.example/");
        put_mmc("net.veltra.svc.klvn.Bookmarks", "bookmark..0..1.title", "Home");
        put_mmc("net.veltra.svc.WAP", "access.apn", "wap.example");
        start_config();
        KCHECK(counter("availableCalls") == 1 && counter("bootstrappedCalls") == 1);
        expect("first imports",
               text_of(vm_callMethod(nullptr, manager(), "importsAsked", "()Ljava/lang/String;")),
               "net.veltra.svc.klvn.Browser browser:,net.veltra.svc.klvn.Bookmarks mark:,"
               "net.veltra.svc.WAP browser:");
        expect("homepage", config("browser:homepage"), "http://home.example/");
        expect("bookmark", config("mark:bookmark..0..1.title"), "Home");
        expect("apn", config("browser:access.apn"), "wap.example");
        expect("flag", config("browser:bootstrappedFlag"), "true");
        put_mmc("net.veltra.svc.klvn.Browser", "homepage", "http://other.example/");
        KCHECK(DevImportBootstrap() == 0);
        expect("second imports",
               text_of(vm_callMethod(nullptr, manager(), "importsAsked", "()Ljava/lang/String;")),
               "net.veltra.svc.klvn.Browser browser:,net.veltra.svc.klvn.Bookmarks mark:,"
               "net.veltra.svc.WAP browser:,net.veltra.svc.WAP browser:");
        expect("homepage kept", config("browser:homepage"), "http://home.example/");

        KCHECK(NqConfigSetString("browser:access.stale", "x"));
        KCHECK(NqConfigSetString("browser:pxlogical.name", "old"));
        put_mmc("net.veltra.svc.WAP", "access.apn", "new.example");
        call(klvn_native_reloadProvisioning, {});
        KCHECK(!vm_exceptionPending());
        expect("reloaded", config("browser:access.apn"), "new.example");
        KCHECK(NqConfigGetType("browser:access.stale") == kNqConfigUndefined);
        KCHECK(NqConfigGetType("browser:pxlogical") == kNqConfigUndefined);
        expect("not provisioning", config("browser:homepage"), "http://home.example/");
    });
}

// The "phone:" keys live on the Java side (by their keys within the store): reads (cut to the
// buffer), writes, types, children, deletion with everything below, and transactions that
// commit or roll back there.
TEST(KlvnConfig, PhoneStoreServedByJava) {
    vmtest::run([] {
        start_config();
        KCHECK(!DevRegisterPhoneConfigStore()); // the service's start registered it
        // An empty "phone:" store got the factory connection settings, without a browser launch.
        expect("factory access point", config("phone:napdef..0.napid"), "INTERNET");
        expect("factory bearer", phone("napdef..0.bearer..0"), "GSM-GPRS");
        ObjHandle* svc = vmtest::load_linked("com/veltra/svc/klvn/WAPSvcProc", nullptr);
        KCHECK(vm_callStaticMethod(nullptr, svc, "provisioningLaunches", "()I") == 0);
        vm_callMethod(nullptr, manager(), "putPhoneValue",
                      "(Ljava/lang/String;Ljava/lang/String;)V", str("owner.name"),
                      str("Annemarie"));
        expect("read", config("phone:owner.name"), "Annemarie");
        char small[4];
        int32_t length = int32_t(sizeof small);
        KCHECK(NqConfigGetStringBuf("phone:owner.name", small, &length));
        KCHECK(length == 10 && memcmp(small, "Anne", 4) == 0); // cut, and the whole size
        KCHECK(NqConfigGetType("phone:owner") == kNqConfigInternal);
        KCHECK(NqConfigGetType("phone:owner.name") == kNqConfigString);
        KCHECK(NqConfigGetType("phone:nobody") == kNqConfigUndefined);
        expect("absent", config("phone:nobody"), "<none>");
        KCHECK(NqConfigSetString("phone:owner.tel", "+4930123"));
        expect("written", phone("owner.tel"), "+4930123");
        KCHECK(NqConfigSetInt("phone:owner.age", 41));
        int32_t age = 0;
        KCHECK(NqConfigGetInt("phone:owner.age", &age) && age == 41);
        std::vector<std::string> children;
        NqConfigCursor* cursor = NqConfigOpenCursor("phone:owner");
        KCHECK(cursor);
        char child[32];
        while (NqConfigCursorNext(cursor, child, sizeof child) > 0)
            children.push_back(child);
        NqConfigCloseCursor(cursor);
        std::sort(children.begin(), children.end());
        KCHECK(children == (std::vector<std::string>{".age", ".name", ".tel"}));
        // The root by the bare namespace: "owner" and the factory settings' access point.
        KCHECK(NqConfigCountChildren("phone") == 2);
        // The natives read through the same store.
        expect("native read", text_of(call(klvn_native_readConfigString, {str("phone:owner.tel")})),
               "+4930123");
        KCHECK(call(klvn_native_hasConfigString, {str("phone:owner.tel")}) == 1);
        KCHECK(call(klvn_native_hasConfigString, {str("phone:owner")}) == 0);
        KCHECK(call(klvn_native_readConfigString, {0}) == 0);
        // Transactions.
        u32 commits = counter("commits"), rollbacks = counter("rollbacks");
        NqConfigTransaction* t = NqConfigTxnOpen();
        KCHECK(t && NqConfigTxnSetString(t, "phone:net.mode", "gprs") && NqConfigTxnCommit(t));
        KCHECK(counter("commits") == commits + 1);
        expect("committed", phone("net.mode"), "gprs");
        t = NqConfigTxnOpen();
        KCHECK(t && NqConfigTxnSetString(t, "phone:net.mode", "csd"));
        expect("inside the transaction", phone("net.mode"), "csd");
        NqConfigTxnRollback(t);
        KCHECK(counter("rollbacks") == rollbacks + 1);
        expect("rolled back", phone("net.mode"), "gprs");
        // Deletion takes the folder's keys.
        KCHECK(NqConfigDelete("phone:owner"));
        expect("deleted name", phone("owner.name"), "null");
        expect("deleted tel", phone("owner.tel"), "null");
        expect("kept", phone("net.mode"), "gprs");
        KCHECK(!vm_exceptionPending());
    });
}

// The "phone:" store outlives a restart (a user's access point is not lost): what was written
// and committed comes back, a rolled-back change does not; a kept file cut short or changed is
// not read (the store starts empty and gets the factory settings), and a new copy left beside a
// deleted old one (a cut between the two steps of a save) is read.
TEST(KlvnConfig, PhoneStoreOutlivesARestart) {
    vmtest::run([] {
        start_config();
        KCHECK(NqConfigSetString("phone:napdef..1.napid", "MYNET"));
        NqConfigTransaction* t = NqConfigTxnOpen();
        KCHECK(t && NqConfigTxnSetString(t, "phone:owner.name", "Annemarie") &&
               NqConfigTxnCommit(t));
        t = NqConfigTxnOpen();
        KCHECK(t && NqConfigTxnSetString(t, "phone:owner.name", "Bob"));
        NqConfigTxnRollback(t);
        NqConfigAdminStop();
    });
    vmtest::run([] {
        start_config(true);
        expect("an access point of the user", config("phone:napdef..1.napid"), "MYNET");
        expect("the factory access point", config("phone:napdef..0.napid"), "INTERNET");
        expect("committed", config("phone:owner.name"), "Annemarie");
        NqConfigAdminStop();
        // What a cut between the save's two steps leaves: the new copy without the old one.
        KCHECK(ffs_rename(1, "/phone.cfg", "/phone.new") == 0);
    });
    vmtest::run([] {
        start_config(true);
        expect("read from the new copy", config("phone:napdef..1.napid"), "MYNET");
        KCHECK(NqConfigSetString("phone:owner.tel", "+4930123")); // kept whole again
        NqConfigAdminStop();
        KCHECK(ffstest::get(1, "/phone.new").rfind("<error", 0) == 0); // it took the old one's place
        std::string kept = ffstest::get(1, "/phone.cfg");
        KCHECK(kept.size() > 8);
        kept[kept.size() / 2] ^= 0x20; // a changed byte
        KCHECK(ffstest::put(1, "/phone.cfg", kept) == 0);
    });
    vmtest::run([] {
        start_config(true);
        expect("a changed file is not read", config("phone:napdef..1.napid"), "<none>");
        expect("the factory settings again", config("phone:napdef..0.napid"), "INTERNET");
        KCHECK(NqConfigSetString("phone:owner.name", "Carl"));
        NqConfigAdminStop();
        std::string kept = ffstest::get(1, "/phone.cfg");
        KCHECK(kept.size() > 8);
        KCHECK(ffstest::put(1, "/phone.cfg", kept.substr(0, kept.size() - 3)) == 0);
    });
    vmtest::run([] {
        start_config(true);
        expect("a file cut short is not read", config("phone:owner.name"), "<none>");
        KCHECK(!vm_exceptionPending());
    });
}

// The Java side's reset request returns every store to its factory state at the service's next
// stop, and only then: the "phone:" values go, on the Java side too.
TEST(KlvnConfig, ResetRequestActsAtTheNextStop) {
    vmtest::run([] {
        start_config();
        vm_callMethod(nullptr, manager(), "putPhoneValue",
                      "(Ljava/lang/String;Ljava/lang/String;)V", str("kept"), str("1"));
        NqConfigAdminStop();
        expect("a stop without the request", phone("kept"), "1");
        NqConfigAdminStart();
        call(klvn_native_setConfigFlag, {});
        expect("until the stop", config("phone:kept"), "1");
        NqConfigAdminStop();
        expect("reset on the Java side", phone("kept"), "null");
        NqConfigAdminStart();
        expect("after the next start", config("phone:kept"), "<none>");
        KCHECK(!vm_exceptionPending());
    });
}

// A provisioning launch is pending from the launch to its end, which exports the provisioning.
TEST(KlvnConfig, ProvisioningLaunchAndDocuments) {
    vmtest::run([] {
        provision();
        ObjHandle* svc = vmtest::load_linked("com/veltra/svc/klvn/WAPSvcProc", nullptr);
        KCHECK(!DevProvisioningLaunchPending());
        DevLaunchBrowserForProv();
        KCHECK(DevProvisioningLaunchPending());
        KCHECK(vm_callStaticMethod(nullptr, svc, "provisioningLaunches", "()I") == 1);
        expect("not yet exported", mmc("net.veltra.svc.WAP", "access.apn"), "null");
        DevProvisioningDone();
        KCHECK(!DevProvisioningLaunchPending());
        expect("exported", mmc("net.veltra.svc.WAP", "access.apn"), "internet");
        // A management document in a lent buffer runs; ranges outside it, and bytes that are
        // no management document's markup, run nothing.
        static char document[] = "<mmc><method name=\"commit\" id=\"1\"/></mmc>";
        u32 handle = DevNativeBufferLend(document, sizeof document - 1);
        KCHECK(handle);
        KCHECK(call(klvn_native_runMMCDocument, {handle, sizeof document - 1}) == 0);
        KCHECK(s32(call(klvn_native_runMMCDocument, {handle, sizeof document})) == -1);
        KCHECK(s32(call(klvn_native_runMMCDocument, {handle + 1, 1})) == -1);
        KCHECK(s32(call(klvn_native_runMMCDocument, {handle, 0})) == -1);
        DevNativeBufferReturn(handle);
        KCHECK(s32(call(klvn_native_runMMCDocument, {handle, 1})) == -1);
        static uint8_t other[] = {0x02, 0x00, 0x00, 0x6A, 0x00, 0x45, 0x01}; // WBXML of no kind
        handle = DevNativeBufferLend(other, sizeof other);
        KCHECK(s32(call(klvn_native_runMMCDocument, {handle, sizeof other})) == -1);
        DevNativeBufferReturn(handle);
        char empty[4] = "xyz";
        KCHECK(DevConfigDefault("browser:any", empty, sizeof empty) == 0 && empty[0] == 0);
    });
}
