// The stack port's UART settings text and its tables, on the host.
#include <gtest/gtest.h>

#include "bluetooth/port/diziv_port.h"

namespace {

struct Fields {
    int rate, data, parity, stop, flow;
};

Fields parse(const char* text, DizivSettings start = diziv_default_settings()) {
    diziv_parse_settings(&start, text);
    return {start.rate, start.data, start.parity, start.stop, start.flow};
}

bool operator==(const Fields& a, const Fields& b) {
    return a.rate == b.rate && a.data == b.data && a.parity == b.parity && a.stop == b.stop &&
           a.flow == b.flow;
}

} // namespace

TEST(DizivSettings, TheServiceTextAndTheEdgeCases) {
    // Defaults: code 7 (9600), 8 data bits, no parity, one stop bit, no flow control.
    EXPECT_TRUE(parse("") == (Fields{7, 8, 1, 1, 0}));
    EXPECT_TRUE(parse("baud:345600 data:8 parity:e stop:1 flow:none hci:bcsp") ==
                (Fields{17, 8, 3, 1, 0}));
    struct Case {
        const char* text;
        Fields want;
    } cases[] = {
        {"baud:345", {17, 8, 1, 1, 0}},        // leading digits select the same code
        {"baud:57600", {12, 8, 1, 1, 0}},      // known to the parser, absent from the table
        {"baud:57", {12, 8, 1, 1, 0}},
        {"baud:12", {4, 8, 1, 1, 0}},          // 1200, not 128000 or 1382400
        {"baud:3456", {7, 8, 1, 1, 0}},        // neither a rate nor its leading digits
        {"baud:x", {7, 8, 1, 1, 0}},
        {"parity:EVEN", {7, 8, 3, 1, 0}},
        {"parity:mark", {7, 8, 4, 1, 0}},
        {"parity:Odd", {7, 8, 2, 1, 0}},
        {"parity:space", {7, 8, 5, 1, 0}},
        {"parity:q", {7, 8, 1, 1, 0}},
        {"stop:1.5", {7, 8, 1, 2, 0}},
        {"stop:2,flow:RTSCTS", {7, 8, 1, 3, 2}},
        {"stop:3", {7, 8, 1, 1, 0}},
        {"flow:dtrdsr", {7, 8, 1, 1, 1}},
        {"flow:XonXoff]", {7, 8, 1, 1, 4}},
        {"flow:rtsctsx", {7, 8, 1, 1, 0}},     // a longer word is not the word
        {"data:5", {7, 5, 1, 1, 0}},
        {"data:9", {7, 8, 1, 1, 0}},
        {"port:COM1 hci:h4", {7, 8, 1, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(parse(c.text) == c.want) << c.text;
    // A text without "data:" keeps the data bits it had.
    DizivSettings seven = diziv_default_settings();
    seven.data = 7;
    EXPECT_EQ(parse("baud:9600", seven).data, 7);
}

TEST(DizivSettings, RateTableAndDriverCodes) {
    EXPECT_EQ(diziv_rate_baud(17), 345600u);
    EXPECT_EQ(diziv_rate_baud(19), 921600u);
    EXPECT_EQ(diziv_rate_baud(12), 0u); // no entry: applying it must leave the port alone
    EXPECT_EQ(diziv_rate_baud(21), 0u);
    EXPECT_EQ(diziv_rate_code(921600), 19u);
    EXPECT_EQ(diziv_rate_code(57600), 0u);
    // The UART driver takes parity 0-2, stop bits 1 or 2, flow 0 or 3; the rest it refuses.
    const u32 parity[] = {3, 0, 1, 2, 3, 3};
    for (u32 code = 1; code <= 5; code++)
        EXPECT_EQ(diziv_uart_parity(code), parity[code]) << code;
    EXPECT_EQ(diziv_uart_stop(1), 1u);
    EXPECT_EQ(diziv_uart_stop(3), 2u);
    EXPECT_GT(diziv_uart_stop(2), 2u);
    EXPECT_EQ(diziv_uart_flow(0), 0u);
    EXPECT_EQ(diziv_uart_flow(2), 3u);
    EXPECT_NE(diziv_uart_flow(1), 3u);
    EXPECT_NE(diziv_uart_flow(4), 3u);
}
