// The context stack code's own access to a context's two stacks: the stack handles, positions
// and trim counters of either, read and written through the context's handle, and the records
// of one entry or activation copied in and out. Nothing here keeps a pointer across a call.
#pragma once

#include "browser/engine/browser/context/nav_context.h"

struct NavPosition {
    int16_t context, history;
};

NqMID* nav_stack(NqMID* ctx, bool stable);
void nav_set_stack(NqMID* ctx, bool stable, NqMID* stack);
NavPosition nav_position(NqMID* ctx, bool stable);
void nav_set_position(NqMID* ctx, bool stable, NavPosition position);
void nav_trims(NqMID* ctx, bool stable, uint16_t* bottom, uint16_t* top);
void nav_raise_trims(NqMID* ctx, bool stable, int32_t bottom, int32_t top);
bool nav_entry(NqMID* stack, int32_t index, NavContextEntry* out);
void nav_put_entry(NqMID* stack, int32_t index, const NavContextEntry* entry);
bool nav_activation(NqMID* activations, int32_t index, NavActivation* out);
void nav_put_activation(NqMID* activations, int32_t index, const NavActivation* activation);
// The last activation index of an entry (-1 without activations).
int32_t nav_last_activation(const NavContextEntry* entry);
// Removes element index of a handle array of elementSize-byte elements (the rest move down);
// the handle shrinks, or is freed (and 0 returned) when it empties.
NqMID* nav_remove_element(NqMID* array, int32_t elementSize, int32_t index);
// The activation position of the context at its process (or stable) indices.
bool nav_position_activation(NqMID* ctx, bool stable, NavActivation* out);
void nav_update_position_activation(NqMID* ctx, bool stable, const NavActivation* activation);
uint32_t nav_next_activation_id(uint32_t step);
uint32_t nav_next_visit(bool advance);
