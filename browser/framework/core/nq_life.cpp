// The life cycle's start and stop sequences of the four groups, and the revision check of the
// core group.
#include "browser/framework/core/nq_life.h"

#include <cstring>

#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/content/nq_content.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "browser/framework/view/nq_view_life.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/dev_revisions.h"

namespace {

using I = NqInitObject;

const char kClientRevisions[] = DEV_INTERFACE_REVISIONS;
const char kClientBuildDefines[] = "";

// One entry of a revision list: "name$Revision: #n $". Returns the text after it, or null at
// the end; the entry's name and number go to the caller.
const char* next_entry(const char* list, const char** name, size_t* nameLength, const char** number,
                       size_t* numberLength) {
    if (!list || !*list) return nullptr;
    static const char kMark[] = "$Revision: #";
    const char* mark = strstr(list, kMark);
    if (!mark) { // a malformed tail is one entry of its own, without a number
        *name = list;
        *nameLength = strlen(list);
        *number = list + *nameLength;
        *numberLength = 0;
        return list + *nameLength;
    }
    *name = list;
    *nameLength = size_t(mark - list);
    *number = mark + sizeof kMark - 1;
    const char* end = strstr(*number, " $");
    if (!end) end = *number + strlen(*number);
    *numberLength = size_t(end - *number);
    return *end ? end + 2 : end;
}

// "name.h#n", cut to the buffer.
void entry_text(char* out, size_t size, const char* name, size_t nameLength, const char* number,
                size_t numberLength) {
    size_t n = 0;
    auto put = [&](const char* s, size_t len) {
        for (size_t i = 0; i < len && n + 1 < size; i++)
            out[n++] = s[i];
    };
    put(name, nameLength);
    put(".h#", 3);
    put(number, numberLength);
    out[n] = '\0';
}

void print_mismatches(const char* device, const char* client) {
    DevPrintText("\nHeader version mismatch.\n");
    DevPrintText("  Device   !=   Client\n");
    for (;;) {
        const char *dn = "", *dv = "", *cn = "", *cv = "";
        size_t dnl = 0, dvl = 0, cnl = 0, cvl = 0;
        const char* dnext = next_entry(device, &dn, &dnl, &dv, &dvl);
        const char* cnext = next_entry(client, &cn, &cnl, &cv, &cvl);
        if (!dnext && !cnext) break;
        char d[96] = "", c[96] = "";
        if (dnext) entry_text(d, sizeof d, dn, dnl, dv, dvl);
        if (cnext) entry_text(c, sizeof c, cn, cnl, cv, cvl);
        if (strcmp(d, c) != 0) {
            DevPrintText("  \"");
            DevPrintText(d);
            DevPrintText("\" != \"");
            DevPrintText(c);
            DevPrintText("\"\n");
        }
        device = dnext;
        client = cnext;
    }
}

int32_t code_of(const NqExceptionFrame& frame) {
    if (!frame.fType || strcmp(frame.fType, kNqExceptionType) != 0) return 0;
    switch (frame.fValue) {
    case 1:
        return -2;
    case 4:
        return -3;
    case 7:
        return -4;
    case 8:
        return -5;
    case 9:
        return -6;
    default:
        return -1;
    }
}

void start_group(int32_t group) {
    switch (group) {
    case 0:
        I::InitToLevel(I::kMemoryManager);
        NqMemoryManager_Init();
        I::InitToLevel(I::kFile);
        I::InitToLevel(I::kAppCtx);
        NqAppCtx_Start();
        NqApplication_Start();
        I::InitToLevel(I::kCanvas);
        NqCanvas_Start();
        I::InitToLevel(I::kEvent);
        if (!NqEvent_Started()) NqEvent_Start(); // Java requests may have brought it up
        NqSystemProcess_Start();
        I::InitToLevel(I::kSysEvents);
        NqSysEvents_Start();
        NqCategory_Start();
        I::InitToLevel(I::kResources);
        NqResources_Start();
        nq_handset_Start();
        I::InitToLevel(I::kConsole);
        NqSecurity_Start();
        I::InitToLevel(I::kDBStore);
        NqDBStore_Start();
        I::InitToLevel(I::kDB);
        NqDB_Start();
        I::InitToLevel(I::kConfig);
        NqConfigAdminStart();
        I::InitToLevel(I::kLastCore);
        break;
    case 1:
        I::InitToLevel(I::kCache);
        I::InitToLevel(I::kNet);
        NetStart();
        I::InitToLevel(I::kService);
        NqService_Start();
        NqImageService_Start();
        I::InitToLevel(I::kContent);
        NqContent_Start();
        I::InitToLevel(I::kUISkin);
        NqUISkin_Start();
        I::InitToLevel(I::kRootView);
        NqRootView_Start();
        I::InitToLevel(I::kView);
        NqViewInit_Start();
        I::InitToLevel(I::kAppLauncher);
        NqAppLauncher_Start();
        I::InitToLevel(I::kSMS); // the SMS service's own init object
        I::InitToLevel(I::kTransfer);
        NqTransfer_Start();
        NqDownloadService_Start();
        I::InitToLevel(I::kLastService);
        break;
    case 2:
        I::InitToLevel(I::kBookmark);
        I::InitToLevel(I::kProvMgr);
        NqMMC_Start();
        I::InitToLevel(I::kWapProv);
        I::InitToLevel(I::kLastToolkit);
        break;
    case 3:
        I::InitToLevel(I::kFirstApplication);
        NqAppLauncher_LaunchRoot();
        I::InitToLevel(I::kLastApplication);
        NqCommonDialog_Start();
        I::SetShutdown();
        break;
    default:
        NqThrow(kNqExceptionType, kNqErrInitGroup);
    }
}

} // namespace

// A stop check: the system must stand just above the named level.
#define NQ_LIFE_CHECK(name)                                                                        \
    NQ_ASSERT_MSG(I::AtLevel(I::name + 1), "NqInitObject::AtLevel(NqInitObject::" #name "+1)")

const char* nqi_life_ClientRevisions() {
    return kClientRevisions;
}

int32_t nqi_life_CheckAndStart(int32_t group, const char* deviceRevisions,
                               const char* deviceBuildDefines) {
    if (group == 0) {
        const char* device = deviceRevisions ? deviceRevisions : "";
        if (strcmp(device, kClientRevisions) != 0) {
            print_mismatches(device, kClientRevisions);
            NqAssertFailed("Mismatched header revisions", __FILE__, __LINE__);
            DevDebugStop(2, 0, __LINE__);
        }
        const char* defines = deviceBuildDefines ? deviceBuildDefines : "";
        if (strcmp(defines, kClientBuildDefines) != 0) {
            NqAssertFailed("Mismatched build defines", __FILE__, __LINE__);
            DevDebugStop(10, 0, __LINE__);
        }
    }
    return nqi_life_Start(group);
}

int32_t nqi_life_Start(int32_t group) {
    if (group == 0) NqExceptions_Init();
    volatile int32_t result = 0;
    NQ_TRY(frame) {
        start_group(group);
    }
    NQ_CATCH(frame) {
        result = code_of(frame);
    }
    NQ_END_TRY
    if (result == 0 && NqMemoryManager_Running()) NqMidLegacyReleaseAll();
    return result;
}

void nqi_life_Stop(int32_t group) {
    switch (group) {
    case 3:
        I::TerminateToLevel(I::kLastApplication);
        NqAppLauncher_Shutdown();
        I::TerminateToLevel(I::kFirstApplication);
        NqEvent_FlushSystemQueue();
        break;
    case 2:
        I::TerminateToLevel(3006);
        NQ_LIFE_CHECK(kAlert);
        I::TerminateToLevel(I::kAlert);
        NQ_LIFE_CHECK(kWapProv);
        I::TerminateToLevel(I::kWapProv);
        NQ_LIFE_CHECK(kProvMgr);
        NqMMC_Stop();
        I::TerminateToLevel(I::kProvMgr);
        NQ_LIFE_CHECK(kBookmark);
        I::TerminateToLevel(I::kBookmark);
        NQ_LIFE_CHECK(kAddressBook);
        I::TerminateToLevel(I::kAddressBook);
        NQ_LIFE_CHECK(kFirstToolkit);
        I::TerminateToLevel(I::kFirstToolkit);
        break;
    case 1:
        I::TerminateToLevel(2014);
        NQ_LIFE_CHECK(kTransfer);
        NqTransfer_Stop();
        NqDownloadService_Stop();
        I::TerminateToLevel(I::kTransfer);
        I::TerminateToLevel(I::kPush);
        NQ_LIFE_CHECK(kSMS);
        I::TerminateToLevel(I::kSMS);
        NQ_LIFE_CHECK(kAppLauncher);
        NqAppLauncher_Stop();
        I::TerminateToLevel(I::kAppLauncher);
        NQ_LIFE_CHECK(kView);
        NqViewInit_Stop();
        I::TerminateToLevel(I::kView);
        NQ_LIFE_CHECK(kRootView);
        NqRootView_Stop();
        I::TerminateToLevel(I::kRootView);
        NQ_LIFE_CHECK(kUISkin);
        NqUISkin_Stop();
        I::TerminateToLevel(I::kUISkin);
        NQ_LIFE_CHECK(kContent);
        NqImageService_Stop();
        NqContent_Stop();
        I::TerminateToLevel(I::kContent);
        NQ_LIFE_CHECK(kService);
        NqService_Stop();
        I::TerminateToLevel(I::kService);
        NQ_LIFE_CHECK(kNet);
        NetStop();
        I::TerminateToLevel(I::kNet);
        NQ_LIFE_CHECK(kProxy);
        I::TerminateToLevel(I::kProxy);
        NQ_LIFE_CHECK(kCache);
        I::TerminateToLevel(I::kCache);
        NQ_LIFE_CHECK(kFirstNonCoreService);
        I::TerminateToLevel(I::kFirstNonCoreService);
        break;
    case 0:
        I::TerminateToLevel(1015);
        NQ_LIFE_CHECK(kConfig);
        NqConfigAdminStop();
        I::TerminateToLevel(I::kConfig);
        NQ_LIFE_CHECK(kDB);
        NqDB_Stop();
        I::TerminateToLevel(I::kDB);
        NQ_LIFE_CHECK(kDBStore);
        NqDBStore_Stop();
        I::TerminateToLevel(I::kDBStore);
        NqSecurity_Stop();
        NQ_LIFE_CHECK(kConsole);
        I::TerminateToLevel(I::kConsole);
        NQ_LIFE_CHECK(kEcmaScript);
        I::TerminateToLevel(I::kEcmaScript);
        NQ_LIFE_CHECK(kHandset);
        nq_handset_Stop(0);
        I::TerminateToLevel(I::kHandset);
        NQ_LIFE_CHECK(kResources);
        NqResources_Stop();
        I::TerminateToLevel(I::kResources);
        NQ_LIFE_CHECK(kSysEvents);
        NqCategory_Stop();
        NqSysEvents_Stop();
        I::TerminateToLevel(I::kSysEvents);
        NQ_LIFE_CHECK(kEvent);
        NqEventHandler_Stop();
        NqSystemProcess::Terminate();
        NqEvent_Stop();
        I::TerminateToLevel(I::kEvent);
        NQ_LIFE_CHECK(kCanvas);
        NqCanvas_Stop();
        I::TerminateToLevel(I::kCanvas);
        NQ_LIFE_CHECK(kAppCtx);
        NqApplication_Stop();
        NqAppCtx_Stop();
        I::TerminateToLevel(I::kAppCtx);
        NQ_LIFE_CHECK(kFile);
        NqFsHostDropAll(); // the host build's files live on the heap that ends below
        I::TerminateToLevel(I::kFile);
        NQ_LIFE_CHECK(kDebug);
        I::TerminateToLevel(I::kDebug);
        NQ_LIFE_CHECK(kMemoryManager);
        NqMemoryManager_Term();
        I::TerminateToLevel(I::kMemoryManager);
        I::TerminateToLevel(0);
        I::Reset();
        NqExceptions_Term();
        break;
    default:
        break;
    }
}

void nqi_life_Stop_wrap(int32_t group) {
    nqi_life_Stop(group);
}

void nqi_life_StopApps() {
    NqAppLauncher_QuitAll();
}
