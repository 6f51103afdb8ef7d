package java.util;

/**
 * A zone with a fixed offset and at most one yearly daylight saving period from a start rule to
 * an end rule. A rule names a month and a day in it: a day of the month, the n-th (or, counted
 * from the month's end, the -n-th) weekday, or the first weekday on or after / last on or before
 * a day of the month; and a time in wall clock, standard or UTC time.
 */
public class SimpleTimeZone extends TimeZone {
    public static final int WALL_TIME = 0;
    public static final int STANDARD_TIME = 1;
    public static final int UTC_TIME = 2;

    private static final int DOM_MODE = 1, DOW_IN_MONTH_MODE = 2, DOW_GE_DOM_MODE = 3, DOW_LE_DOM_MODE = 4;
    private static final int DAY_MILLIS = 86400000;
    private static final long CUTOVER_MILLIS = -12219292800000L;
    private static final int[] MONTH_LENGTH = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

    private int rawOffset;
    private int startMonth, startDay, startDayOfWeek, startTime, startTimeMode, startMode;
    private int endMonth, endDay, endDayOfWeek, endTime, endTimeMode, endMode;
    private int startYear;
    private int dstSavings = 3600000;
    private boolean useDaylight;

    public SimpleTimeZone(int rawOffset, String ID) {
        this.rawOffset = rawOffset;
        setID(ID);
    }

    public SimpleTimeZone(int rawOffset, String ID, int startMonth, int startDay, int startDayOfWeek,
                          int startTime, int endMonth, int endDay, int endDayOfWeek, int endTime) {
        this(rawOffset, ID, startMonth, startDay, startDayOfWeek, startTime, WALL_TIME, endMonth, endDay,
             endDayOfWeek, endTime, WALL_TIME, 3600000);
    }

    public SimpleTimeZone(int rawOffset, String ID, int startMonth, int startDay, int startDayOfWeek,
                          int startTime, int endMonth, int endDay, int endDayOfWeek, int endTime,
                          int dstSavings) {
        this(rawOffset, ID, startMonth, startDay, startDayOfWeek, startTime, WALL_TIME, endMonth, endDay,
             endDayOfWeek, endTime, WALL_TIME, dstSavings);
    }

    public SimpleTimeZone(int rawOffset, String ID, int startMonth, int startDay, int startDayOfWeek,
                          int startTime, int startTimeMode, int endMonth, int endDay, int endDayOfWeek,
                          int endTime, int endTimeMode, int dstSavings) {
        setID(ID);
        this.rawOffset = rawOffset;
        this.startMonth = startMonth;
        this.startDay = startDay;
        this.startDayOfWeek = startDayOfWeek;
        this.startTime = startTime;
        this.startTimeMode = startTimeMode;
        this.endMonth = endMonth;
        this.endDay = endDay;
        this.endDayOfWeek = endDayOfWeek;
        this.endTime = endTime;
        this.endTimeMode = endTimeMode;
        this.dstSavings = dstSavings;
        decodeRules();
        if (dstSavings <= 0) throw new IllegalArgumentException("Illegal daylight saving value: " + dstSavings);
    }

    public void setStartYear(int year) { startYear = year; }

    public void setStartRule(int startMonth, int startDay, int startDayOfWeek, int startTime) {
        this.startMonth = startMonth;
        this.startDay = startDay;
        this.startDayOfWeek = startDayOfWeek;
        this.startTime = startTime;
        this.startTimeMode = WALL_TIME;
        decodeStart();
    }
    public void setStartRule(int startMonth, int startDay, int startTime) {
        setStartRule(startMonth, startDay, 0, startTime);
    }
    public void setStartRule(int startMonth, int startDay, int startDayOfWeek, int startTime, boolean after) {
        if (after) setStartRule(startMonth, startDay, -startDayOfWeek, startTime);
        else setStartRule(startMonth, -startDay, -startDayOfWeek, startTime);
    }
    public void setEndRule(int endMonth, int endDay, int endDayOfWeek, int endTime) {
        this.endMonth = endMonth;
        this.endDay = endDay;
        this.endDayOfWeek = endDayOfWeek;
        this.endTime = endTime;
        this.endTimeMode = WALL_TIME;
        decodeEnd();
    }
    public void setEndRule(int endMonth, int endDay, int endTime) { setEndRule(endMonth, endDay, 0, endTime); }
    public void setEndRule(int endMonth, int endDay, int endDayOfWeek, int endTime, boolean after) {
        if (after) setEndRule(endMonth, endDay, -endDayOfWeek, endTime);
        else setEndRule(endMonth, -endDay, -endDayOfWeek, endTime);
    }

    private void decodeRules() {
        decodeStart();
        decodeEnd();
    }

    /** {mode, day, dayOfWeek} of a rule as given, checked; null when the rule's day is 0. */
    private static int[] decode(String which, int month, int day, int dayOfWeek, int time, int timeMode) {
        if (day == 0) return null;
        if (month < Calendar.JANUARY || month > Calendar.DECEMBER)
            throw new IllegalArgumentException("Illegal " + which + " month " + month);
        if (time < 0 || time > DAY_MILLIS) throw new IllegalArgumentException("Illegal " + which + " time " + time);
        if (timeMode < WALL_TIME || timeMode > UTC_TIME)
            throw new IllegalArgumentException("Illegal " + which + " time mode " + timeMode);
        int mode;
        if (dayOfWeek == 0) {
            mode = DOM_MODE;
        } else {
            if (dayOfWeek > 0) {
                mode = DOW_IN_MONTH_MODE;
            } else {
                dayOfWeek = -dayOfWeek;
                if (day > 0) {
                    mode = DOW_GE_DOM_MODE;
                } else {
                    day = -day;
                    mode = DOW_LE_DOM_MODE;
                }
            }
            if (dayOfWeek > Calendar.SATURDAY)
                throw new IllegalArgumentException("Illegal " + which + " day of week " + dayOfWeek);
        }
        if (mode == DOW_IN_MONTH_MODE) {
            if (day < -5 || day > 5)
                throw new IllegalArgumentException("Illegal " + which + " day of week in month " + day);
        } else if (day < 1 || day > MONTH_LENGTH[month]) {
            throw new IllegalArgumentException("Illegal " + which + " day " + day);
        }
        return new int[] { mode, day, dayOfWeek };
    }

    private void decodeStart() {
        int[] r = decode("start", startMonth, startDay, startDayOfWeek, startTime, startTimeMode);
        useDaylight = r != null && endDay != 0;
        if (r != null) {
            startMode = r[0];
            startDay = r[1];
            startDayOfWeek = r[2];
        }
    }

    private void decodeEnd() {
        int[] r = decode("end", endMonth, endDay, endDayOfWeek, endTime, endTimeMode);
        useDaylight = r != null && startDay != 0;
        if (r != null) {
            endMode = r[0];
            endDay = r[1];
            endDayOfWeek = r[2];
        }
    }

    /** The fixed day a rule names in a year. */
    private static long ruleDay(long year, int month, int mode, int day, int dayOfWeek) {
        boolean g = year > 1582 || (year == 1582 && month > Calendar.OCTOBER);
        long first = g ? CalendarDays.gregorian(year, month, 1) : CalendarDays.julian(year, month, 1);
        switch (mode) {
        case DOM_MODE:
            return first + day - 1;
        case DOW_IN_MONTH_MODE:
            if (day > 0) return CalendarDays.onOrBefore(first + 7 * day - 1, dayOfWeek);
            int length = CalendarDays.monthLength(month, g ? CalendarDays.gregorianLeap(year) : CalendarDays.julianLeap(year));
            return CalendarDays.onOrBefore(first + length - 1 + 7 * (day + 1), dayOfWeek);
        case DOW_GE_DOM_MODE:
            return CalendarDays.onOrBefore(first + day - 1 + 6, dayOfWeek);
        default:
            return CalendarDays.onOrBefore(first + day - 1, dayOfWeek);
        }
    }

    private long start(long year) {
        long t = (ruleDay(year, startMonth, startMode, startDay, startDayOfWeek) - CalendarDays.EPOCH) * DAY_MILLIS + startTime;
        return startTimeMode == UTC_TIME ? t : t - rawOffset;
    }

    private long end(long year) {
        long t = (ruleDay(year, endMonth, endMode, endDay, endDayOfWeek) - CalendarDays.EPOCH) * DAY_MILLIS + endTime;
        if (endTimeMode != UTC_TIME) t -= rawOffset;
        if (endTimeMode == WALL_TIME) t -= dstSavings;
        return t;
    }

    /** The offset at a UTC time in the given (astronomical) year of local standard time. */
    private int offsetIn(long year, long time) {
        if (!useDaylight || year < startYear) return rawOffset;
        long start = start(year), end = end(year);
        if (start <= end) {
            if (time >= start && time < end) return rawOffset + dstSavings;
            return rawOffset;
        }
        if (time < end) {
            return time >= start(year - 1) ? rawOffset + dstSavings : rawOffset;
        }
        if (time >= start) return rawOffset + dstSavings;
        return rawOffset;
    }

    public int getOffset(long date) {
        if (!useDaylight) return rawOffset;
        long local = date + rawOffset;
        long fixed = CalendarDays.floorDiv(local, DAY_MILLIS) + CalendarDays.EPOCH;
        long year = date >= CUTOVER_MILLIS ? CalendarDays.gregorianYear(fixed) : CalendarDays.julianYear(fixed);
        return offsetIn(year, date);
    }

    public int getOffset(int era, int year, int month, int day, int dayOfWeek, int millis) {
        if (era != GregorianCalendar.AD && era != GregorianCalendar.BC)
            throw new IllegalArgumentException("Illegal era " + era);
        long y = era == GregorianCalendar.BC ? 1 - (long) year : year;
        if (month < Calendar.JANUARY || month > Calendar.DECEMBER) throw new IllegalArgumentException();
        boolean g = true;
        long fixed = CalendarDays.gregorian(y, month, day);
        long time = (fixed - CalendarDays.EPOCH) * DAY_MILLIS + millis - rawOffset;
        if (time < CUTOVER_MILLIS) {
            g = false;
            fixed = CalendarDays.julian(y, month, day);
            time = (fixed - CalendarDays.EPOCH) * DAY_MILLIS + millis - rawOffset;
        }
        int length = CalendarDays.monthLength(month, g ? CalendarDays.gregorianLeap(y) : CalendarDays.julianLeap(y));
        if (day < 1 || day > length || dayOfWeek < Calendar.SUNDAY || dayOfWeek > Calendar.SATURDAY
            || millis < 0 || millis >= DAY_MILLIS) throw new IllegalArgumentException();
        if (!useDaylight || year < startYear || era != GregorianCalendar.AD) return rawOffset;
        return offsetIn(y, time);
    }

    public int getRawOffset() { return rawOffset; }
    public void setRawOffset(int offsetMillis) { rawOffset = offsetMillis; }

    public void setDSTSavings(int millisSavedDuringDST) {
        if (millisSavedDuringDST <= 0)
            throw new IllegalArgumentException("Illegal daylight saving value: " + millisSavedDuringDST);
        dstSavings = millisSavedDuringDST;
    }
    public int getDSTSavings() { return useDaylight ? dstSavings : 0; }

    public boolean useDaylightTime() { return useDaylight; }
    public boolean inDaylightTime(Date date) { return getOffset(date.getTime()) != rawOffset; }

    public Object clone() { return super.clone(); }

    public synchronized int hashCode() {
        return startMonth ^ startDay ^ startDayOfWeek ^ startTime ^ endMonth ^ endDay ^ endDayOfWeek
            ^ endTime ^ rawOffset;
    }

    public boolean equals(Object obj) {
        if (this == obj) return true;
        if (!(obj instanceof SimpleTimeZone)) return false;
        SimpleTimeZone that = (SimpleTimeZone) obj;
        return getID().equals(that.getID()) && hasSameRules(that);
    }

    public boolean hasSameRules(TimeZone other) {
        if (this == other) return true;
        if (!(other instanceof SimpleTimeZone)) return false;
        SimpleTimeZone that = (SimpleTimeZone) other;
        return rawOffset == that.rawOffset && useDaylight == that.useDaylight
            && (!useDaylight
                || (dstSavings == that.dstSavings && startMode == that.startMode && startMonth == that.startMonth
                    && startDay == that.startDay && startDayOfWeek == that.startDayOfWeek
                    && startTime == that.startTime && startTimeMode == that.startTimeMode
                    && endMode == that.endMode && endMonth == that.endMonth && endDay == that.endDay
                    && endDayOfWeek == that.endDayOfWeek && endTime == that.endTime
                    && endTimeMode == that.endTimeMode && startYear == that.startYear));
    }

    public String toString() {
        return getClass().getName() + "[id=" + getID() + ",offset=" + rawOffset + ",dstSavings=" + dstSavings
            + ",useDaylight=" + useDaylight + ",startYear=" + startYear + ",startMode=" + startMode
            + ",startMonth=" + startMonth + ",startDay=" + startDay + ",startDayOfWeek=" + startDayOfWeek
            + ",startTime=" + startTime + ",startTimeMode=" + startTimeMode + ",endMode=" + endMode
            + ",endMonth=" + endMonth + ",endDay=" + endDay + ",endDayOfWeek=" + endDayOfWeek
            + ",endTime=" + endTime + ",endTimeMode=" + endTimeMode + ']';
    }
}
