// Suite exceptions: a (type name, 32-bit value) pair thrown by NqThrow to the calling thread's
// innermost try frame by a long jump, after the stack cleanup objects between the throw and the
// frame have run, innermost first.
//
// The thread's top link (one thread-local slot) holds the innermost try frame (its address) or
// cleanup object (its address plus 1); each element's saved link names the next outer one.
//
// The try protocol, at every catching site:
//     NQ_TRY(frame) {
//         ... protected code ...
//     }
//     NQ_CATCH(frame) {
//         ... frame.fType, frame.fValue; handle, or NqThrow again ...
//     }
//     NQ_END_TRY
// Locals changed in the protected code and read in the handler must be volatile. The protected
// code must end at its closing brace (no return, break or goto out of it): the frame unlinks
// itself there.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_jmp.h"

struct NqExceptionFrame {
    uintptr_t fOuter;
    const char* fType;
    int32_t fValue;
    NqJmpBuf fJump;
};

// The type name of every suite exception, and the codes of the framework core.
extern const char kNqExceptionType[]; // "S32"
enum : int32_t { kNqErrOutOfMemory = 1, kNqErrInitGroup = 3 };

void NqExceptions_Init();
void NqExceptions_Term();
bool NqExceptions_Inited();
uintptr_t NqExceptions_GetTopFrame();
void NqExceptions_SetTopFrame(uintptr_t link);
uintptr_t* NqExceptions_TopSlot(); // the calling thread's top link itself, null before Init

[[noreturn]] void NqThrow(const char* type, int32_t value);

// The base of every stack object that must run when an exception passes. The constructor makes
// the object the thread's top link; the destructor restores the saved outer link. Cleanup, which
// NqThrow calls, runs the complete destructor unless a class says otherwise.
class NqStackCleanup {
  public:
    NqStackCleanup();
    virtual ~NqStackCleanup();
    virtual void Cleanup();
    NqStackCleanup(const NqStackCleanup&) = delete;
    NqStackCleanup& operator=(const NqStackCleanup&) = delete;

  protected:
    uintptr_t fOuter;
    uintptr_t* fTop; // the thread's top link, found once per object
    friend void NqThrow(const char*, int32_t);
};

#define NQ_TRY(frame)                                                                              \
    NqExceptionFrame frame;                                                                        \
    frame.fOuter = NqExceptions_GetTopFrame();                                                     \
    frame.fType = nullptr;                                                                         \
    frame.fValue = 0;                                                                              \
    NqExceptions_SetTopFrame(reinterpret_cast<uintptr_t>(&frame));                                 \
    if (NQ_SETJMP(frame.fJump) == 0)

#define NQ_CATCH(frame)                                                                            \
    if (frame.fType == nullptr &&                                                                  \
        NqExceptions_GetTopFrame() == reinterpret_cast<uintptr_t>(&frame))                         \
        NqExceptions_SetTopFrame(frame.fOuter);                                                    \
    if (frame.fType != nullptr && (NqExceptions_SetTopFrame(frame.fOuter), true))

#define NQ_END_TRY

// Runs body under a try frame: false when an exception passed out of it.
template <typename F> bool NqTryRun(F body) {
    volatile bool ok = true;
    NQ_TRY(frame) {
        body();
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}
