import java.util.*;

/**
 * Calendar arithmetic across years and zones: fields of seeded times and back, add and roll with
 * their carries and pins, leap years, the Julian-Gregorian cutover, week numbering, lenient and
 * strict field resolution, daylight saving transitions of SimpleTimeZone rules in each time mode,
 * named zones, and Date's text forms.
 */
public class CalendarOps {
    static final int H = 3600000;
    static final String[] NAMES = { "ERA", "YEAR", "MONTH", "WOY", "WOM", "DOM", "DOY", "DOW", "DOWIM", "AMPM",
        "HOUR", "HOD", "MIN", "SEC", "MS", "ZONE", "DST" };

    static String fields(Calendar c) {
        StringBuffer b = new StringBuffer();
        for (int f = 0; f < Calendar.FIELD_COUNT; f++) b.append(f == 0 ? "" : " ").append(c.get(f));
        return b.toString();
    }

    static GregorianCalendar cal(TimeZone zone) {
        GregorianCalendar c = new GregorianCalendar(zone, Locale.US);
        c.clear();
        return c;
    }

    public static void main(String[] args) {
        TimeZone.setDefault(TimeZone.getTimeZone("GMT"));
        TimeZone[] zones = {
            TimeZone.getTimeZone("GMT"),
            TimeZone.getTimeZone("GMT+05:30"),
            TimeZone.getTimeZone("GMT-0800"),
            new SimpleTimeZone(-5 * H, "WALL", Calendar.APRIL, 1, -Calendar.SUNDAY, 2 * H,
                               Calendar.OCTOBER, -1, Calendar.SUNDAY, 2 * H),
            new SimpleTimeZone(H, "UTCMODE", Calendar.MARCH, -1, Calendar.SUNDAY, H, SimpleTimeZone.UTC_TIME,
                               Calendar.OCTOBER, -1, Calendar.SUNDAY, H, SimpleTimeZone.UTC_TIME, H),
            new SimpleTimeZone(10 * H, "SOUTH", Calendar.OCTOBER, 1, -Calendar.SUNDAY, 2 * H,
                               SimpleTimeZone.STANDARD_TIME, Calendar.APRIL, 1, -Calendar.SUNDAY, 2 * H,
                               SimpleTimeZone.STANDARD_TIME, H),
            new SimpleTimeZone(-3 * H - 1800000, "HALF", Calendar.MARCH, 15, 0, 0,
                               Calendar.NOVEMBER, 7, -Calendar.SATURDAY, 23 * H, 30 * 60000),
            new SimpleTimeZone(2 * H, "LE", Calendar.MAY, -20, -Calendar.FRIDAY, 12 * H,
                               Calendar.SEPTEMBER, 2, Calendar.MONDAY, 0),
        };
        ((SimpleTimeZone) zones[7]).setStartYear(1990);
        seededFields(zones);
        transitions(zones);
        namedZones();
        arithmetic();
        leapYearsAndCutover();
        weeks();
        resolution();
        strict();
        zoneRules();
        dates();
    }

    static void seededFields(TimeZone[] zones) {
        Random r = new Random(99);
        for (int i = 0; i < 600; i++) {
            long t = (r.nextLong() % 40000000000000L);   // about 1,270 years either side of 1970
            if (i % 3 == 0) t = t / 20;
            TimeZone z = zones[i % zones.length];
            GregorianCalendar c = cal(z);
            c.setTimeInMillis(t);
            String f = fields(c);
            System.out.println(z.getID() + " " + t + " " + f + " " + z.getOffset(t) + " " + z.inDaylightTime(new Date(t)));
            // the same fields give the time back
            GregorianCalendar back = cal(z);
            back.set(Calendar.ERA, c.get(Calendar.ERA));
            back.set(c.get(Calendar.YEAR), c.get(Calendar.MONTH), c.get(Calendar.DAY_OF_MONTH),
                     c.get(Calendar.HOUR_OF_DAY), c.get(Calendar.MINUTE), c.get(Calendar.SECOND));
            back.set(Calendar.MILLISECOND, c.get(Calendar.MILLISECOND));
            if (back.getTimeInMillis() != t) System.out.println("  back " + back.getTimeInMillis());
        }
    }

    static void transitions(TimeZone[] zones) {
        for (int z = 3; z < zones.length; z++) {
            TimeZone zone = zones[z];
            for (int year = 1988; year <= 2030; year += 7) {
                GregorianCalendar c = cal(TimeZone.getTimeZone("GMT"));
                c.set(year, 0, 1);
                long t = c.getTimeInMillis();
                int last = zone.getOffset(t);
                // walk the year in 30-minute steps and print each change of offset
                for (int step = 0; step < 366 * 48; step++, t += 1800000) {
                    int now = zone.getOffset(t);
                    if (now != last) {
                        GregorianCalendar local = cal(zone);
                        local.setTimeInMillis(t);
                        System.out.println(zone.getID() + " change at " + t + " " + last + "->" + now + " local " + fields(local));
                        last = now;
                    }
                }
            }
            // wall times around the change: the gap and the overlap
            GregorianCalendar c = cal(zone);
            int[][] wall = { { 2010, Calendar.APRIL, 4, 1, 59 }, { 2010, Calendar.APRIL, 4, 2, 30 },
                             { 2010, Calendar.APRIL, 4, 3, 0 }, { 2010, Calendar.OCTOBER, 31, 0, 30 },
                             { 2010, Calendar.OCTOBER, 31, 1, 30 }, { 2010, Calendar.OCTOBER, 31, 2, 30 },
                             { 2010, Calendar.MARCH, 28, 2, 30 }, { 2010, Calendar.OCTOBER, 3, 2, 30 } };
            for (int i = 0; i < wall.length; i++) {
                c.clear();
                c.set(wall[i][0], wall[i][1], wall[i][2], wall[i][3], wall[i][4]);
                System.out.println(zone.getID() + " wall " + i + " " + c.getTimeInMillis() + " " + fields(c));
            }
            int[] dows = { Calendar.SUNDAY, Calendar.SATURDAY };
            for (int m = 0; m < 12; m++)
                for (int d = 1; d <= 28; d += 9)
                    for (int k = 0; k < dows.length; k++)
                        System.out.print(zone.getOffset(GregorianCalendar.AD, 2011, m, d, dows[k], (d * 3 + m) * 1000000 % 86400000) / 60000 + " ");
            System.out.println();
        }
        SimpleTimeZone s = (SimpleTimeZone) zones[3];
        String[] bad = { "era", "month", "day", "dow", "millis" };
        int[][] args = { { 2, 2000, 0, 1, 1, 0 }, { 1, 2000, 12, 1, 1, 0 }, { 1, 2001, 1, 29, 1, 0 },
                         { 1, 2000, 0, 1, 8, 0 }, { 1, 2000, 0, 1, 1, 86400000 } };
        for (int i = 0; i < bad.length; i++) {
            try {
                s.getOffset(args[i][0], args[i][1], args[i][2], args[i][3], args[i][4], args[i][5]);
                System.out.println(bad[i] + " accepted");
            } catch (IllegalArgumentException e) {
                System.out.println(bad[i] + " refused " + e.getMessage());
            }
        }
        System.out.println("BC " + s.getOffset(GregorianCalendar.BC, 10, 6, 1, 1, 0) + " " + s.getDSTSavings() + " " + s.useDaylightTime());
    }

    static void namedZones() {
        String[] ids = { "America/Los_Angeles", "America/New_York", "Europe/Berlin", "Europe/London", "Asia/Tokyo",
                         "Australia/Sydney", "Pacific/Auckland", "Asia/Kolkata", "America/Phoenix" };
        long t0 = 1230768000000L;   // 2009-01-01 UTC
        for (int i = 0; i < ids.length; i++) {
            TimeZone z = TimeZone.getTimeZone(ids[i]);
            StringBuffer b = new StringBuffer(z.getID() + " " + z.getRawOffset() + " " + z.useDaylightTime() + " " + z.getDSTSavings());
            int last = z.getOffset(t0);
            for (long t = t0; t < t0 + 20L * 365 * 86400000L; t += 1800000L) {
                int now = z.getOffset(t);
                if (now != last) {
                    b.append(' ').append((t - t0) / 1800000L);
                    last = now;
                }
            }
            System.out.println(b);
            GregorianCalendar c = cal(z);
            c.set(2012, Calendar.MARCH, 10, 12, 0);
            for (int d = 0; d < 3; d++) {
                System.out.println("  " + fields(c));
                c.add(Calendar.DATE, 1);
            }
            c.set(2012, Calendar.OCTOBER, 27, 23, 0);
            for (int h = 0; h < 6; h++) {
                System.out.println("  " + fields(c));
                c.add(Calendar.HOUR_OF_DAY, 1);
            }
        }
        TimeZone la = TimeZone.getTimeZone("America/Los_Angeles");
        System.out.println(la.getDisplayName(false, TimeZone.SHORT, Locale.US) + " " + la.getDisplayName(true, TimeZone.SHORT, Locale.US)
                           + " " + la.getDisplayName(false, TimeZone.LONG, Locale.US) + " " + la.getDisplayName(true, TimeZone.LONG, Locale.US));
        String[] custom = { "GMT+5", "GMT-05:30", "GMT+0930", "GMT+23:59", "GMT+24", "GMT+5:3", "Nowhere/City", "GMT" };
        for (int i = 0; i < custom.length; i++) {
            TimeZone z = TimeZone.getTimeZone(custom[i]);
            System.out.println(custom[i] + " -> " + z.getID() + " " + z.getRawOffset() + " " + z.getDisplayName(false, TimeZone.SHORT, Locale.US));
        }
        System.out.println(new SimpleTimeZone(-8 * H, "Made/Up").getDisplayName(false, TimeZone.SHORT, Locale.US));
    }

    static void arithmetic() {
        TimeZone la = TimeZone.getTimeZone("America/Los_Angeles");
        GregorianCalendar c = cal(la);
        int[][] cases = {
            // year, month, day, hour, field, amount, add (0) or roll (1)
            { 2004, 1, 29, 10, Calendar.YEAR, 1, 0 }, { 2004, 1, 29, 10, Calendar.YEAR, 1, 1 },
            { 2011, 2, 31, 10, Calendar.MONTH, -1, 0 }, { 2011, 2, 31, 10, Calendar.MONTH, 11, 1 },
            { 2011, 11, 31, 23, Calendar.HOUR_OF_DAY, 2, 0 }, { 2011, 11, 31, 23, Calendar.HOUR_OF_DAY, 2, 1 },
            { 2011, 11, 31, 23, Calendar.MINUTE, 75, 0 }, { 2011, 11, 31, 23, Calendar.MINUTE, 75, 1 },
            { 2011, 0, 31, 8, Calendar.MONTH, 1, 0 }, { 2011, 0, 31, 8, Calendar.MONTH, 25, 0 },
            { 2011, 0, 31, 8, Calendar.MONTH, -13, 0 }, { 2012, 1, 29, 8, Calendar.DAY_OF_MONTH, 1, 1 },
            { 2012, 11, 31, 8, Calendar.DAY_OF_YEAR, 1, 1 }, { 2012, 11, 31, 8, Calendar.DAY_OF_YEAR, 1, 0 },
            { 2012, 2, 10, 12, Calendar.DATE, 1, 0 }, { 2012, 2, 11, 1, Calendar.HOUR, 2, 0 },
            { 2012, 10, 3, 12, Calendar.DATE, 1, 0 }, { 2012, 10, 4, 0, Calendar.HOUR_OF_DAY, 3, 0 },
            { 2012, 10, 4, 11, Calendar.AM_PM, 1, 0 }, { 2012, 10, 4, 11, Calendar.AM_PM, 3, 0 },
            { 2012, 10, 4, 11, Calendar.AM_PM, 1, 1 }, { 2012, 6, 15, 5, Calendar.WEEK_OF_YEAR, 30, 0 },
            { 2012, 6, 15, 5, Calendar.WEEK_OF_YEAR, 30, 1 }, { 2012, 0, 1, 5, Calendar.WEEK_OF_YEAR, -1, 1 },
            { 2012, 11, 30, 5, Calendar.WEEK_OF_YEAR, 1, 1 }, { 2012, 6, 15, 5, Calendar.WEEK_OF_MONTH, 3, 1 },
            { 2012, 6, 1, 5, Calendar.WEEK_OF_MONTH, -1, 1 }, { 2012, 6, 31, 5, Calendar.WEEK_OF_MONTH, 1, 1 },
            { 2012, 6, 15, 5, Calendar.DAY_OF_WEEK, 3, 1 }, { 2012, 0, 1, 5, Calendar.DAY_OF_WEEK, -2, 1 },
            { 2012, 11, 31, 5, Calendar.DAY_OF_WEEK, 4, 1 }, { 2012, 6, 15, 5, Calendar.DAY_OF_WEEK, 10, 0 },
            { 2012, 6, 29, 5, Calendar.DAY_OF_WEEK_IN_MONTH, 1, 1 }, { 2012, 6, 15, 5, Calendar.DAY_OF_WEEK_IN_MONTH, -3, 1 },
            { 2012, 6, 15, 5, Calendar.DAY_OF_WEEK_IN_MONTH, 2, 0 }, { 1, 0, 1, 5, Calendar.YEAR, -1, 0 },
            { 1, 5, 1, 5, Calendar.MONTH, -6, 0 }, { 2012, 6, 15, 5, Calendar.ERA, -1, 0 },
            { 2012, 6, 15, 5, Calendar.SECOND, 3600 * 24 * 200, 0 }, { 2012, 6, 15, 5, Calendar.MILLISECOND, -1, 1 },
        };
        for (int i = 0; i < cases.length; i++) {
            int[] k = cases[i];
            c.clear();
            c.set(k[0], k[1], k[2], k[3], 0);
            if (k[6] == 0) c.add(k[4], k[5]);
            else c.roll(k[4], k[5]);
            System.out.println((k[6] == 0 ? "add " : "roll ") + NAMES[k[4]] + " " + k[5] + " " + fields(c));
        }
        Random r = new Random(5);
        int[] fs = { Calendar.YEAR, Calendar.MONTH, Calendar.DATE, Calendar.DAY_OF_YEAR, Calendar.HOUR_OF_DAY, Calendar.HOUR,
                     Calendar.MINUTE, Calendar.WEEK_OF_YEAR, Calendar.WEEK_OF_MONTH, Calendar.DAY_OF_WEEK, Calendar.AM_PM };
        GregorianCalendar g = cal(TimeZone.getTimeZone("GMT"));
        g.set(2000, 0, 1);
        for (int i = 0; i < 400; i++) {
            int f = fs[r.nextInt(fs.length)];
            int amount = r.nextInt(41) - 20;
            boolean roll = r.nextBoolean();
            // a roll of the hour by whole cycles leaves it (the JDK here moves it one hour on)
            if (roll && (f == Calendar.HOUR || f == Calendar.HOUR_OF_DAY) && amount % (f == Calendar.HOUR ? 12 : 24) == 0) amount++;
            if (roll) g.roll(f, amount);
            else g.add(f, amount);
            System.out.println((roll ? "r " : "a ") + NAMES[f] + " " + amount + " " + fields(g));
        }
        c.clear();
        c.set(2012, 1, 1);
        c.roll(Calendar.MONTH, true);
        c.roll(Calendar.DATE, false);
        System.out.println("roll boolean " + fields(c));
        try {
            c.add(Calendar.ZONE_OFFSET, 1);
        } catch (IllegalArgumentException e) {
            System.out.println("add zone refused");
        }
    }

    static void leapYearsAndCutover() {
        GregorianCalendar g = cal(TimeZone.getTimeZone("GMT"));
        int[] years = { -4, 0, 4, 100, 1500, 1582, 1600, 1700, 1900, 2000, 2004, 2100, 2400 };
        StringBuffer b = new StringBuffer("leap");
        for (int i = 0; i < years.length; i++) b.append(' ').append(years[i]).append(g.isLeapYear(years[i]) ? "y" : "n");
        System.out.println(b);
        for (int i = 0; i < years.length; i++) {
            // 1582 is left out: the JDK here finds the cutover year's week maxima by a walk that
            // misses its last part week
            if (years[i] <= 0 || years[i] == 1582) continue;
            g.clear();
            g.set(years[i], Calendar.FEBRUARY, 1);
            System.out.println(years[i] + " feb " + g.getActualMaximum(Calendar.DAY_OF_MONTH) + " year " + g.getActualMaximum(Calendar.DAY_OF_YEAR)
                               + " weeks " + g.getActualMaximum(Calendar.WEEK_OF_YEAR) + " " + g.getActualMaximum(Calendar.WEEK_OF_MONTH)
                               + " " + g.getActualMaximum(Calendar.DAY_OF_WEEK_IN_MONTH) + " " + g.getTimeInMillis());
        }
        g.clear();
        g.set(1582, Calendar.OCTOBER, 4);
        System.out.println("cutover before " + fields(g) + " " + g.getTimeInMillis());
        g.add(Calendar.DATE, 1);
        System.out.println("cutover after " + fields(g) + " " + g.getTimeInMillis());
        g.add(Calendar.DATE, -1);
        System.out.println("cutover back " + fields(g));
        g.clear();
        g.set(1582, Calendar.OCTOBER, 10);
        System.out.println("in the gap " + fields(g) + " " + g.getTimeInMillis());
        g.clear();
        g.set(Calendar.YEAR, 1582);
        g.set(Calendar.DAY_OF_YEAR, 300);
        System.out.println("day 300 of 1582 " + fields(g));
        System.out.println("change " + g.getGregorianChange().getTime());
        GregorianCalendar pure = cal(TimeZone.getTimeZone("GMT"));
        pure.setGregorianChange(new Date(Long.MIN_VALUE));
        pure.set(1500, Calendar.MARCH, 1);
        System.out.println("proleptic 1500 " + pure.isLeapYear(1500) + " " + pure.getTimeInMillis());
        GregorianCalendar julian = cal(TimeZone.getTimeZone("GMT"));
        julian.setGregorianChange(new Date(Long.MAX_VALUE));
        julian.set(2000, Calendar.MARCH, 1);
        System.out.println("julian 2000 " + julian.isLeapYear(1900) + " " + julian.getTimeInMillis() + " " + fields(julian));
        g.clear();
        g.set(Calendar.ERA, GregorianCalendar.BC);
        g.set(45, Calendar.JANUARY, 1);
        System.out.println("45 BC " + g.getTimeInMillis() + " " + fields(g));
        g.clear();
        g.set(0, Calendar.JANUARY, 1);
        System.out.println("year 0 " + fields(g));
    }

    static void weeks() {
        int[][] setups = { { Calendar.SUNDAY, 1 }, { Calendar.MONDAY, 4 }, { Calendar.SATURDAY, 7 }, { Calendar.WEDNESDAY, 3 } };
        for (int s = 0; s < setups.length; s++) {
            GregorianCalendar g = cal(TimeZone.getTimeZone("GMT"));
            g.setFirstDayOfWeek(setups[s][0]);
            g.setMinimalDaysInFirstWeek(setups[s][1]);
            StringBuffer b = new StringBuffer("weeks " + setups[s][0] + "/" + setups[s][1] + ":");
            for (int y = 2009; y <= 2016; y++) {
                int[][] days = { { 0, 1 }, { 0, 4 }, { 0, 7 }, { 11, 28 }, { 11, 31 }, { 5, 1 }, { 5, 30 } };
                for (int d = 0; d < days.length; d++) {
                    g.clear();
                    g.set(y, days[d][0], days[d][1]);
                    b.append(' ').append(g.get(Calendar.WEEK_OF_YEAR)).append('/').append(g.get(Calendar.WEEK_OF_MONTH));
                }
                b.append(" |").append(g.getActualMaximum(Calendar.WEEK_OF_YEAR));
            }
            System.out.println(b);
            g.clear();
            g.set(Calendar.YEAR, 2015);
            g.set(Calendar.WEEK_OF_YEAR, 1);
            g.set(Calendar.DAY_OF_WEEK, Calendar.THURSDAY);
            System.out.println("  week 1 thursday " + fields(g));
            g.clear();
            g.set(Calendar.YEAR, 2015);
            g.set(Calendar.MONTH, Calendar.MARCH);
            g.set(Calendar.WEEK_OF_MONTH, 0);
            g.set(Calendar.DAY_OF_WEEK, Calendar.FRIDAY);
            System.out.println("  march week 0 friday " + fields(g));
        }
    }

    static void resolution() {
        GregorianCalendar g = cal(TimeZone.getTimeZone("GMT"));
        g.set(2013, Calendar.MAY, 17, 9, 30, 15);
        g.get(Calendar.DATE);
        g.set(Calendar.DAY_OF_WEEK, Calendar.MONDAY);
        System.out.println("dow after date " + fields(g));
        g.set(Calendar.DAY_OF_MONTH, 3);
        System.out.println("date after dow " + fields(g));
        g.set(Calendar.DAY_OF_WEEK_IN_MONTH, -1);
        g.set(Calendar.DAY_OF_WEEK, Calendar.SUNDAY);
        System.out.println("last sunday " + fields(g));
        g.set(Calendar.DAY_OF_YEAR, 1);
        System.out.println("day of year " + fields(g));
        g.set(Calendar.HOUR, 3);
        g.set(Calendar.AM_PM, Calendar.PM);
        System.out.println("hour pm " + fields(g));
        g.set(Calendar.HOUR_OF_DAY, 1);
        System.out.println("hour of day " + fields(g));
        g.clear();
        g.set(Calendar.MONTH, 14);
        g.set(Calendar.DAY_OF_MONTH, 0);
        g.set(Calendar.HOUR_OF_DAY, -5);
        g.set(Calendar.MINUTE, 125);
        System.out.println("lenient carries " + fields(g));
        g.clear();
        g.set(Calendar.DAY_OF_WEEK, Calendar.WEDNESDAY);
        System.out.println("weekday only " + fields(g));
        g.clear();
        g.set(Calendar.HOUR, 5);
        System.out.println("hour only " + fields(g) + " " + g.isSet(Calendar.YEAR));
        g.clear();
        g.set(Calendar.ZONE_OFFSET, 2 * H);
        g.set(Calendar.DST_OFFSET, H);
        g.set(2000, 0, 1, 0, 0, 0);
        System.out.println("own offsets " + g.getTimeInMillis());
        g.clear(Calendar.DST_OFFSET);
        g.set(Calendar.MINUTE, 1);
        System.out.println("zone offset only " + g.getTimeInMillis());
    }

    static void strict() {
        GregorianCalendar g = cal(TimeZone.getTimeZone("GMT"));
        g.setLenient(false);
        int[][] bad = { { 2011, 1, 29 }, { 2011, 12, 1 }, { 2011, 5, 31 }, { 2012, 1, 29 }, { 2011, 0, 0 } };
        for (int i = 0; i < bad.length; i++) {
            g.clear();
            g.set(bad[i][0], bad[i][1], bad[i][2]);
            try {
                System.out.println("strict ok " + g.getTimeInMillis());
            } catch (IllegalArgumentException e) {
                System.out.println("strict " + e.getMessage());
            }
        }
        g.clear();
        g.set(2011, 4, 3);
        g.set(Calendar.DAY_OF_WEEK, Calendar.FRIDAY);
        try {
            System.out.println("strict weekday " + g.getTimeInMillis());
        } catch (IllegalArgumentException e) {
            System.out.println("strict weekday " + e.getMessage());
        }
        g.clear();
        g.set(Calendar.HOUR_OF_DAY, 24);
        try {
            System.out.println("strict hour " + g.getTimeInMillis());
        } catch (IllegalArgumentException e) {
            System.out.println("strict hour " + e.getMessage());
        }
        GregorianCalendar limits = cal(TimeZone.getTimeZone("GMT"));
        StringBuffer b = new StringBuffer("limits");
        for (int f = 0; f < Calendar.FIELD_COUNT; f++)
            b.append(' ').append(limits.getMinimum(f)).append('/').append(limits.getGreatestMinimum(f)).append('/')
             .append(limits.getLeastMaximum(f)).append('/').append(limits.getMaximum(f));
        System.out.println(b);
    }

    static void zoneRules() {
        String[] rules = { "start month", "start day", "start dow", "start time", "dom", "savings" };
        for (int i = 0; i < rules.length; i++) {
            try {
                switch (i) {
                case 0: new SimpleTimeZone(0, "x", 12, 1, 0, 0, 0, 1, 0, 0); break;
                case 1: new SimpleTimeZone(0, "x", 0, 6, 1, 0, 2, 1, 0, 0); break;
                case 2: new SimpleTimeZone(0, "x", 0, 1, 8, 0, 2, 1, 0, 0); break;
                case 3: new SimpleTimeZone(0, "x", 0, 1, 0, -1, 2, 1, 0, 0); break;
                case 4: new SimpleTimeZone(0, "x", 1, 30, 0, 0, 2, 1, 0, 0); break;
                default: new SimpleTimeZone(0, "x", 1, 1, 0, 0, 2, 1, 0, 0, 0); break;
                }
                System.out.println(rules[i] + " accepted");
            } catch (IllegalArgumentException e) {
                System.out.println(rules[i] + ": " + e.getMessage());
            }
        }
        SimpleTimeZone z = new SimpleTimeZone(-6 * H, "RULES");
        System.out.println("no rule " + z.useDaylightTime() + " " + z.getDSTSavings());
        z.setStartRule(Calendar.APRIL, 1, Calendar.SUNDAY, 2 * H, true);
        z.setEndRule(Calendar.OCTOBER, 31, Calendar.SUNDAY, 2 * H, false);
        z.setDSTSavings(45 * 60000);
        System.out.println("rules " + z.useDaylightTime() + " " + z.getDSTSavings() + " " + z.getOffset(1100000000000L) + " " + z.getOffset(1110000000000L));
        z.setStartRule(Calendar.MARCH, 20, 0);
        z.setEndRule(Calendar.SEPTEMBER, 22, 0);
        System.out.println("fixed days " + z.getOffset(1111363200000L - 6 * H) + " " + z.getOffset(1111363200000L + 6 * H + 1));
        SimpleTimeZone copy = (SimpleTimeZone) z.clone();
        System.out.println("clone " + copy.equals(z) + " " + copy.hasSameRules(z) + " " + (copy.hashCode() == z.hashCode()));
        copy.setStartYear(2020);
        System.out.println("start year " + copy.equals(z) + " " + copy.getOffset(1500000000000L) + " " + copy.getOffset(1600000000000L));
        try {
            z.setDSTSavings(0);
        } catch (IllegalArgumentException e) {
            System.out.println("savings " + e.getMessage());
        }
    }

    static void dates() {
        long[] times = { 0L, 1234567890123L, -1L, 951782400000L, 1341100800000L, -62135769600000L, 253402300799999L };
        String[] zones = { "GMT", "America/Los_Angeles", "Europe/Berlin", "Asia/Tokyo", "GMT+05:30" };
        for (int z = 0; z < zones.length; z++) {
            TimeZone.setDefault(TimeZone.getTimeZone(zones[z]));
            for (int i = 0; i < times.length; i++) {
                Date d = new Date(times[i]);
                System.out.println(d + " | " + d.toGMTString() + " | " + d.getTimezoneOffset() + " " + d.getYear() + " " + d.getMonth()
                                   + " " + d.getDate() + " " + d.getDay() + " " + d.getHours());
            }
        }
        TimeZone.setDefault(TimeZone.getTimeZone("GMT"));
        Date d = new Date(112, 1, 29, 13, 5, 7);
        System.out.println(d.getTime() + " " + d);
        d.setMonth(13);
        d.setDate(0);
        d.setHours(-1);
        System.out.println(d.getTime() + " " + d);
        System.out.println(Date.UTC(100, 0, 1, 0, 0, 0) + " " + new Date(5).compareTo(new Date(7)) + " " + new Date(5).equals(new Date(5))
                           + " " + new Date(5).before(new Date(6)) + " " + new Date(1L << 40).hashCode());
        String[] texts = { "Sat, 12 Aug 1995 13:30:00 GMT", "Sat, 12 Aug 1995 13:30:00 GMT+0430", "12 Aug 1995 13:30:00 PST",
                           "August 12, 1995 1:30 PM EDT", "8/12/1995", "1995 Aug 12 (a comment (nested)) 11:00 pm",
                           "Tuesday 3 March 2015 12:00 am UTC", "Wed Dec 17 22:28:10 GMT 2026", "12 Aug",
                           "12 Foo 1995", "13:30 12 Aug 1995 -5" };
        for (int i = 0; i < texts.length; i++) {
            try {
                System.out.println("parse " + texts[i] + " = " + Date.parse(texts[i]));
            } catch (IllegalArgumentException e) {
                System.out.println("parse " + texts[i] + " refused");
            }
        }
        // seeded texts of the words, numbers and signs Date.parse knows, after a year. Left out:
        // two-digit years (their century follows the clock, which on the handset may stand near
        // 1970), and
        // the prefixes "Ma" and "Ju", which Date documents as March and June and the JDK here
        // reads as May and July
        String[] parts = { "12", "1995", "Aug", "august", "Sep", "Sat", "13:30", "1:30:15", "pm", "AM", "GMT", "PST",
                           "edt", "+0430", "-5", "(x)", ",", " ", "/", "2001", "31", "0", "utc", "ut", "-", "Tues", "7/4/1999" };
        Random r = new Random(3);
        long digest = 0;
        int refused = 0;
        for (int i = 0; i < 3000; i++) {
            StringBuffer b = new StringBuffer(i % 2 == 0 ? "1995 " : "Aug 1995 ");
            int n = 1 + r.nextInt(7);
            for (int k = 0; k < n; k++) {
                b.append(parts[r.nextInt(parts.length)]);
                if (r.nextInt(3) > 0) b.append(' ');
            }
            try {
                long t = Date.parse(b.toString());
                digest = digest * 31 + t;
                if (i % 300 == 0) System.out.println("parse " + b + " = " + t);
            } catch (IllegalArgumentException e) {
                refused++;
            }
        }
        System.out.println("parse digest " + digest + " refused " + refused);
    }
}
