// The WAX loop variables: a stack of at most 16 bindings {name, the current element's text}.
// A push onto a full stack is dropped (the loop runs without the binding).
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kWaxMaxVars = 16;

void WaxVarsReset();
// Takes a reference to both; false when the stack was full (nothing pushed).
bool WaxVarsPush(NqMID* name, NqMID* value);
void WaxVarsPop();
int32_t WaxVarsCount();
// The text with the innermost binding whose "{name}" occurs substituted (one binding per
// text); *substituted tells whether one was. The result is a new handle; text is kept.
NqMID* WaxVarsSubstitute(NqMID* text, int32_t* substituted);
