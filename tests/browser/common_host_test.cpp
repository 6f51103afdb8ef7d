// Arrays, handle arrays and their editors, dictionaries and the time utilities.
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/common/timeutil_standin.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/resource/nq_locale.h"
#include "tests/browser/ores_test_image.h"
#include "date_cases.h"
#include "suite_fixture.h"

namespace {

using ArrayTest = Suite;

TEST_F(ArrayTest, TArrayGrowsByDoublingAndRemovesInBothWays) {
    NqTArray<int32_t> a;
    int32_t expected_alloc[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int32_t i = 0; i < 9; i++) {
        a.Append(i);
        EXPECT_EQ(a.allocated(), expected_alloc[i]) << i;
    }
    a.Insert(0, -1);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[9], 8);
    a.RemoveAt(0);
    EXPECT_EQ(a[0], 0);
    a.RemoveAtUnordered(0); // the last element fills the hole
    EXPECT_EQ(a[0], 8);
    EXPECT_EQ(a.count(), 8);
    new_asserts();
    (void)a[8]; // out of range: reported
    a.Insert(10, 5);
    EXPECT_EQ(new_asserts(), 2u);
    a.SetCount(0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.allocated(), 0);
    NqTArray<void*> ptrs;
    ptrs.SetCount(3);
    EXPECT_EQ(ptrs[2], nullptr);
}

struct Elem {
    char tag;
    char pad[11];
};

void append(NqMID** var, char tag) {
    NqAutoMidArrayEditor ed(var, sizeof(Elem));
    Elem e = {tag, {}};
    ASSERT_TRUE(ed.Write(-1, 1, &e, 4));
}

std::string tags(NqMID* var) {
    std::string s;
    NqAutoMidArray view(var, sizeof(Elem));
    for (int32_t i = 0; i < view.count(); i++)
        s += view.get<Elem>(i).tag;
    return s;
}

TEST_F(ArrayTest, HandleArraysGrowByHalfAndDropWhenEmpty) {
    NqMID* var = nullptr;
    { NqAutoMidArrayEditor ed(&var, sizeof(Elem)); }
    EXPECT_EQ(var, nullptr); // bound and left: the 4-byte handle is dropped again
    {
        NqAutoMidArrayEditor ed(&var, sizeof(Elem));
        ASSERT_TRUE(ed.Reserve(4, 4));
        for (char c : std::string("abcd")) {
            Elem e = {c, {}};
            ed.Write(-1, 1, &e, 4);
        }
        EXPECT_EQ(ed.allocated(), 4);
        Elem e = {'e', {}};
        ed.Write(-1, 1, &e, 4);
        EXPECT_EQ(ed.count(), 5);
        EXPECT_EQ(ed.allocated(), 7); // 5 + 5 / 2
        EXPECT_EQ(new_asserts(), 0u); // growing is no failed check
    }
    EXPECT_EQ(NqArrayMid_Count(var), 5);
    EXPECT_EQ(NqArrayMid_ElemSize(var), 12);
    EXPECT_EQ(NqMidGetSize(var), int32_t(sizeof(MBlockHeader)) + 7 * 12);
    EXPECT_EQ(tags(var), "abcde");
    {
        NqAutoMidArrayEditor ed(&var, sizeof(Elem));
        ed.Remove(1, 2, nullptr); // order kept
    }
    EXPECT_EQ(tags(var), "ade");
    {
        NqAutoMidArrayEditor ed(&var, sizeof(Elem));
        Elem out;
        ed.RemoveAt(0, &out); // the last element moves in
        EXPECT_EQ(out.tag, 'a');
        EXPECT_EQ(ed.Compact(), 7 - 2);
    }
    EXPECT_EQ(tags(var), "ed");
    {
        NqAutoMidArrayEditor ed(&var, sizeof(Elem));
        ed.SetCount(0, 4);
        EXPECT_EQ(NqMidGetSize(var), int32_t(sizeof(MBlockHeader)));
    }
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(NqArrayMid_ElemSize(nullptr), -1);
    EXPECT_EQ(NqArrayMid_Count(nullptr), 0);
}

TEST_F(ArrayTest, MovesShiftTowardTheOldPlace) {
    NqMID* var = nullptr;
    for (char c : std::string("abcd"))
        append(&var, c);
    {
        NqAutoMidArrayEditor ed(&var, sizeof(Elem));
        ed.Move(3, 0);
    }
    EXPECT_EQ(tags(var), "dabc");
    {
        NqAutoMidArray view(var, sizeof(Elem));
        view.Move(0, 3);
    }
    EXPECT_EQ(tags(var), "abcd");
    {
        NqAutoMidArrayEditor ed(&var, sizeof(Elem));
        new_asserts();
        ed.Move(4, 0);
        EXPECT_EQ(ed.at(4), nullptr);
        EXPECT_EQ(new_asserts(), 2u);
        ed.SetCount(0, 4);
    }
    EXPECT_EQ(var, nullptr);
}

TEST_F(ArrayTest, AFailingGrowthThrowsAndTheEditorUnlocks) {
    NqMID* big = nullptr;
    {
        NqAutoMidArrayEditor ed(&big, 1000);
        ASSERT_NE(ed.SetCount(1, 4), nullptr);
    }
    EXPECT_EQ(thrown_by([&] {
                  NqAutoMidArrayEditor ed(&big, 1000);
                  ed.SetCount(60000, 4); // 60 MB: more than the kernel heap has
              }),
              kNqErrOutOfMemory);
    EXPECT_EQ(NqMidGetLocks(big), 0);
    EXPECT_EQ(NqArrayMid_Count(big), 1);
    {
        NqAutoMidArrayEditor ed(&big, 1000);
        EXPECT_EQ(ed.SetCount(60000, 3), nullptr); // below the fatal severity: nil, unchanged
        EXPECT_EQ(ed.count(), 1);
        ed.SetCount(0, 4);
    }
    EXPECT_EQ(big, nullptr);
}

TEST_F(ArrayTest, HandleHoldersCountReferences) {
    NqMID* m = NqMidNew(8);
    {
        NqAutoMid a(m, true);
        EXPECT_EQ(NqMidGetRefs(m), 2);
        NqAutoMidRef r;
        r.Set(m);
        EXPECT_EQ(NqMidGetRefs(m), 3);
        NqAutoMidLock l(m);
        EXPECT_EQ(NqMidGetLocks(m), 1);
        EXPECT_EQ(l.ptr(), NqMidGetPtr(m));
    }
    EXPECT_EQ(NqMidGetRefs(m), 1);
    EXPECT_EQ(NqMidGetLocks(m), 0);
    EXPECT_EQ(thrown_by([&] {
                  NqAutoMidRef r(m); // adopts the creator's reference: the throw drops it
                  NqThrow("S32", 9);
              }),
              9);
    EXPECT_FALSE(NqMidIsValid(m));
}

// --- dictionaries -----------------------------------------------------------------------------

using DictTest = Suite;

TEST_F(DictTest, NamesKeepTheirOrderAndTheLastRemovalDropsBothHandles) {
    NqMDict d(sizeof(int32_t));
    int32_t v = 1, old = 0;
    EXPECT_TRUE(d.Set("a", &v, nullptr));
    v = 2;
    EXPECT_TRUE(d.Set("b", &v, nullptr));
    v = 3;
    EXPECT_TRUE(d.Set("c", &v, nullptr));
    v = 10;
    EXPECT_FALSE(d.Set("a", &v, &old)); // replaced, the first value handed out
    EXPECT_EQ(old, 1);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_TRUE(d.Remove("a", &old));
    EXPECT_EQ(old, 10);
    char* name = nullptr;
    int32_t got = 0;
    d.GetAt(0, &name, &got);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(got, 2);
    NqFree(name);
    d.GetAt(1, &name, &got);
    EXPECT_STREQ(name, "c");
    NqFree(name);
    EXPECT_FALSE(d.Get("a", nullptr));
    EXPECT_FALSE(d.Get("ab", nullptr)); // a longer name with the same first byte
    EXPECT_TRUE(d.Remove("b", nullptr));
    EXPECT_TRUE(d.Remove("c", nullptr));
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Set("z", &v, nullptr)); // recreated
    EXPECT_TRUE(d.Get("z", &got));
    EXPECT_EQ(got, 10);
    new_asserts();
    EXPECT_FALSE(d.Set("", &v, nullptr));
    EXPECT_FALSE(d.Set(nullptr, &v, nullptr));
    EXPECT_EQ(new_asserts(), 2u);
}

class Obj : public NqRefCnt {};

TEST_F(DictTest, RefDictHoldsOneReferencePerStoredObject) {
    Obj* a = new Obj;
    Obj* b = new Obj;
    Obj* c = new Obj;
    {
        NqRefDict d;
        EXPECT_FALSE(d.Set(1, nullptr));
        EXPECT_TRUE(d.Set(1, a));
        EXPECT_FALSE(d.Set(1, a)); // the same object: no second reference
        EXPECT_EQ(a->RefCount(), 2);
        EXPECT_TRUE(d.Set(2, b));
        EXPECT_TRUE(d.Set(3, c));
        EXPECT_TRUE(d.Set(1, nullptr)); // the third pair moves into the first slot
        EXPECT_EQ(a->RefCount(), 1);
        EXPECT_EQ(d.Get(3), c);
        EXPECT_EQ(d.Get(1), nullptr);
        EXPECT_TRUE(d.Set(2, a)); // replaced: b released
        EXPECT_EQ(b->RefCount(), 1);
        EXPECT_EQ(a->RefCount(), 2);
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(c->RefCount(), 1);
    a->Release();
    b->Release();
    c->Release();
}

// --- time -------------------------------------------------------------------------------------

TEST(TimeUtil, ParsesAsPythonDoesWhereTheSuiteAcceptsTheLayout) {
    for (const ParseCase& c : kParseCases) {
        nq_tm tm;
        int32_t zone = 12345;
        bool ok = nq_timeutil_ParseDateZone(c.text, &tm, &zone);
        EXPECT_EQ(ok, c.suite_ok) << c.text << " " << c.why;
        if (!ok) continue;
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.text;
        EXPECT_EQ(tm.tm_mon, c.mon) << c.text;
        EXPECT_EQ(tm.tm_mday, c.mday) << c.text;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.text;
        EXPECT_EQ(tm.tm_min, c.min) << c.text;
        EXPECT_EQ(tm.tm_sec, c.sec) << c.text;
        EXPECT_EQ(zone, c.zone_min) << c.text;
        nq_tm plain;
        EXPECT_TRUE(nq_timeutil_ParseDate(c.text, &plain));
        EXPECT_EQ(plain.tm_mday, c.mday);
    }
    nq_tm tm;
    for (const char* sunday : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                               "Sun Nov  6 08:49:37 1994"}) {
        tm.tm_wday = 9;
        EXPECT_TRUE(nq_timeutil_ParseDate(sunday, &tm));
        EXPECT_EQ(tm.tm_wday, 0) << sunday;
    }
    EXPECT_TRUE(nq_timeutil_ParseDate("Thu, 01 Jan 1970 00:00:00 GMT", &tm));
    EXPECT_EQ(tm.tm_wday, 4);
    EXPECT_FALSE(nq_timeutil_ParseDate(nullptr, &tm));
    // A text longer than 31 characters is read only that far: here the zone is cut off.
    EXPECT_TRUE(nq_timeutil_ParseDate("Sunday, 06-Nov-94 08:49:37 GMT", &tm));
    EXPECT_FALSE(nq_timeutil_ParseDate("Sunday,     06-Nov-94 08:49:37 GMT", &tm));
}

TEST(TimeUtil, BrokenDownTimesAgreeWithPython) {
    for (const TimeCase& c : kTimeCases) {
        nq_tm tm;
        ASSERT_TRUE(nq_timeutil_gmtime(c.seconds, &tm));
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.seconds;
        EXPECT_EQ(tm.tm_mon, c.mon) << c.seconds;
        EXPECT_EQ(tm.tm_mday, c.mday) << c.seconds;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.seconds;
        EXPECT_EQ(tm.tm_min, c.min) << c.seconds;
        EXPECT_EQ(tm.tm_sec, c.sec) << c.seconds;
        EXPECT_EQ(tm.tm_wday, c.wday) << c.seconds;
        EXPECT_EQ(tm.tm_yday, c.yday) << c.seconds;
        nq_tm back = tm;
        back.tm_yday = -7;
        EXPECT_EQ(nq_timeutil_mktime(&back), c.seconds);
        EXPECT_EQ(back.tm_yday, c.yday);
        char buf[80];
        int32_t n = nq_timeutil_strftime(buf, sizeof buf, kFormat, &tm, false);
        EXPECT_STREQ(buf, c.formatted);
        EXPECT_EQ(n, int32_t(strlen(c.formatted)));
        EXPECT_EQ(nq_timeutil_strftime(nullptr, 0, kFormat, &tm, false), n);
    }
    EXPECT_EQ(nq_timeutil_DayOfYear(100, 12, 1), 365);
    EXPECT_EQ(nq_timeutil_DayOfYear(100, -1, 9), 9);
}

TEST(TimeUtil, TwelveHourClockAndTooSmallBuffers) {
    nq_tm tm{};
    tm.tm_hour = 0;
    tm.tm_min = 30;
    tm.tm_mday = 1;
    char buf[16];
    EXPECT_EQ(nq_timeutil_strftime(buf, sizeof buf, "%I %p", &tm, false), 5);
    EXPECT_STREQ(buf, "12 AM");
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(nq_timeutil_strftime(buf, 5, "%I %p", &tm, false), 0);
    EXPECT_EQ(buf[0], 'x'); // nothing written
    EXPECT_EQ(nq_timeutil_strftime(buf, sizeof buf, "%q%Z", &tm, false), 3);
    EXPECT_STREQ(buf, "GMT");
    // With the names of the system resources, in the current locale's language.
    suite_start();
    EXPECT_EQ(nq_timeutil_strftime(buf, sizeof buf, "%p %a", &tm, true), 9);
    EXPECT_STREQ(buf, "AM Sunday");
    ASSERT_TRUE(NqLocale::Set(1)); // de_DE
    EXPECT_EQ(nq_timeutil_strftime(buf, sizeof buf, "%p %a", &tm, true), 13);
    EXPECT_STREQ(buf, "vorm. Sonntag");
    ASSERT_TRUE(NqLocale::Set(3));
    suite_stop();
}

TEST(TimeUtil, DurationsNameTheirUnits) {
    suite_start();
    // A format of hours, minutes and seconds with the English unit names.
    std::vector<OresTestEntry> texts = {{432, "string", std::string("%H%M%S", 7)}};
    const char* units[] = {"year", "years", "month",  "months",  "day",    "days",
                           "hour", "hours", "minute", "minutes", "second", "seconds"};
    for (uint32_t i = 0; i < 12; i++)
        texts.push_back({420 + i, "string", std::string(units[i], strlen(units[i]) + 1)});
    std::vector<uint8_t> image = ores_test_image(texts);
    NqResImage record{image.data(), uint32_t(image.size())};
    const NqResourceDescriptor system{&record, kNqResourceType_ROM};
    NqResourceFactory::SetSystemDescriptor(&system);
    nq_tm tm;
    nq_timeutil_gmtime(90, &tm);
    char buf[64];
    int32_t n = nq_timeutil_FormatDuration(buf, sizeof buf, &tm);
    EXPECT_STREQ(buf, "01 minute 30 seconds ");
    EXPECT_EQ(n, int32_t(strlen("hour") + 4 + strlen("minute") + 4 + strlen("seconds") + 4));
    EXPECT_EQ(nq_timeutil_FormatDuration(buf, 10, &tm), 0);
    image = ores_test_image({{1, "string", std::string("AM", 3)}});
    record = NqResImage{image.data(), uint32_t(image.size())};
    EXPECT_EQ(nq_timeutil_FormatDuration(buf, sizeof buf, &tm), 0); // no format resource
    NqResourceFactory::SetSystemDescriptor(nullptr);
    suite_stop();
}

TEST(TimeUtil, LocalTimeFromTheConfiguration) {
    suite_start();
    NqConfigAdminStart();
    uint32_t before = DevAssertCount();
    nq_standin_set_localtime(false, 0);
    EXPECT_EQ(nq_timeutil_GetLocalTime(), 0u);
    EXPECT_EQ(DevAssertCount(), before + 1);
    uint32_t now = nq_timeutil_GetTimeOfDay();
    nq_standin_set_localtime(true, now + 3600);
    int32_t off = nq_timeutil_GetLocalOffset();
    EXPECT_GE(off, 3599);
    EXPECT_LE(off, 3600);
    nq_tm tm;
    nq_timeutil_localtime(0, &tm);
    EXPECT_EQ(tm.tm_hour, off >= 3600 ? 1 : 0);
    nq_standin_set_localtime(false, 0);
    uint64_t ms = 0;
    nq_timeutil_GetTimeMs64(&ms);
    EXPECT_GE(ms / 1000, now);
    NqConfigAdminStop();
    suite_stop();
}

} // namespace
