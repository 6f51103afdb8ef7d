// The engine's built-in icons: the standard pictogram names (1-175, 500-536), the "pict:"
// category paths, number checks.
#include "browser/engine/glue/tv_icons.h"

#include <cstring>


namespace {

// Numbers 1-175 in order.
const char* const kFirstNames[175] = {
    "exclamation1", "exclamation2", "question1", "question2", "lefttri1", "righttri1", "lefttri2",
    "righttri2", "littlesquare1", "littlesquare2", "isymbol", "wineglass", "speaker",
    "dollarsign", "moon1", "bolt", "medsquare1", "medsquare2", "littlediamond1", "littlediamond2",
    "bigsquare1", "bigsquare2", "littlecircle1", "littlecircle2", "wristwatch", "plus", "minus",
    "star1", "uparrow1", "downarrow1", "circleslash", "downtri1", "uptri1", "downtri2", "uptri2",
    "bigdiamond1", "bigdiamond2", "biggestsquare1", "biggestsquare2", "bigcircle1", "bigcircle2",
    "uparrow2", "downarrow2", "sun", "baseball", "clock", "moon2", "bell", "pushpin", "smallface",
    "heart", "martini", "bud", "trademark", "multiply", "document1", "hourglass1", "hourglass2",
    "floppy1", "snowflake", "cross1", "cross2", "rightarrow1", "leftarrow1", "mug", "divide",
    "calendar", "smileyface", "star2", "rightarrow2", "leftarrow2", "gem", "checkmark1", "dog",
    "star3", "sparkle", "lightbulb", "bird", "folder1", "head1", "copyright", "registered",
    "briefcase", "folder2", "phone1", "voiceballoon", "creditcard", "uptri3", "downtri3", "usa",
    "note3", "clipboard", "cup", "camera1", "rain", "football", "book1", "stopsign",
    "trafficlight", "book2", "book3", "book4", "document2", "scissors", "day", "ticket", "cloud",
    "envelope1", "check", "videocam", "camcorder", "house", "flower", "knife", "vidtape",
    "glasses", "roundarrow1", "roundarrow2", "magnifyglass", "key", "note1", "note2", "boltnut",
    "shoe", "car", "floppy2", "chart", "graph1", "mailbox", "flashlight", "rolocard", "check2",
    "leaf", "hound", "battery", "scroll", "thumbtack", "lockkey", "dollar", "lefthand",
    "righthand", "tablet", "paperclip", "present", "tag", "meal1", "books", "truck", "pencil",
    "vdlogo", "envelope2", "wrench", "outbox", "inbox", "phone2", "factory", "ruler1", "ruler2",
    "graph2", "meal2", "phone3", "plug", "family", "link", "package", "fax", "partcloudy",
    "plane", "boat", "dice", "newspaper", "train", "blankfull", "blankhalf", "blankquarter",
};
// Numbers 500-536 in order.
const char* const kSecondNames[37] = {
    "pclogo", "lockcertificate", "caps", "lower", "numbers", "symbols", "accept", "checkbox",
    "edit", "radio", "view", "back", "bookmarks", "exit", "home", "inbox1", "mark", "personal",
    "reload", "aarrow", ":)", ":(", ";)", ":D", ":|", ":P", ":o", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "zero",
};

struct Entry {
    const char* name;
    int32_t number;
};
const Entry kCoreArrow[] = {
    {"up", 42}, {"down", 43}, {"right", 70}, {"left", 71}, {"upperRight", 537},
    {"upperLeft", 538}, {"lowerRight", 539}, {"lowerLeft", 540}, {"fingerUp", 541},
    {"fingerDown", 542}, {"fingerRight", 141}, {"fingerLeft", 140},
};
const Entry kCoreButton[] = {
    {"1", 527}, {"2", 528}, {"3", 529}, {"4", 530}, {"5", 531}, {"6", 532}, {"7", 533},
    {"8", 534}, {"9", 535}, {"0", 536},
};
const Entry kCoreAction[] = {
    {"makePhoneCall", 155}, {"find", 119}, {"userAuthentication", 517}, {"password", 543},
    {"nextItem", 544}, {"clear", 545}, {"stop", 98}, {"top", 35}, {"next", 8}, {"back", 511},
};
const Entry kCoreMessage[] = {
    {"receive", 546}, {"send", 547}, {"message", 108}, {"document", 56}, {"attachment", 143},
    {"folder", 79}, {"inbox", 154}, {"outbox", 153},
};
const Entry kCoreState[] = {
    {"secure", 138}, {"insecure", 548}, {"copyright", 81}, {"trademark", 54},
    {"underConstruction", 549}, {"beginner", 550},
};
const Entry kCoreMedia[] = {
    {"book", 101}, {"video", 115}, {"cd", 551}, {"dvd", 552}, {"game", 45}, {"radio", 553},
    {"tv", 554},
};
const Entry kCoreInfo[] = {
    {"notice", 555}, {"charged", 14}, {"freeofcharge", 557}, {"new", 72}, {"position", 556},
    {"tollfree", 558}, {"sharpdial", 559}, {"reserved", 560}, {"speechinfo", 561},
};

struct Category {
    const char* prefix;
    const Entry* entries;
    int32_t count;
};
#define CATEGORY(p, t) {p, t, int32_t(sizeof t / sizeof t[0])}
const Category kCategories[] = {
    CATEGORY("core/arrow/", kCoreArrow),
    CATEGORY("core/button/", kCoreButton),
    CATEGORY("core/action/", kCoreAction),
    CATEGORY("core/message/", kCoreMessage),
    CATEGORY("core/state/", kCoreState),
    CATEGORY("core/media/", kCoreMedia),
    CATEGORY("core/info/", kCoreInfo),
};
#undef CATEGORY

// The host part of a network pictogram path ("pict://HOST/..."), 17 characters.
const char kPictHost[] = "pict.example.org/";
static_assert(sizeof kPictHost == 18);

int32_t standard_number(const char* name) {
    for (int32_t i = 0; i < 175; i++)
        if (!strcmp(kFirstNames[i], name)) return i + 1;
    for (int32_t i = 0; i < 37; i++)
        if (!strcmp(kSecondNames[i], name)) return 500 + i;
    return 0;
}

} // namespace

int32_t TVIconCheckNumber(int32_t number) {
    if (number <= 0 || (number & 0x8000)) return 0;
    if (number >= 176 && (number < 500 || number > 561)) return 0;
    return number;
}

int32_t TVIconIdFromName(const char* name) {
    if (!name) return 0;
    if (name[0] >= '0' && name[0] <= '9') {
        int32_t n = 0;
        for (const char* p = name; *p >= '0' && *p <= '9'; p++) {
            n = n * 10 + (*p - '0');
            if (n > 0xFFFF) return 0;
        }
        return TVIconCheckNumber(n);
    }
    if (strncmp(name, "pict:", 5) != 0) return standard_number(name);
    const char* p = name + 5;
    int32_t slashes = 0;
    while (p[slashes] == '/' && slashes < 3) slashes++;
    p += slashes;
    if (slashes == 2) {
        if (!strncmp(p, kPictHost, 17)) p += 17;
    } else if (slashes != 3) {
        return 0;
    }
    if (!strncmp(p, "klvn/", 5)) return standard_number(p + 5);
    for (const Category& c : kCategories) {
        size_t n = strlen(c.prefix);
        if (strncmp(p, c.prefix, n) != 0) continue;
        for (int32_t i = 0; i < c.count; i++)
            if (!strcmp(c.entries[i].name, p + n)) return c.entries[i].number;
        return 0;
    }
    return 0;
}
