// The three MPU timers (32-bit registers, one block of 0x100 bytes each): timer 1 runs free as
// the tick counter, timer 2 is the one-shot of the next timer event.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    MPU_TIMER1 = 0x000,
    MPU_TIMER2 = 0x100,
    MPU_TIMER_STRIDE = 0x100,
    MPU_TIMERS = 3,
    MPU_TIMERS_SIZE = 0x400,
};

// Registers of each timer.
enum : u32 {
    MPU_TIMER_CONTROL = 0x0,
    MPU_TIMER_LOAD = 0x4,
    MPU_TIMER_COUNTER = 0x8, // counts down from the load value
};

constexpr u32 MPU_TIMER_START = 1u << 0, MPU_TIMER_AUTO_RELOAD = 1u << 1,
              MPU_TIMER_CLOCK_ENABLE = 1u << 5;
constexpr u32 MPU_TIMER_FREE_RUNNING =
    MPU_TIMER_START | MPU_TIMER_AUTO_RELOAD | MPU_TIMER_CLOCK_ENABLE;
constexpr u32 MPU_TIMER_ONE_SHOT = MPU_TIMER_START | MPU_TIMER_CLOCK_ENABLE;

// Timer 2's interrupt line.
constexpr u32 IRQ_MPU_TIMER2 = 30;
