// The event side of the agent: handler nodes (one per event request, or internal), their chains
// by event kind, the filters of their modifiers, the one event hook, and the report side (the
// event bag and the Event Composite packets with their suspend policies).
#pragma once

#include "jvm/jdwp/bag.h"
#include "jvm/jdwp/jvmdi.h"

struct InStream;
struct OutStream;
struct HandlerNode;

enum : u8 {
    kModCount = 1,
    kModConditional = 2,
    kModThreadOnly = 3,
    kModClassOnly = 4,
    kModClassMatch = 5,
    kModClassExclude = 6,
    kModLocationOnly = 7,
    kModExceptionOnly = 8,
    kModFieldOnly = 9,
    kModStep = 10,
    kModInstanceOnly = 11,
    kModUnset = 255,
};

enum : u8 {
    kPolicyNone = 0,
    kPolicyEventThread = 1,
    kPolicyAll = 2,
};

// A modifier; references are global ones owned by the filter.
struct Filter {
    u8 modifier;
    union {
        s32 count;
        s32 expression;
        JRef thread;
        JRef clazz;
        char* pattern;
        struct {
            JRef clazz;
            VmMethod* method;
            s64 location;
        } location;
        struct {
            JRef clazz; // null: any exception
            u8 caught, uncaught;
        } exception;
        struct {
            JRef clazz;
            VmField* field;
        } field;
        struct {
            JRef thread;
            s32 size, depth;
        } step;
        JRef object;
    } u;
};

using EventHandlerFunction = void (*)(JvmdiEvent* event, HandlerNode* node, Bag* bag);

struct HandlerNode {
    u32 id; // 0 for the agent's own
    u8 kind;
    u8 suspend_policy;
    HandlerNode* next;
    HandlerNode* previous;
    EventHandlerFunction handler;
    u32 filter_count;
    Filter filters[1]; // filter_count of them
};

// --- Requests --------------------------------------------------------------------------------

// A node with room for count filters (all unset); null when memory is short.
HandlerNode* eventHandler_alloc(u32 count, u8 kind, u8 suspend_policy);
// Enables what the node needs and puts it at the head of its chain; external nodes get the next
// request ID. On an error nothing is installed (the node is still the caller's).
u32 eventHandler_install(HandlerNode* node, EventHandlerFunction handler, bool external);
// An internal node of the thread (null: any thread) and, with a method, the location.
HandlerNode* eventHandler_createInternal(u8 kind, EventHandlerFunction handler, JRef thread,
                                         JRef clazz, VmMethod* method, s64 location);
// Removes the node (undoing its enables and breakpoint) and frees it.
void eventHandler_free(HandlerNode* node);
// A node that was never installed.
void eventHandler_discard(HandlerNode* node);
void eventHandler_lock();
void eventHandler_unlock();
// The first node of the kind's chain (under the handler lock).
HandlerNode* eventHandler_chain(u8 kind);
// The standard handler of a kind, or null when the kind cannot be requested.
EventHandlerFunction standardHandlers_of(u8 kind);
void standardHandlers_install();
// The filter of the modifier in the node, or null.
Filter* eventFilter_find(HandlerNode* node, u8 modifier);
// The class passes the node's ClassOnly, ClassMatch and ClassExclude filters.
bool eventFilter_classPasses(HandlerNode* node, JRef clazz);
// Whether a dotted class name matches a pattern ("java.lang.*", "*Test", or equal).
bool eventFilter_patternMatches(const char* pattern, const char* name);
// Reads the modifiers of an EventRequest Set into the node; the first error, or 0.
u32 eventFilter_read(HandlerNode* node, InStream* in, OutStream* out);
// All the node's filters pass the event; a Count filter that ran out sets expired.
bool eventFilter_passes(ExecEnv* env, JvmdiEvent* event, HandlerNode* node, bool* expired);
// Frees what the filters hold.
void eventFilter_release(HandlerNode* node);

// --- Reports ---------------------------------------------------------------------------------

Bag* eventHelper_createBag();
void eventHelper_destroyBag(Bag* bag);
void eventHelper_recordEvent(const JvmdiEvent* event, u32 id, u8 suspend_policy, Bag* bag);
void eventHelper_recordClassUnload(u32 id, char* signature, Bag* bag);
void eventHelper_recordFrameEvent(u8 suspend_policy, u8 kind, u32 id, JRef thread, JRef clazz,
                                  VmMethod* method, s64 location, Bag* bag);
// Sends one Event Composite of the bag's entries with the strongest suspend policy, and
// suspends as that policy says; the bag is emptied.
void eventHelper_reportEvents(Bag* bag);
// Sends the VM_START report (request 0) of the thread with policy ALL; it suspends nothing: the
// caller tells of a suspension that holds already.
void eventHelper_reportVmStart(JRef thread);
// Sends the VM_DEATH report (request 0, policy NONE) of a debuggee that ended without a thread
// left to report it.
void eventHelper_reportVmDeath();
void eventHelper_initialize();
// Report flags (for tests): VirtualMachine HoldEvents was asked, and a report with policy ALL is
// being processed.
bool eventHelper_held();
// The ID of the next event packet.
u32 eventHelper_nextPacketId();
// The modifier decoder run by itself (the fuzz target): an EventRequest Set's data; 0 or the
// error Set would answer. Nothing is kept.
u32 eventRequest_decode(const u8* data, u32 length);
