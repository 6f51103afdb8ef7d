package java.util;

/**
 * Day arithmetic of the Gregorian and Julian calendars on fixed day numbers (day 1 is Monday,
 * January 1 of year 1 in the proleptic Gregorian calendar). Years are astronomical: 1 BC is year 0.
 * Months count from 0.
 */
final class CalendarDays {
    private CalendarDays() {}

    static final long EPOCH = 719163;          // 1970-01-01
    static final long DAY = 86400000L;
    static final long JULIAN_EPOCH = -1;       // January 1, 1 of the Julian calendar

    static long floorDiv(long a, long b) {
        long q = a / b;
        return (a % b != 0 && ((a ^ b) < 0)) ? q - 1 : q;
    }
    static long mod(long a, long b) { return a - b * floorDiv(a, b); }
    static int mod(int a, int b) {
        int m = a % b;
        return m < 0 ? m + b : m;
    }

    static boolean gregorianLeap(long y) { return (y & 3) == 0 && (y % 100 != 0 || y % 400 == 0); }
    static boolean julianLeap(long y) { return (y & 3) == 0; }

    private static final int[] BEFORE = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    private static final int[] LENGTH = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

    static int monthLength(int month, boolean leap) { return month == 1 && leap ? 29 : LENGTH[month]; }

    static long gregorian(long y, int month, long day) {
        long p = y - 1;
        long f = 365 * p + floorDiv(p, 4) - floorDiv(p, 100) + floorDiv(p, 400) + BEFORE[month] + day;
        return month > 1 && gregorianLeap(y) ? f + 1 : f;
    }

    static long julian(long y, int month, long day) {
        long p = y - 1;
        long f = JULIAN_EPOCH - 1 + 365 * p + floorDiv(p, 4) + BEFORE[month] + day;
        return month > 1 && julianLeap(y) ? f + 1 : f;
    }

    static long gregorianYear(long fixed) {
        long d0 = fixed - 1;
        long n400 = floorDiv(d0, 146097);
        long d1 = mod(d0, 146097);
        long n100 = d1 / 36524, d2 = d1 % 36524;
        long n4 = d2 / 1461, d3 = d2 % 1461;
        long n1 = d3 / 365;
        long year = 400 * n400 + 100 * n100 + 4 * n4 + n1;
        return n100 == 4 || n1 == 4 ? year : year + 1;
    }

    static long julianYear(long fixed) { return floorDiv(4 * (fixed - JULIAN_EPOCH) + 1464, 1461); }

    /** {year, month, day of month, day of year} of a fixed day in one calendar. */
    static long[] date(long fixed, boolean gregorianCalendar) {
        long y = gregorianCalendar ? gregorianYear(fixed) : julianYear(fixed);
        long jan1 = gregorianCalendar ? gregorian(y, 0, 1) : julian(y, 0, 1);
        boolean leap = gregorianCalendar ? gregorianLeap(y) : julianLeap(y);
        int doy = (int) (fixed - jan1);
        int m = 11;
        while (m > 0 && doy < BEFORE[m] + (m > 1 && leap ? 1 : 0)) m--;
        int dom = doy - BEFORE[m] - (m > 1 && leap ? 1 : 0) + 1;
        return new long[] { y, m, dom, doy + 1 };
    }

    /** 1 Sunday .. 7 Saturday. */
    static int dayOfWeek(long fixed) { return (int) mod(fixed, 7) + 1; }

    /** The last day on or before fixed that falls on dayOfWeek. */
    static long onOrBefore(long fixed, int dayOfWeek) {
        return fixed - mod(fixed - (dayOfWeek - 1), 7);
    }
}
