// Numbered progress transactions: callers begin, update, poll and end them, and the manager
// forwards each call to the one handler that an installed factory makes. Without a factory every
// call does nothing (and an update answers true: not cancelled).
#pragma once

#include <cstdint>

class NqProgressHandler {
  public:
    virtual ~NqProgressHandler();
    virtual void begin(int32_t transaction, const char* text, uint32_t flags) = 0;
    // False when the user cancelled.
    virtual bool update(int32_t transaction) = 0;
    virtual void end(int32_t transaction) = 0;
    virtual void poll() = 0;
};

class NqProgressMgr {
  public:
    enum : uint32_t { kCancellable_TransactionFlags = 1 };
    using HandlerFactory = NqProgressHandler* (*)();

    static void setHandlerFactory(HandlerFactory factory);
    static int32_t Begin(const char* text, uint32_t flags);
    static bool Update(int32_t transaction);
    static void End(int32_t transaction);
    static void Poll();
    // Destroys the handler (the module's stop).
    static void Stop();
};
