// The alarm file's text: each key read into the record and written back, the lines that do not
// count, values cut to their field, and the base names of paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ruda/omap/alarm/alarm_record.h"

namespace {

std::unique_ptr<AlarmRecord> parse(const std::string& text, bool* ok = nullptr) {
    auto r = std::make_unique<AlarmRecord>();
    memset(r.get(), 0x5A, sizeof *r); // whatever was there before
    bool valid = alarm_parse(text.data(), u32(text.size()), r.get());
    if (ok) *ok = valid;
    return r;
}

std::string format(const AlarmRecord& r, u32 index = 1, u32 size = 8192) {
    std::string out(size, '\xEE');
    u32 n = alarm_format(&r, index, out.data(), size);
    EXPECT_EQ(out[std::min(n, size - 1)], '\0');
    out.resize(std::min(n, size - 1));
    return out;
}

std::string field(const AlarmRecord& r, u32 offset) {
    return alarm_field(&r, offset);
}

const char kWhole[] = "WHEN=0730\n"
                      "RTCDRIFT=-42\n"
                      "SNOOZEINDEX=2\n"
                      "BACKGROUND=bg.jpg\n"
                      "SOUND=ring.wav\n"
                      "TIMELOCATION=30,-4\n"
                      "OVERDUEIMAGE=late.jpg\n"
                      "SNOOZEINTERVAL=9\n"
                      "SNOOZEIMAGES=s1.jpg,s2.jpg\n"
                      "ACTION=open\n"
                      "MIMETYPE=audio/x-wav\n"
                      "SOUNDURI=file:///ring.wav\n";

} // namespace

// Every key of a whole file, and the same file written back with the index it is given.
TEST(AlarmText, EveryKeyReadAndWrittenBack) {
    bool ok = false;
    auto r = parse(kWhole, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r->when, 27000u);
    EXPECT_EQ(r->drift, -42);
    EXPECT_EQ(r->snoozing, 1u);
    EXPECT_EQ(field(*r, kAlarmBackground), "/veltra/alarmClock/bg.jpg");
    EXPECT_EQ(field(*r, kAlarmSound), "/veltra/alarmClock/ring.wav");
    EXPECT_EQ(r->x, 30);
    EXPECT_EQ(r->y, -4);
    EXPECT_EQ(field(*r, kAlarmOverdue), "/veltra/alarmClock/late.jpg");
    EXPECT_EQ(r->interval, 540u);
    ASSERT_EQ(r->pictures, 2u);
    EXPECT_EQ(field(*r, kAlarmSnoozeFirst), "/veltra/alarmClock/s1.jpg");
    EXPECT_EQ(field(*r, kAlarmSnoozeFirst + kAlarmFieldBytes), "/veltra/alarmClock/s2.jpg");
    EXPECT_EQ(field(*r, kAlarmAction), "open");
    EXPECT_EQ(field(*r, kAlarmMimeType), "audio/x-wav");
    EXPECT_EQ(field(*r, kAlarmSoundUri), "file:///ring.wav");
    EXPECT_EQ(format(*r, 2), kWhole);
    // A text cut short still ends with a zero and reports the whole length.
    std::string whole = format(*r, 2);
    std::string cut = format(*r, 2, 20);
    EXPECT_EQ(cut, whole.substr(0, 19));
}

// Keys that are left out when they hold nothing: no drift, not snoozing, empty texts.
TEST(AlarmText, QuietKeysAreLeftOut) {
    auto r = parse("WHEN=0005\nSNOOZEINDEX=0\nBACKGROUND=a.jpg\nSOUND=b.wav\n"
                   "OVERDUEIMAGE=c.jpg\nSNOOZEINTERVAL=10\nSNOOZEIMAGES=\n");
    EXPECT_EQ(r->snoozing, 0u);
    EXPECT_EQ(r->pictures, 0u);
    EXPECT_EQ(format(*r), "WHEN=0005\nBACKGROUND=a.jpg\nSOUND=b.wav\nTIMELOCATION=0,0\n"
                          "OVERDUEIMAGE=c.jpg\nSNOOZEINTERVAL=10\nSNOOZEIMAGES=\n");
}

// Lines that do not count, and values that do not parse, leave the record as without them.
TEST(AlarmText, LinesThatDoNotCount) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        u32 when, interval, pictures;
        std::string background;
    } cases[] = {
        {"last line without line feed", "WHEN=0730\nSNOOZEINTERVAL=9", true, 27000, 0, 0, ""},
        {"comment", "#WHEN=0100\nWHEN=0200\n", true, 7200, 0, 0, ""},
        {"no equals sign", "WHEN 0100\nWHEN=0300\n", true, 10800, 0, 0, ""},
        {"unknown key", "WAKE=0100\nWHEN=0300\n", true, 10800, 0, 0, ""},
        {"carriage returns", "WHEN=0730\r\nBACKGROUND=b.jpg\r\n", true, 27000, 0, 0,
         "/veltra/alarmClock/b.jpg"},
        {"no WHEN", "BACKGROUND=b.jpg\n", false, 0, 0, 0, "/veltra/alarmClock/b.jpg"},
        {"WHEN only as last line", "BACKGROUND=b.jpg\nWHEN=0730", false, 0, 0, 0,
         "/veltra/alarmClock/b.jpg"},
        {"WHEN of 25 hours", "WHEN=2500\n", false, 0, 0, 0, ""},
        {"WHEN of 60 minutes", "WHEN=0760\n", false, 0, 0, 0, ""},
        {"WHEN of three digits", "WHEN=730\n", false, 0, 0, 0, ""},
        {"WHEN with a letter", "WHEN=07a0\n", false, 0, 0, 0, ""},
        {"bad interval kept out", "WHEN=0000\nSNOOZEINTERVAL=9x\n", true, 0, 0, 0, ""},
        {"negative interval kept out", "WHEN=0000\nSNOOZEINTERVAL=-5\n", true, 0, 0, 0, ""},
        {"absurd interval is a day", "WHEN=0000\nSNOOZEINTERVAL=999999999\n", true, 0, 86400, 0,
         ""},
        {"too many digits", "WHEN=0000\nSNOOZEINTERVAL=9999999999999\n", true, 0, 0, 0, ""},
        {"eleven pictures give ten", "WHEN=0000\nSNOOZEIMAGES=a,b,c,d,e,f,g,h,i,j,k\n", true, 0, 0,
         10, ""},
        {"empty picture names skipped", "WHEN=0000\nSNOOZEIMAGES=,a,,b,\n", true, 0, 0, 2, ""},
        {"empty", "", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = !c.valid;
        auto r = parse(c.text, &ok);
        EXPECT_EQ(ok, c.valid);
        if (c.valid) {
            EXPECT_EQ(r->when, c.when);
        }
        EXPECT_EQ(r->interval, c.interval);
        EXPECT_EQ(r->pictures, c.pictures);
        EXPECT_EQ(field(*r, kAlarmBackground), c.background);
    }
    auto r = parse("WHEN=0000\nSNOOZEIMAGES=,a,,b,\n");
    EXPECT_EQ(field(*r, kAlarmSnoozeFirst + kAlarmFieldBytes), "/veltra/alarmClock/b");
    r = parse("WHEN=0000\nTIMELOCATION=12\nTIMELOCATION=3,x\n");
    EXPECT_EQ(r->x, 0);
    EXPECT_EQ(r->y, 0);
}

// A value longer than its field is cut to 255 characters, the directory included.
TEST(AlarmText, LongValuesAreCut) {
    std::string name(400, 'n'), text(300, 't');
    auto r = parse("WHEN=0000\nBACKGROUND=" + name + "\nACTION=" + text + "\nSNOOZEIMAGES=" + name +
                   "," + name + "\n");
    std::string dir = "/veltra/alarmClock/";
    EXPECT_EQ(field(*r, kAlarmBackground), dir + name.substr(0, 255 - dir.size()));
    EXPECT_EQ(field(*r, kAlarmAction), text.substr(0, 255));
    EXPECT_EQ(field(*r, kAlarmSnoozeFirst + kAlarmFieldBytes), dir + name.substr(0, 255 - dir.size()));
    // The field after the cut one is untouched by it.
    EXPECT_EQ(field(*r, kAlarmSnoozeFirst + 2 * kAlarmFieldBytes), "");
}

TEST(AlarmText, BaseNames) {
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {{"/a/b.png", "b.png"}, {"c", "c"}, {"/a/", "."}, {"", ""}, {"/", "."}};
    for (const Case& c : cases)
        EXPECT_STREQ(alarm_path_basename(c.path), c.base) << c.path;
}

// A carriage return is never part of a value: one inside a name, one left last by the cut to 255
// characters, or a picture name of only a CR read the same as without it, and what is written
// from them reads back to the same record.
TEST(AlarmText, CarriageReturnsInValues) {
    std::string cut(254, 'a');
    auto r = parse("WHEN=0000\nACTION=" + cut + "\ryy\nSOUND=r\ring.wav\nSNOOZEIMAGES=s,\r,t\r\r\n"
                   "BACKGROUND=b.jpg\nOVERDUEIMAGE=o.jpg\r\r\n");
    EXPECT_EQ(field(*r, kAlarmAction), cut + "y");
    EXPECT_EQ(field(*r, kAlarmSound), "/veltra/alarmClock/ring.wav");
    ASSERT_EQ(r->pictures, 3u);
    EXPECT_EQ(field(*r, kAlarmSnoozeFirst + kAlarmFieldBytes * 2), "/veltra/alarmClock/t");
    std::string once = format(*r);
    EXPECT_EQ(once.find('\r'), std::string::npos) << once;
    auto again = parse(once);
    EXPECT_EQ(format(*again), once);
    // A field set elsewhere with a CR in it is written without it.
    strcpy(alarm_field(again.get(), kAlarmMimeType), "audio/\rwav");
    EXPECT_NE(format(*again).find("MIMETYPE=audio/wav\n"), std::string::npos);
}
