// The boot text's KEY=VALUE search: the value of the first word of the key, whole words only.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/arm/boot/start.h"

namespace {

struct Case {
    const char* text;
    const char* key;
    u32 room;
    bool found;
    const char* value;
};

TEST(BootText, FindsTheValueOfWholeWords) {
    const Case kCases[] = {
        {"ui-scene=views", "ui-scene", 64, true, "views"},
        {"  a=1   ui-scene=menu  b=2", "ui-scene", 64, true, "menu"},
        {"ui-scene=views ui-scene=menu", "ui-scene", 64, true, "views"},
        {"ui-scene=", "ui-scene", 64, true, ""},
        {"ui-scenes=views", "ui-scene", 64, false, nullptr},
        {"xui-scene=views", "ui-scene", 64, false, nullptr},
        {"ui-scene", "ui-scene", 64, false, nullptr},
        {"ui=views", "ui-scene", 64, false, nullptr},
        {"", "ui-scene", 64, false, nullptr},
        // "views" and its end need six bytes.
        {"ui-scene=views", "ui-scene", 6, true, "views"},
        {"ui-scene=views", "ui-scene", 5, false, nullptr},
        {"ui-scene=views", "ui-scene", 0, false, nullptr},
    };
    for (const Case& c : kCases) {
        char out[64];
        memset(out, '?', sizeof out);
        bool found = boot_text_find(c.text, c.key, out, c.room);
        EXPECT_EQ(found, c.found) << "'" << c.text << "' room " << c.room;
        if (found && c.found) {
            EXPECT_STREQ(out, c.value) << "'" << c.text << "'";
        }
        // A refused search leaves the caller's buffer alone.
        if (!found) {
            EXPECT_EQ(out[0], '?') << "'" << c.text << "' room " << c.room;
        }
    }
}

} // namespace
