// The interrupt controller driver against the controller, GPIO and timer models: dispatch order,
// semaphore hand-off, masking until acknowledge, edge arming and the refusals.
#include <gtest/gtest.h>

#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

u32 g_order[16], g_norder;
bool record_line(u32 line) {
    if (g_norder < 16) g_order[g_norder++] = line;
    return false; // not taken: the line's semaphore is signalled
}

void start() {
    minimal_memory_map();
    swi_init();
    irq_init();
    irq_camera_dma_handler = record_line;
    g_norder = 0;
}

Semaphore* attach(u32 line, u8 sensitivity) {
    Semaphore* s = sem_create();
    irq_set_edge(line, sensitivity);
    irq_attach(s, line);
    return s;
}

constexpr u32 gpio_irq(u32 gpio) {
    return IRQ_FIRST_GPIO + gpio;
}

// The outside world changes a line; the processor takes a raised interrupt at its next
// instruction boundary once its mask is open, here the mask being opened again.
void settle() {
    arm_irq_restore(arm_irq_save());
}
void pulse(u32 line) {
    sim::intc_pulse(line);
    settle();
}
void input(u32 line, bool level) {
    sim::intc_set_input(line, level);
    settle();
}
void drive(u32 gpio, bool level) {
    sim::gpio_drive(gpio, level);
    settle();
}

TEST(Irq, HighestLineFirstAcrossControllersAndBanks) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* a = attach(gpio_irq(3), IRQ_RISING);
        Semaphore* b = attach(gpio_irq(9), IRQ_RISING);
        Semaphore* c = attach(20, IRQ_RISING);
        Semaphore* d = attach(25, IRQ_RISING);
        Semaphore* e = attach(40, IRQ_RISING); // level 2
        u32 psr = arm_irq_save();
        sim::gpio_drive(3, true);
        sim::gpio_drive(9, true);
        sim::intc_pulse(20);
        sim::intc_pulse(25);
        sim::intc_pulse(40);
        arm_irq_restore(psr); // one interrupt takes them all
        KCHECK(g_norder == 5);
        // GPIO banks first, then the level-2 lines, then the other level-1 lines.
        KCHECK(g_order[0] == gpio_irq(9) && g_order[1] == gpio_irq(3));
        KCHECK(g_order[2] == 40 && g_order[3] == 25 && g_order[4] == 20);
        for (Semaphore* s : {a, b, c, d, e})
            KCHECK(s->count == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Irq, DispatchedLineStaysMaskedUntilAcknowledged) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = attach(22, IRQ_RISING);
        pulse(22);
        KCHECK(s->count == 1);
        KCHECK(sim::intc_state(0).mask & (1u << 22));
        pulse(22); // latched while masked
        KCHECK(s->count == 1);
        irq_ack(22); // enabling clears what was latched
        KCHECK(s->count == 1 && !(sim::intc_state(0).mask & (1u << 22)));
        pulse(22);
        KCHECK(s->count == 2);
        irq_detach(s, 22);
        pulse(22);
        KCHECK(s->count == 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Irq, LineWithoutSemaphoreIsReportedAndStaysMasked) {
    RunResult r = run_kernel([] {
        start();
        irq_enable(21);
        pulse(21);
        KCHECK(sim::intc_state(0).mask & (1u << 21));
        pulse(21);
        irq_set_edge(gpio_irq(50), IRQ_FALLING);
        irq_enable(gpio_irq(50));
        drive(50, true);
        drive(50, false);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("unhandled IRQ 21\r\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("unhandled IRQ 21"), r.output.rfind("unhandled IRQ 21"));
    EXPECT_NE(r.output.find("unhandled IRQ 146\r\n"), std::string::npos) << r.output;
}

u32 g_fast_seen;
bool decline_fast(u32 line) {
    g_fast_seen = line;
    return false;
}
bool take_fast(u32 line) {
    g_fast_seen = line;
    return true;
}

TEST(Irq, SecondDmaLineUsesTheFirstOnesSemaphore) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = attach(IRQ_DMA, IRQ_RISING);
        irq_fast_dma_handler = decline_fast;
        irq_set_edge(IRQ_DMA2, IRQ_RISING);
        irq_enable(IRQ_DMA2);
        pulse(IRQ_DMA2);
        KCHECK(g_fast_seen == IRQ_DMA2 && s->count == 1);
        KCHECK(g_norder == 0); // the DMA lines are not offered to the camera handler
        irq_fast_dma_handler = take_fast;
        irq_ack(IRQ_DMA);
        pulse(IRQ_DMA);
        KCHECK(g_fast_seen == IRQ_DMA && s->count == 1); // taken inside the interrupt
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Irq, BothEdgesFollowTheLevel) {
    RunResult r = run_kernel([] {
        start();
        constexpr u32 g = 40; // bank 1, bit 8
        drive(g, true);
        Semaphore* s = attach(gpio_irq(g), IRQ_BOTH_EDGES);
        KCHECK(!(sim::gpio_bank_state(1).edge & (1u << 8))); // high: armed for falling
        drive(g, false);
        KCHECK(s->count == 1);
        irq_ack(gpio_irq(g));
        KCHECK(sim::gpio_bank_state(1).edge & (1u << 8)); // low: armed for rising
        drive(g, true);
        KCHECK(s->count == 2);
        irq_ack(gpio_irq(g));
        drive(g, false);
        KCHECK(s->count == 3);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Irq, GpioSensitivityCodes) {
    RunResult r = run_kernel([] {
        start();
        struct Case {
            u32 gpio;
            u8 code;
            bool rising;
        } cases[] = {{64, IRQ_RISING, true},
                     {65, IRQ_LEVEL_HIGH, true},
                     {66, IRQ_FALLING, false},
                     {67, IRQ_LEVEL, false}};
        for (const Case& c : cases) {
            Semaphore* s = attach(gpio_irq(c.gpio), c.code);
            KCHECK(bool(sim::gpio_bank_state(2).edge & (1u << (c.gpio % 32))) == c.rising);
            drive(c.gpio, true);
            drive(c.gpio, false);
            KCHECK(s->count == 1);
        }
        // Waiting for a high level that is already there: dispatched when enabled.
        drive(100, true);
        Semaphore* s = attach(gpio_irq(100), IRQ_LEVEL_HIGH);
        KCHECK(s->count == 1);
        KCHECK(sim::gpio_bank_state(3).mask & (1u << 4));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Irq, LevelTwoLevelLineAndTheCascade) {
    RunResult r = run_kernel([] {
        start();
        Semaphore* s = attach(58, IRQ_LEVEL_HIGH);
        input(58, true);
        KCHECK(s->count == 1);
        KCHECK(sim::intc_state(1).level_bits & (1u << 26));
        irq_ack(58); // still high: pending again at once
        KCHECK(s->count == 2);
        input(58, false);
        irq_ack(58);
        KCHECK(s->count == 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

// Refusals that stop the system, and the external range that is quietly empty.
TEST(Irq, BadLinesAndSensitivities) {
    struct Case {
        void (*body)();
        const char* message; // nullptr: no stop
    } cases[] = {
        {[] {
             irq_set_edge(5, IRQ_BOTH_EDGES);
             irq_enable(5);
         },
         "unsupported sensitivity"},
        {[] {
             irq_set_edge(70, IRQ_BOTH_EDGES);
             irq_enable(70);
         },
         "unsupported sensitivity"},
        {[] { irq_ack(320); }, "unhandled irq_ack"},
        {[] { irq_ack(0xFFFFFFFFu); }, "unhandled irq_ack"},
        {[] { irq_enable(400); }, "unhandled irq_enable"},
        {[] { irq_disable(320); }, "unhandled irq_disable"},
        {[] { irq_set_edge(320, IRQ_RISING); }, "unhandled edge"},
        {[] { irq_set_edge(300, IRQ_RISING); }, "unhandled edge"},
        {[] {
             irq_ack(300);
             irq_enable(319);
             irq_disable(288);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        static void (*body)();
        body = c.body;
        RunResult r = run_kernel([] {
            start();
            body();
            return 0;
        });
        if (c.message) {
            EXPECT_EQ(r.exit_code, sim::kExitReset) << c.message;
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.exit_code, 0) << r.output;
        }
    }
}

} // namespace
