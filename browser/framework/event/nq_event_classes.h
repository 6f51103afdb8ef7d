// Typed events: views over the event record with no fields of their own. Each has constructors,
// accessors that assert its type, a Cast that answers the event or nil, and static forms that
// read any event and answer false or 0 for other types.
#pragma once

#include "browser/framework/event/nq_event.h"

class NqAppEvent : public NqEvent {
  public:
    enum Message : uint16_t { kRequestQuit = 2, kResume = 4 };
    // For kRequestQuit, fast32 bit 0 (set at construction) and bit 1 (clear).
    enum : uint32_t { kQuitBit0 = 1, kQuitBit1 = 2 };
    NqAppEvent(uint16_t message, uint32_t target);
    uint16_t getMessage() const;
    bool getQuitBit0() const;
    void setQuitBit0(bool on);
    bool getQuitBit1() const;
    void setQuitBit1(bool on);
    // A heap copy of a kRequestQuit event, nil for any other event.
    static NqAppEvent* MakeResumable(const NqEvent* event);
    static NqAppEvent* Cast(NqEvent* event);
    static int32_t GetMessage(const NqEvent* event); // -1 for other types
};

class NqAppStatusEvent : public NqEvent {
  public:
    NqAppStatusEvent(uint32_t status, uint32_t target);
    uint32_t getStatus() const;
    static NqAppStatusEvent* Cast(NqEvent* event);
    static uint32_t GetStatus(const NqEvent* event);
};

class NqCameraEvent : public NqEvent {
  public:
    NqCameraEvent(const char* file, uint32_t target);
    const char* getFile() const;
    static NqCameraEvent* Cast(NqEvent* event);
    static const char* GetFile(const NqEvent* event);
};

class NqClickEvent : public NqEvent {
  public:
    enum State : uint16_t { kDblClick = 3 };
    // x and y are 16.16 fixed point.
    NqClickEvent(uint16_t state, int32_t x, int32_t y, uint32_t target);
    uint16_t getState() const;
    int32_t getX() const;
    int32_t getY() const;
    static NqClickEvent* Cast(NqEvent* event);
    static bool GetPoint(const NqEvent* event, int32_t* x, int32_t* y);
};

class NqCmdEvent : public NqEvent {
  public:
    NqCmdEvent(uint32_t command, uint16_t argument, uint32_t target);
    uint32_t getCommand() const;
    uint16_t getArgument() const;
    static NqCmdEvent* Cast(NqEvent* event);
    static uint32_t GetCommand(const NqEvent* event);
};

// Key events: fast16 the key code.
class NqBaseKeyEvent : public NqEvent {
  public:
    uint16_t getKey() const { return getFast16(); }
    static NqBaseKeyEvent* Cast(NqEvent* event); // key or key-up
    static uint16_t GetKey(const NqEvent* event);

  protected:
    NqBaseKeyEvent(uint16_t type, uint16_t key, uint32_t target);
};

// fast32: bits 0-7 the press state (1 a long press), 8-15 a flag byte, 16-31 the repeat count.
class NqKeyEvent : public NqBaseKeyEvent {
  public:
    enum : uint8_t { kLongPress = 1 };
    NqKeyEvent(uint16_t key, uint32_t target, uint8_t pressState = 0, uint8_t flags = 0,
               uint16_t repeat = 0);
    uint8_t getPressState() const;
    uint8_t getFlags() const;
    uint16_t getRepeatCount() const;
    static NqKeyEvent* Cast(NqEvent* event);
    static uint16_t GetRepeatCount(const NqEvent* event);
};

class NqKeyUpEvent : public NqBaseKeyEvent {
  public:
    NqKeyUpEvent(uint16_t key, uint32_t target);
    static NqKeyUpEvent* Cast(NqEvent* event);
};

// A procedure call: the dispatcher calls the procedure with the target sink, when it exists.
// It always has parameters (its procedure is one), so its list lives inside it: one heap block
// for both. A copy (NqEvent's) has a list of its own.
class NqRPCEvent : public NqEvent {
  public:
    NqRPCEvent(NqEventRPCProc proc, uint32_t target);
    NqRPCEvent(const NqRPCEvent&) = delete;
    NqEventRPCProc getProc() const;
    static NqRPCEvent* Cast(NqEvent* event);

  private:
    alignas(NqMetaData) unsigned char fParamStore[sizeof(NqMetaData)];
};

class NqUnicodeEvent : public NqEvent {
  public:
    NqUnicodeEvent(uint32_t character, uint32_t target);
    uint32_t getChar() const;
    static NqUnicodeEvent* Cast(NqEvent* event);
    static uint32_t GetChar(const NqEvent* event);
};
