// Initialisation levels. Modules take part through static NqInitObject instances, whose Init and
// Terminate run when the system passes their level, and through start and stop routines that the
// life cycle (nq_life.h) calls by name between levels. Objects are kept in one list in
// ascending level order (objects of one level in construction order); starting walks it
// upwards, stopping walks it downwards.
//
// The start-up queue: statics whose set-up needs the kernel (locks, semaphores) defer that work
// with DeferUntilInit until the first InitToLevel; the record lives inside the object that asks.
#pragma once

#include <cstdint>

struct NqInitDeferred {
    NqInitDeferred* next;
    void (*routine)(void* argument);
    void* argument;
};

class NqInitObject {
  public:
    enum Level : int32_t {
        // group 0: the core
        kMemoryManager = 1001,
        kDebug = 1002,
        kFile = 1003,
        kAppCtx = 1004,
        kCanvas = 1005,
        kEvent = 1006,
        kSysEvents = 1007,
        kResources = 1008,
        kHandset = 1009,
        kEcmaScript = 1010,
        kConsole = 1011,
        kDBStore = 1012,
        kDB = 1013,
        kConfig = 1014,
        kLastCore = 1999,
        // group 1: the services
        kFirstNonCoreService = 2000,
        kCache = 2001,
        kProxy = 2002,
        kNet = 2003,
        kService = 2004,
        kContent = 2005,
        kUISkin = 2006,
        kRootView = 2007,
        kView = 2008,
        kAppLauncher = 2009,
        kSMS = 2010,
        kPush = 2011,
        kPushSessionInit = 2012,
        kTransfer = 2013,
        kLastService = 2999,
        // group 2: the toolkit
        kFirstToolkit = 3000,
        kAddressBook = 3001,
        kBookmark = 3002,
        kProvMgr = 3003,
        kWapProv = 3004,
        kAlert = 3005,
        kLastToolkit = 3999,
        // group 3: the applications, then the level reached once they started
        kFirstApplication = 4000,
        kLastApplication = 4999,
        kShutdown = 5000,
    };
    enum State : int32_t {
        kNone_state = 0,
        kRunning_state = 1,
        kTerminating_state = 2,
        kShutdown_state = 3
    };

    // Inserts the object before the first one of a greater level. Only before anything starts.
    explicit NqInitObject(int32_t level);
    virtual void Init() {}
    virtual void Terminate() {}
    virtual int32_t GetLevel() const { return fLevel; }
    NqInitObject(const NqInitObject&) = delete;
    NqInitObject& operator=(const NqInitObject&) = delete;

    static void InitToLevel(int32_t level);
    static void TerminateToLevel(int32_t level);
    static bool AtLevel(int32_t level);
    static bool IsIdle();
    static bool IsTerminating();
    static void SetShutdown();
    static void Reset();
    static State GetState();
    static int32_t LastLevel();

    using DeferredProc = void (*)(void* argument);
    // Runs routine(argument) at once unless the system is idle; queues the record before that.
    static void DeferUntilInit(NqInitDeferred* record, DeferredProc routine, void* argument);

  protected:
    // Objects whose destructor runs (tests' objects on the stack or the heap) leave the list.
    ~NqInitObject();

  private:
    static void Insert(NqInitObject* object);
    static NqInitObject* Reverse(NqInitObject* head);
    NqInitObject* fNext = nullptr;
    int32_t fLevel;
    // Whether Init ran and Terminate has not: a stop from the running state passes objects above
    // the last started level without calling their Terminate.
    bool fStarted = false;
};
