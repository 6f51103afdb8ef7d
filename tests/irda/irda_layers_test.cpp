// The IrDA layers' edge cases, each layer driven through its own entry points on a link set
// up in memory: IAS lookups and the server's answers, TinyTP's credits and sizes, IrCOMM's
// control parameters, the primary's negotiation, and the ports' ring and calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ruda/irda/ias.h"
#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/irdrv/irdrv.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

// A secondary link that is up, with nothing on it: frames passed down wait in IrLAP's queue.
void link_up() {
    kt::boot(true);
    irda_buf_init();
    irlap_reset();
    g_irlap.role = IRLAP_SECONDARY;
    lmp_init();
    ttp_reset();
    ircomm_reset();
    ias_server_reset();
    g_irlap.state = IRLAP_NRMS;
    g_irlap.link_state = IRLAP_LINK_UP;
    g_link.conn_addr = 0x20;
    lmp_link_accept();
    lmp_link_up();
}

// A received LM-PDU (its bytes after the IrLAP address and control) into IrLMP.
void receive(std::initializer_list<u8> pdu, const u8* more = nullptr, u32 more_length = 0) {
    IrFrame* f = irda_buf_alloc();
    KCHECK(f != nullptr);
    f->data[0] = 0x21;
    f->data[1] = 0x10;
    u32 n = 2;
    for (u8 b : pdu)
        f->data[n++] = b;
    for (u32 i = 0; i < more_length; i++)
        f->data[n++] = more[i];
    f->length = s16(n);
    if (lmp_frame_check(f))
        lmp_input(f);
    else
        irda_buf_free(f);
}

// The oldest frame IrLAP was given, or null; the caller frees it.
IrFrame* sent() {
    if (!g_irlap.queue_count) return nullptr;
    IrFrame* f = word_ptr<IrFrame>(g_irlap.queue[g_irlap.queue_read]);
    g_irlap.queue_read = (g_irlap.queue_read + 1) % 10;
    g_irlap.queue_count--;
    return f;
}

bool sent_is(std::initializer_list<u8> want) {
    IrFrame* f = sent();
    if (!f) return false;
    bool same =
        u32(f->length) == 2 + want.size() && !memcmp(f->data + 2, want.begin(), want.size());
    if (!same) {
        printf("sent:");
        for (s32 i = 2; i < f->length; i++)
            printf(" %02x", f->data[i]);
        printf("\n");
    }
    irda_buf_free(f);
    return same;
}

// What the IrCOMM port's handler would have been given.
std::vector<std::vector<u8>> g_delivered;
u32 g_disconnects_seen;
void record_data(u32, IrFrame* f) {
    g_delivered.emplace_back(f->data, f->data + f->length);
    irda_buf_free(f);
}
void record_disconnect(u32) {
    g_delivered.push_back({});
    g_disconnects_seen++;
}
const IrdaPortHandlers kRecording = {nullptr, nullptr, record_data, record_data, record_disconnect};

// IrCOMM on LSAP 9 connected from the peer's 0x11 with the peer's credit.
void ircomm_connected(u8 credit) {
    lmp_set_port_handlers(&kRecording);
    receive({0x89, 0x11, 0x01, 0x00, credit});
    KCHECK(sent_is({0x91, 0x09, 0x81, 0x00, 0x01}) && g_ttp.connected &&
           g_ttp.send_credit == credit);
}

} // namespace

TEST(IrdaLayers, IasLookups) {
    struct Case {
        const char *cls, *attr;
        u8 code, type;
        u32 integer;
    };
    const Case kCases[] = {
        {"OBEX", "IrDA:TinyTP:LsapSel", IAS_SUCCESS, IAS_INTEGER, 7},
        {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", IAS_SUCCESS, IAS_INTEGER, 9},
        {"Dev", "DeviceName", IAS_SUCCESS, IAS_STRING, 0}, // a prefix of the class matches
        {"IrLPT", "IrDA:IrLMP:LsapSel", IAS_SUCCESS, IAS_INTEGER, 4},
        {"Device", "IrDA:TinyTP:LsapSel", IAS_SUCCESS, IAS_INTEGER, 5},
        {"Device", "Colour", IAS_NO_ATTRIBUTE, 0, 0},
        {"OBEXES", "IrDA:TinyTP:LsapSel", IAS_NO_CLASS, 0, 0}, // longer than every name
        {"Printer", "IrDA:IrLMP:LsapSel", IAS_NO_CLASS, 0, 0},
    };
    for (const Case& c : kCases) {
        const IasAttribute* a = nullptr;
        u8 code = ias_lookup(reinterpret_cast<const u8*>(c.cls), u32(strlen(c.cls)),
                             reinterpret_cast<const u8*>(c.attr), u32(strlen(c.attr)), &a);
        EXPECT_EQ(code, c.code) << c.cls << "/" << c.attr;
        if (code != IAS_SUCCESS) continue;
        EXPECT_EQ(a->type, c.type) << c.cls << "/" << c.attr;
        if (c.type == IAS_INTEGER) {
            EXPECT_EQ(a->integer, c.integer) << c.cls;
        }
    }
    // The reply's bytes: code, list 1, object 1, then the value in its encoding.
    const IasAttribute* a = nullptr;
    ias_lookup(reinterpret_cast<const u8*>("IrDA:IrCOMM"), 11,
               reinterpret_cast<const u8*>("Parameters"), 10, &a);
    u8 out[32];
    u32 n = ias_encode_reply(IAS_SUCCESS, a, out, sizeof out);
    const u8 want[] = {0, 0, 1, 0, 1, 2, 0, 6, 0, 1, 4, 1, 1, 1};
    ASSERT_EQ(n, sizeof want);
    EXPECT_EQ(memcmp(out, want, n), 0);
}

TEST(IrdaLayers, IasServerOnTheLink) {
    RunResult r = run_kernel([] {
        link_up();
        receive({0x80, 0x10, 0x01, 0x00}); // connect to LSAP 0 from 0x10
        KCHECK(sent_is({0x90, 0x00, 0x81, 0x00}));
        const u8 q[] = {4,   'O', 'B', 'E', 'X', 19,  'I', 'r', 'D', 'A', ':', 'T', 'i',
                        'n', 'y', 'T', 'P', ':', 'L', 's', 'a', 'p', 'S', 'e', 'l'};
        receive({0x00, 0x10, 0x84}, q, sizeof q);
        KCHECK(sent_is({0x10, 0x00, 0x84, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0, 0, 0, 7}));
        receive({0x00, 0x10, 0x83, 0x00, 0x00}); // another opcode, last frame
        KCHECK(sent_is({0x10, 0x00, 0x84, 0xFF}));
        // Names that run past the frame: no answer, the query is counted.
        u32 dropped = g_lmp.dropped;
        receive({0x00, 0x10, 0x84, 10, 'O', 'B'});
        receive({0x00, 0x10, 0x84, 2, 'O', 'B', 30, 'I'});
        KCHECK(!sent() && g_lmp.dropped == dropped + 2);
        // A data PDU to a free access point closes the link.
        receive({0x03, 0x10, 0x55});
        KCHECK(g_irlap.state == IRLAP_NDM && g_lmp.state == LMP_IDLE);
        KCHECK(irda_buf_free_count() == IRFRAME_POOL);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(IrdaLayers, TinyTpCreditsAndSizes) {
    RunResult r = run_kernel([] {
        link_up();
        ircomm_connected(2);
        // Credit rides on data: 127 owed goes whole; of 130, 127 go and 3 stay.
        const u8 kOwed[2] = {127, 130};
        const u8 kSent[2] = {127, 127};
        for (u32 i = 0; i < 2; i++) {
            g_ttp.credits_to_give = kOwed[i];
            IrFrame* f = irda_buf_alloc();
            KCHECK(ttp_data_request(9, f, 1) == 0);
            IrFrame* out = sent();
            KCHECK(out && out->data[4] == kSent[i] && out->length == 6);
            irda_buf_free(out);
        }
        KCHECK(g_ttp.credits_to_give == 3 && g_ttp.send_credit == 0);
        // Sizes: one frame holds the maximum frame length less 7.
        g_ttp.send_credit = 1;
        IrFrame* f = irda_buf_alloc();
        KCHECK(ttp_data_request(9, f, g_irlap.max_frame - 6) == 3);
        KCHECK(ttp_data_request(9, f, 0) == 2);
        KCHECK(ttp_data_request(9, f, g_irlap.max_frame - 7) == 0);
        IrFrame* big = sent();
        KCHECK(big && big->length == g_irlap.max_frame - 2 && big->data[4] == 3); // the 3 owed
        irda_buf_free(big);
        // Without the peer's credit a frame waits; a dataless PDU of 5 bytes brings credit
        // and delivers nothing.
        f = irda_buf_alloc();
        KCHECK(ttp_data_request(9, f, 4) == 0 && !sent());
        receive({0x09, 0x11, 0x01});
        KCHECK(g_delivered.empty());
        IrFrame* out = sent();
        KCHECK(out && out->length == 9 && out->data[4] == 0 && g_ttp.send_credit == 0);
        irda_buf_free(out);
        // Frames wait while the user is busy, and the peer's disconnect after two data frames
        // is seen after both.
        g_lsap[9].busy = true;
        receive({0x09, 0x11, 0x00, 0x00, 'a'});
        receive({0x09, 0x11, 0x00, 0x00, 'b'});
        receive({0x89, 0x11, 0x02, 0x01});
        KCHECK(g_delivered.empty());
        g_lsap[9].busy = false;
        ttp_process(9);
        KCHECK(g_delivered.size() == 3 && g_delivered[0][6] == 'a' && g_delivered[1][6] == 'b');
        KCHECK(g_delivered[2].empty() && g_disconnects_seen == 1);
        KCHECK(ttp_data_request(9, irda_buf_alloc(), 1) == 1); // no longer connected
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(IrdaLayers, IrcommControlParameters) {
    RunResult r = run_kernel([] {
        link_up();
        ircomm_connected(1);
        // The poll's answer: one control area of 23 bytes.
        ircomm_send_poll_answer();
        IrFrame* out = sent();
        const u8 want[23] = {0x10, 4, 0x00, 0x01, 0xC2, 0x00, 0x11, 1,    0x03, 0x12, 1,   0x00,
                             0x13, 2, 0x11, 0x13, 0x14, 2,    0x11, 0x13, 0x21, 1,    0x30};
        KCHECK(out && out->data[5] == 23 && out->length == 6 + 23 &&
               !memcmp(out->data + 6, want, 23));
        irda_buf_free(out);
        struct Case {
            std::vector<u8> info; // TinyTP byte, clen, parameters, data
            u32 clen;
            u32 signals;
            bool carrier_changed, poll;
        };
        const Case kCases[] = {
            {{0, 3, 0x20, 1, 0x05, 'x'}, 3, 0x10, true, false},     // DTR on, changed
            {{0, 3, 0x20, 1, 0x04, 'x'}, 3, 0x10, false, false},    // DTR on, unchanged
            {{0, 0, 'a', 'b'}, 0, 0, false, false},                 // all user data
            {{0, 5, 0x7E, 1, 0, 0x22, 0, 'z'}, 5, 0, false, false}, // unknown: the parse stops
            {{0, 2, 0x22, 0, 'q'}, 2, 0, false, true},
            {{0, 9, 0x20, 1, 0x05}, 3, 0x10, true, false}, // clen past the frame's end
        };
        for (const Case& c : kCases) {
            IrFrame* f = irda_buf_alloc();
            f->data[0] = 0x21;
            f->data[1] = 0x10;
            f->data[2] = 0x09;
            f->data[3] = 0x11;
            memcpy(f->data + 4, c.info.data(), c.info.size());
            f->length = s16(4 + c.info.size());
            IrcommLine line{};
            u32 clen = ircomm_ctrl_input(f, &line);
            if (clen != c.clen || line.signals != c.signals ||
                line.carrier_changed != c.carrier_changed || line.poll != c.poll)
                fail("clen %u signals %x changed %d poll %d", clen, line.signals,
                     line.carrier_changed, line.poll);
            irda_buf_free(f);
        }
        // Hardware flow: the peer's RTS holds writers.
        IrFrame* f = irda_buf_alloc();
        const u8 flow[] = {0, 6, 0x12, 1, 0x0C, 0x20, 1, 0x0A};
        memcpy(f->data + 4, flow, sizeof flow);
        f->length = s16(4 + sizeof flow);
        IrcommLine line{};
        ircomm_ctrl_input(f, &line);
        KCHECK(line.flow_mode == 3 && line.tx_hold == 1 && line.rts_changed &&
               !line.release_writers);
        irda_buf_free(f);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(IrdaLayers, PrimaryNegotiation) {
    struct Case {
        std::vector<u8> ua;
        bool ok;
        u32 rate, data_size, threshold, n2;
    };
    const Case kCases[] = {
        {{0x01, 0x01, 0x01, 0x83, 0x01, 0x01, 0x08, 0x01, 0x01}, true, 9600, 64, 3, 6},
        // a two-byte baud value shifts what follows
        {{0x01, 0x02, 0x3E, 0x00, 0x83, 0x01, 0x3F, 0x08, 0x01, 0x80}, true, 115200, 512, 40, 84},
        {{0x01, 0x01, 0x10, 0x83, 0x01, 0x04, 0x08, 0x01, 0x06}, true, 57600, 256, 12, 25},
        {{0x01, 0x01, 0x3E, 0x83, 0x05, 0x0F}, false, 0, 0, 0, 0},
        {{0x01, 0x01}, false, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        IrlapChoice got{};
        bool ok = irlap_negotiate_primary(c.ua.data(), u32(c.ua.size()), &got);
        EXPECT_EQ(ok, c.ok);
        if (!ok) continue;
        EXPECT_EQ(got.rate, c.rate);
        EXPECT_EQ(got.data_size, c.data_size);
        EXPECT_EQ(got.threshold_s, c.threshold);
        EXPECT_EQ(got.n2, c.n2);
    }
}

TEST(IrdaPorts, RingCallsAndRoles) {
    RunResult r = run_kernel([] {
        link_up();
        IrPort* p = irport_create("IrCOMMPort", 9);
        KCHECK(p && p->baud == 115200);
        static u8 bytes[6200], back[6200];
        for (u32 i = 0; i < sizeof bytes; i++)
            bytes[i] = u8(i * 13);
        KCHECK(irport_read(p, back, 10) == 0); // empty: at once
        irport_receive(p, bytes, sizeof bytes);
        KCHECK(irport_rx_count(p) == IRPORT_RING - 1 && g_lsap[9].busy);
        KCHECK(irport_take_rx_count(p) == IRPORT_RING - 1 && irport_take_rx_count(p) == 0);
        // The reader makes room: TinyTP may deliver again.
        KCHECK(irport_read(p, back, 3000) == 3000 && !memcmp(back, bytes, 3000));
        KCHECK(!g_lsap[9].busy);
        // Data waiting when events are turned on is announced at once.
        irport_events_enable(p, SERIAL_EVENT_QUEUE | 1u << SERIAL_DATA_AVAILABLE);
        SerialEvent e{};
        KCHECK(irport_get_event(p, &e) == 1 && e.type == SERIAL_DATA_AVAILABLE && e.new_value == 1);
        KCHECK(irport_read(p, back, sizeof back) == IRPORT_RING - 1 - 3000);
        KCHECK(!memcmp(back, bytes + 3000, IRPORT_RING - 1 - 3000));
        const u32 kRates[] = {9600, 115200, 4000000, 230400, 2400};
        const bool kTaken[] = {true, true, true, false, true};
        for (u32 i = 0; i < 5; i++) {
            const char* text = irport_checkbaud(p, kRates[i]);
            if ((text == nullptr) != kTaken[i]) fail("rate %u", kRates[i]);
            if (text && strcmp(text, "Unsupported baudrate setting")) fail("%s", text);
        }
        // Our DTR on and off leaves the peer's DTR and RTS (0x10, 0x08) as they were.
        p->signals = 0x18;
        irport_setcontrol(p, 0x800, 0x800);
        KCHECK(irport_getsignals(p, 0xFFFF) == 0x818);
        irport_setcontrol(p, 0x800, 0);
        KCHECK(irport_getsignals(p, 0xFFFF) == 0x18);
        KCHECK(irdrv_set_role(3) == -1 && irdrv_set_role(2) == 0 && irdrv_status() == 0);
        KCHECK(irdrv_wait(10) == -1);
        irport_release(&p);
        KCHECK(p == nullptr);
        // A write the connection refuses reports the failure, not the bytes it was given.
        IrPort* obex = irport_create("IrOBEXPort", 7);
        static u8 data[600];
        KCHECK(irport_write(obex, data, sizeof data) == IRPORT_E_SEND);
        KCHECK(irport_take_tx_count(obex) == 0);
        irport_release(&obex);
        KCHECK(irda_buf_free_count() == IRFRAME_POOL);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
