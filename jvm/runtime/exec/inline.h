// Simple-method inlining: when a call is quickened, a callee whose body is one of a few very
// short shapes (empty, a constant, an argument, a field of the receiver, a setter, one
// arithmetic or array instruction on its arguments) is replaced in the caller by three bytes
// that do its work in the caller's frame. The verdict is kept in the callee's block.
#pragma once

#include "jvm/runtime/vmclass.h"

// Verdict bits (VmMethod::inline_verdict): the three replacement bytes in bits 0-23 (execution
// order from bit 0), kInlineNever alone, or kInlineSameClass with a replacement that holds a
// constant-pool index of the callee's class.
constexpr u32 kInlineNever = 1u << 24;
constexpr u32 kInlineSameClass = 1u << 25;

// Answers 0 with the replacement in out, -1 when the proposed instruction is to be written, 1
// when the callee still holds unresolved instructions (write nothing, offer the call again).
s32 vm_inlineSimpleMethod(const u8* proposed, const VmMethod* caller, VmMethod* callee, u8* out);

// The replacement for a callee whose body is one working instruction (op, b1, b2 of len bytes,
// popping c and pushing p words, with the flags of its kind-96 row) after loads that end at
// local m, or kInlineNever; h: the receiver (local 0) still needs its null check.
u32 vm_buildInlineSequence(const VmMethod* callee, bool h, s32 m, s32 c, u32 len, u8 op, u8 b1,
                           u8 b2, s32 p, u8 flags);

// When set, field accesses and virtual calls are always quickened to their wide forms and the
// inliner is not used. Cleared at VM start.
extern u8 vm_rewritingSwitch;
