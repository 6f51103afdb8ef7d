// The system manager's console dialogs on the LCD text console, answered by keys pressed on the
// keypad model through the control socket (and one screen tap): scrolling with "... more ...",
// the preset choice, confirmation, a message shown again after a cancel, the warning box, and
// the FAT file picker. What each dialog shows is read from the console's cells while it waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/console/lcdcon_state.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/input/input.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "sim/control.h"
#include "tests/support/console_keys.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

using namespace conkeys;


void start(std::vector<std::string> script) {
    kt::boot(true);
    cache_ops_init();
    keypad_init();
    con_dialog_open();
    g_script = std::move(script);
    g_screens.clear();
    g_done = false;
    kt::spawn(presser, 0, 5);
}

TEST(ConDialog, LongListsScrollWithMoreLines) {
    RunResult r = run_kernel([] {
        std::vector<std::string> keys(20, kDown);
        keys.push_back(kUp);
        keys.push_back(kSelect);
        start(keys);
        static char names[30][16];
        const char* choices[30];
        for (int i = 0; i < 30; i++) {
            ksnprintf(names[i], 16, "choice %d", i);
            choices[i] = names[i];
        }
        SCREEN_CHECK(con_width() == 25 && con_nextline() == 24);
        SCREEN_CHECK(con_dialog("Pick one", nullptr, choices, 30) == 19);
        SCREEN_CHECK(script_done() && g_screens.size() == 22);
        // Title centred on row 2; choices from row 4; 18 rows for the list, the last of them
        // "... more ..." while choices are hidden below.
        const Screen& first = g_screens[0];
        expect_row(first, 2, "        Pick one");
        expect_row(first, 4, " choice 0");
        SCREEN_CHECK(first.lit[4] && !first.lit[5]);
        expect_row(first, 20, " choice 16");
        expect_row(first, 21, " ... more ...");
        // Down past the window: "... more ..." above and below, the current choice last.
        const Screen& s20 = g_screens[20];
        expect_row(s20, 4, " ... more ...");
        expect_row(s20, 20, " choice 20");
        SCREEN_CHECK(s20.lit[20]);
        expect_row(s20, 21, " ... more ...");
        // Up moves the highlight within the window.
        const Screen& up = g_screens[21];
        expect_row(up, 20, " choice 20");
        SCREEN_CHECK(up.lit[19] && !up.lit[20]);
        // The dialog leaves the console cleared.
        SCREEN_CHECK(snapshot().rows[2].empty() && snapshot().rows[4].empty());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(ConDialog, PresetConfirmMessageAndWarning) {
    RunResult r = run_kernel([] {
        // Preset beyond the list; cancelled and chosen confirmations; a message cancelled once;
        // a tap in the right quarter selects; the warning takes one key.
        start({kSelect, kCancel, kDown, kSelect, kCancel, kSelect, "tap 170 110", kSelect});
        const char* five[] = {"a", "b", "c", "d", "e"};
        con_dialog_set_default(7);
        SCREEN_CHECK(con_dialog("Five", "pick", five, 5) == 4);
        SCREEN_CHECK(!con_confirm("Wipe it"));
        SCREEN_CHECK(con_confirm("Wipe it"));
        con_message("Note", "read this");
        const char* two[] = {"left", "right"};
        SCREEN_CHECK(con_dialog("Tap", nullptr, two, 2) == 0);
        con_warning("careful now");
        SCREEN_CHECK(script_done() && g_screens.size() == 8);
        const Screen& five_s = g_screens[0];
        expect_row(five_s, 2, "          Five");
        expect_row(five_s, 4, "  pick");
        expect_row(five_s, 10, " e");
        SCREEN_CHECK(five_s.lit[10] && !five_s.lit[6]);
        const Screen& confirm = g_screens[1];
        expect_row(confirm, 2, "      Are you sure?");
        expect_row(confirm, 4, "  Wipe it");
        expect_row(confirm, 6, " NO");
        expect_row(confirm, 7, " YES");
        SCREEN_CHECK(confirm.lit[6] && !confirm.lit[7]); // the preset went back to the first choice
        // The message comes back after its cancel.
        expect_row(g_screens[4], 2, "          Note");
        expect_row(g_screens[5], 4, "  read this");
        expect_row(g_screens[5], 6, " OK");
        const Screen& warning = g_screens[7];
        expect_row(warning, 2, "         WARNING");
        expect_row(warning, 5, " careful now");
        expect_row(warning, 6, " OK");
        SCREEN_CHECK(warning.lit[6]);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

std::string narrow(const u16* w) {
    std::string s;
    for (; w && *w; w++)
        s += char(*w);
    return s;
}

const u16* wide(const char16_t* s) {
    return reinterpret_cast<const u16*>(s);
}

TEST(ConDialog, PickFatFile) {
    RunResult r = run_kernel([] {
        // No volume; the preset file chosen; a directory; a cancel; the second file chosen.
        start({kSelect, kSelect, kDown, kSelect, kCancel, kDown, kSelect});
        SCREEN_CHECK(con_pick_fat_file(nullptr) == nullptr);
        static const u8 bytes[3] = {1, 2, 3};
        static const FatTestFile files[] = {{"first.txt", bytes, 3},
                                            {"second.bin", bytes, 2},
                                            {"hidden.dat", bytes, 1},
                                            {".dotted", bytes, 1},
                                            {"dir/inner.txt", bytes, 1}};
        SCREEN_CHECK(fat_test_volume(files, 5) == 0);
        FatEntry* hidden = fat_lookup(nullptr, wide(u"hidden.dat"), 10);
        SCREEN_CHECK(!is_error_ptr(hidden) && fat_set_attr(hidden, kFatAttrHidden) == 0);
        fat_entry_put(hidden);
        u16* got = con_pick_fat_file(wide(u"first.txt"));
        SCREEN_CHECK(narrow(got) == "first.txt");
        efree(got);
        SCREEN_CHECK(con_pick_fat_file(wide(u"second.bin")) == nullptr); // the directory below it
        SCREEN_CHECK(con_pick_fat_file(nullptr) == nullptr);             // cancelled
        got = con_pick_fat_file(nullptr);
        SCREEN_CHECK(narrow(got) == "second.bin");
        efree(got);
        SCREEN_CHECK(script_done() && g_screens.size() == 7);
        expect_row(g_screens[0], 2, "          ERROR");
        expect_row(g_screens[0], 4, "  No FAT filesystems pres"); // wrapped at the right edge
        expect_row(g_screens[0], 5, "  ent");
        const Screen& list = g_screens[1];
        expect_row(list, 2, "     Select file: /");
        expect_row(list, 4, " first.txt");
        expect_row(list, 5, " second.bin");
        expect_row(list, 6, " dir ...");
        expect_row(list, 7, "");
        SCREEN_CHECK(list.lit[4]);
        SCREEN_CHECK(g_screens[2].lit[5]);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
