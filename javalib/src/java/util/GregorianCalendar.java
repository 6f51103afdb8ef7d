package java.util;

/**
 * The Gregorian calendar, with the Julian calendar before the cutover (by default October 15,
 * 1582). The time is found from the fields that were set last: a day of the month, a week of the
 * month or a weekday in the month (each with the month), a day of the year or a week of the year;
 * an hour of the day or an hour with AM/PM. Fields out of their range carry over (when lenient).
 */
public class GregorianCalendar extends Calendar {
    public static final int BC = 0;
    public static final int AD = 1;

    private static final long DAY = CalendarDays.DAY;
    private static final int H = 3600000;
    private static final long DEFAULT_CUTOVER = -12219292800000L;

    private static final int[] MIN = { 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, -13 * H, 0 };
    private static final int[] LEAST_MAX = { 1, 292269054, 11, 50, 3, 28, 355, 7, 3, 1, 11, 23, 59, 59, 999,
        14 * H, 20 * 60000 };
    private static final int[] MAX = { 1, 292278994, 11, 53, 6, 31, 366, 7, 6, 1, 11, 23, 59, 59, 999,
        14 * H, 2 * H };

    private long cutover = DEFAULT_CUTOVER;
    private long cutoverFixed = CalendarDays.floorDiv(DEFAULT_CUTOVER, DAY) + CalendarDays.EPOCH;
    private long cutoverYear = 1582;

    public GregorianCalendar() { this(TimeZone.getDefault(), Locale.getDefault()); }
    public GregorianCalendar(TimeZone zone) { this(zone, Locale.getDefault()); }
    public GregorianCalendar(Locale aLocale) { this(TimeZone.getDefault(), aLocale); }
    public GregorianCalendar(TimeZone zone, Locale aLocale) {
        super(zone, aLocale);
        setTimeInMillis(System.currentTimeMillis());
    }
    public GregorianCalendar(int year, int month, int dayOfMonth) {
        this(year, month, dayOfMonth, 0, 0, 0);
    }
    public GregorianCalendar(int year, int month, int dayOfMonth, int hourOfDay, int minute) {
        this(year, month, dayOfMonth, hourOfDay, minute, 0);
    }
    public GregorianCalendar(int year, int month, int dayOfMonth, int hourOfDay, int minute, int second) {
        super(TimeZone.getDefault(), Locale.getDefault());
        set(YEAR, year);
        set(MONTH, month);
        set(DAY_OF_MONTH, dayOfMonth);
        set(HOUR_OF_DAY, hourOfDay);
        set(MINUTE, minute);
        set(SECOND, second);
    }

    public void setGregorianChange(Date date) {
        cutover = date.getTime();
        cutoverFixed = CalendarDays.floorDiv(cutover, DAY) + CalendarDays.EPOCH;
        cutoverYear = CalendarDays.gregorianYear(cutoverFixed);
        if (isTimeSet) setTimeInMillis(time);
    }
    public final Date getGregorianChange() { return new Date(cutover); }

    public boolean isLeapYear(int year) {
        return year >= cutoverYear ? CalendarDays.gregorianLeap(year) : CalendarDays.julianLeap(year);
    }

    // ---- days ----

    /** The fixed day of a date (astronomical year), in the calendar in force on it. */
    private long fixed(long year, int month, long day) {
        if (year > cutoverYear) return CalendarDays.gregorian(year, month, day);
        if (year < cutoverYear) return CalendarDays.julian(year, month, day);
        long g = CalendarDays.gregorian(year, month, day);
        if (g >= cutoverFixed) return g;
        long j = CalendarDays.julian(year, month, day);
        if (j >= cutoverFixed && !isLenient()) throw new IllegalArgumentException("the specified date doesn't exist");
        return j;
    }

    private long jan1(long year) {
        if (year == cutoverYear) {
            long g = CalendarDays.gregorian(year, 0, 1);
            return g >= cutoverFixed ? g : CalendarDays.julian(year, 0, 1);
        }
        return fixed(year, 0, 1);
    }

    private boolean leap(long year) {
        return year >= cutoverYear ? CalendarDays.gregorianLeap(year) : CalendarDays.julianLeap(year);
    }

    private int monthLength(long year, int month) { return CalendarDays.monthLength(month, leap(year)); }

    private long normalizedYear() {
        int y = internalGet(YEAR);
        return internalGet(ERA) == BC ? 1 - (long) y : y;
    }

    private long currentFixed() {
        return CalendarDays.floorDiv(time + internalGet(ZONE_OFFSET) + internalGet(DST_OFFSET), DAY) + CalendarDays.EPOCH;
    }

    /**
     * The first day of the month as weeks count it: in the month of the cutover, on or after
     * the cutover, the month's Julian first day when it lies before, else the cutover day.
     */
    private long monthStart(long year, int month, long first, long fixed) {
        if (fixed < cutoverFixed || first >= cutoverFixed) return first;
        long julianFirst = CalendarDays.julian(year, month, 1);
        return julianFirst < cutoverFixed ? julianFirst : cutoverFixed;
    }

    private int weekNumber(long day1, long fixed) {
        long first = CalendarDays.onOrBefore(day1 + 6, getFirstDayOfWeek());
        if (first - day1 >= getMinimalDaysInFirstWeek()) first -= 7;
        return (int) CalendarDays.floorDiv(fixed - first, 7) + 1;
    }

    // ---- time to fields ----

    protected void computeFields() {
        TimeZone zone = getTimeZone();
        int raw = zone.getRawOffset();
        int dst = zone.getOffset(time) - raw;
        fill(fields, time, raw, dst);
        for (int i = 0; i < FIELD_COUNT; i++) isSet[i] = true;
    }

    private void fill(int[] f, long t, int raw, int dst) {
        long local = t + raw + dst;
        long fixed = CalendarDays.floorDiv(local, DAY) + CalendarDays.EPOCH;
        int millis = (int) CalendarDays.mod(local, DAY);
        long[] d = CalendarDays.date(fixed, fixed >= cutoverFixed);
        long y = d[0];
        int month = (int) d[1], dom = (int) d[2];
        long jan1 = jan1(y);
        f[ERA] = y > 0 ? AD : BC;
        f[YEAR] = (int) (y > 0 ? y : 1 - y);
        f[MONTH] = month;
        f[DAY_OF_MONTH] = dom;
        f[DAY_OF_YEAR] = (int) (fixed - jan1) + 1;
        f[DAY_OF_WEEK] = CalendarDays.dayOfWeek(fixed);
        f[DAY_OF_WEEK_IN_MONTH] = (dom - 1) / 7 + 1;
        int woy = weekNumber(jan1, fixed);
        if (woy == 0) {
            woy = weekNumber(jan1(y - 1), jan1 - 1);
        } else if (woy >= 52) {
            long next = jan1(y + 1);
            long nextFirst = CalendarDays.onOrBefore(next + 6, getFirstDayOfWeek());
            if (nextFirst - next >= getMinimalDaysInFirstWeek() && fixed >= nextFirst - 7) woy = 1;
        }
        f[WEEK_OF_YEAR] = woy;
        long month1 = monthStart(y, month, fixed - dom + 1, fixed);
        f[WEEK_OF_MONTH] = weekNumber(month1, fixed);
        f[DAY_OF_WEEK_IN_MONTH] = (int) (fixed - month1) / 7 + 1;
        int hour = millis / H;
        f[HOUR_OF_DAY] = hour;
        f[AM_PM] = hour / 12;
        f[HOUR] = hour % 12;
        f[MINUTE] = millis / 60000 % 60;
        f[SECOND] = millis / 1000 % 60;
        f[MILLISECOND] = millis % 1000;
        f[ZONE_OFFSET] = raw;
        f[DST_OFFSET] = dst;
    }

    // ---- fields to time ----

    private static int aggregate(int a, int b) { return a == UNSET || b == UNSET ? UNSET : Math.max(a, b); }

    private boolean userSet(int field) { return stamp[field] >= FIRST_STAMP; }

    protected void computeTime() {
        if (!isLenient()) {
            for (int i = 0; i < FIELD_COUNT; i++)
                if (userSet(i) && (fields[i] < getMinimum(i) || fields[i] > getMaximum(i)))
                    throw new IllegalArgumentException(FIELD_NAMES[i]);
        }
        long year = stamp[YEAR] != UNSET ? fields[YEAR] : 1970;
        int era = stamp[ERA] != UNSET ? fields[ERA] : AD;
        if (era == BC) year = 1 - year;
        else if (era != AD) throw new IllegalArgumentException("Invalid era");

        // the time of day
        int hodStamp = stamp[HOUR_OF_DAY], hourStamp = aggregate(stamp[HOUR], stamp[AM_PM]);
        int best = Math.max(hourStamp, hodStamp);
        if (best == UNSET) best = Math.max(stamp[HOUR], stamp[AM_PM]);
        long timeOfDay = 0;
        if (best != UNSET) {
            if (best == hodStamp) {
                timeOfDay = fields[HOUR_OF_DAY];
            } else {
                timeOfDay = fields[HOUR];
                if (stamp[AM_PM] != UNSET) timeOfDay += 12L * fields[AM_PM];
            }
        }
        timeOfDay = ((timeOfDay * 60 + fields[MINUTE]) * 60 + fields[SECOND]) * 1000 + fields[MILLISECOND];
        long fixed = CalendarDays.floorDiv(timeOfDay, DAY);
        timeOfDay = CalendarDays.mod(timeOfDay, DAY);

        fixed += dateFixed(year);
        long millis = (fixed - CalendarDays.EPOCH) * DAY + timeOfDay;

        // the zone
        TimeZone zone = getTimeZone();
        boolean zoneSet = userSet(ZONE_OFFSET), dstSet = userSet(DST_OFFSET);
        int raw = zone.getRawOffset(), dst = 0;
        if (!(zoneSet && dstSet)) {
            int gmt = zoneSet ? fields[ZONE_OFFSET] : raw;
            dst = zone.getOffset(millis - gmt) - raw;
        }
        if (zoneSet) raw = fields[ZONE_OFFSET];
        if (dstSet) dst = fields[DST_OFFSET];
        time = millis - raw - dst;

        if (!isLenient()) {
            int[] check = new int[FIELD_COUNT];
            int r = zone.getRawOffset();
            fill(check, time, r, zone.getOffset(time) - r);
            for (int i = 0; i < FIELD_COUNT; i++) {
                if (userSet(i) && check[i] != fields[i])
                    throw new IllegalArgumentException(FIELD_NAMES[i] + ": " + fields[i] + " -> " + check[i]);
            }
        }
    }

    /** The fixed day the date fields name, chosen by which were set last. */
    private long dateFixed(long year) {
        int dowStamp = stamp[DAY_OF_WEEK], monthStamp = stamp[MONTH], domStamp = stamp[DAY_OF_MONTH];
        int womStamp = aggregate(stamp[WEEK_OF_MONTH], dowStamp);
        int dowimStamp = aggregate(stamp[DAY_OF_WEEK_IN_MONTH], dowStamp);
        int doyStamp = stamp[DAY_OF_YEAR];
        int woyStamp = aggregate(stamp[WEEK_OF_YEAR], dowStamp);
        int best = domStamp;
        if (womStamp > best) best = womStamp;
        if (dowimStamp > best) best = dowimStamp;
        if (doyStamp > best) best = doyStamp;
        if (woyStamp > best) best = woyStamp;
        if (best == UNSET) {
            womStamp = stamp[WEEK_OF_MONTH];
            dowimStamp = Math.max(stamp[DAY_OF_WEEK_IN_MONTH], dowStamp);
            woyStamp = stamp[WEEK_OF_YEAR];
            best = Math.max(Math.max(womStamp, dowimStamp), woyStamp);
            if (best == UNSET) best = domStamp = monthStamp;
        }
        boolean dowSet = dowStamp != UNSET;
        int dow = dowSet ? fields[DAY_OF_WEEK] : getFirstDayOfWeek();
        if (best == domStamp || (best == womStamp && stamp[WEEK_OF_MONTH] >= stamp[WEEK_OF_YEAR])
            || (best == dowimStamp && stamp[DAY_OF_WEEK_IN_MONTH] >= stamp[WEEK_OF_YEAR])) {
            int month = fields[MONTH];
            year += CalendarDays.floorDiv(month, 12);
            month = CalendarDays.mod(month, 12);
            long first = fixed(year, month, 1);
            if (best == domStamp) {
                long dom = stamp[DAY_OF_MONTH] != UNSET ? fields[DAY_OF_MONTH] : 1;
                return first + dom - 1;
            }
            boolean byWeek = womStamp == dowimStamp ? stamp[WEEK_OF_MONTH] >= stamp[DAY_OF_WEEK_IN_MONTH]
                                                   : best == womStamp;
            if (byWeek) {
                long start = CalendarDays.onOrBefore(first + 6, getFirstDayOfWeek());
                if (start - first >= getMinimalDaysInFirstWeek()) start -= 7;
                if (dowSet) start = CalendarDays.onOrBefore(start + 6, dow);
                return start + 7L * (fields[WEEK_OF_MONTH] - 1);
            }
            int n = stamp[DAY_OF_WEEK_IN_MONTH] != UNSET ? fields[DAY_OF_WEEK_IN_MONTH] : 1;
            if (n >= 0) return CalendarDays.onOrBefore(first + 7L * n - 1, dow);
            long last = monthLength(year, month) + 7L * (n + 1);
            return CalendarDays.onOrBefore(first + last - 1, dow);
        }
        long jan1 = jan1(year);
        if (best == doyStamp) return jan1 + fields[DAY_OF_YEAR] - 1;
        long start = CalendarDays.onOrBefore(jan1 + 6, getFirstDayOfWeek());
        if (start - jan1 >= getMinimalDaysInFirstWeek()) start -= 7;
        if (dowSet) start = CalendarDays.onOrBefore(start + 6, dow);
        return start + 7L * (fields[WEEK_OF_YEAR] - 1);
    }

    // ---- arithmetic ----

    private void setYear(long y) {
        if (y > 0) {
            set(YEAR, (int) y);
            if (internalGet(ERA) != AD) set(ERA, AD);
        } else {
            set(YEAR, (int) (1 - y));
            set(ERA, BC);
        }
    }

    private void pinDayOfMonth() {
        int length = monthLength(normalizedYear(), internalGet(MONTH));
        if (internalGet(DAY_OF_MONTH) > length) set(DAY_OF_MONTH, length);
    }

    public void add(int field, int amount) {
        if (amount == 0) return;
        if (field < 0 || field >= ZONE_OFFSET) throw new IllegalArgumentException();
        complete();
        if (field == YEAR) {
            setYear(internalGet(ERA) == AD ? (long) internalGet(YEAR) + amount : 1 - ((long) internalGet(YEAR) - amount));
            pinDayOfMonth();
            return;
        }
        if (field == MONTH) {
            long month = (long) internalGet(MONTH) + amount;
            long y = normalizedYear() + CalendarDays.floorDiv(month, 12);
            if (y != normalizedYear()) setYear(y);
            set(MONTH, (int) CalendarDays.mod(month, 12));
            pinDayOfMonth();
            return;
        }
        if (field == ERA) {
            int era = internalGet(ERA) + amount;
            set(ERA, era < 0 ? 0 : era > 1 ? 1 : era);
            return;
        }
        long delta = amount, timeOfDay = 0;
        switch (field) {
        case HOUR:
        case HOUR_OF_DAY: delta *= H; break;
        case MINUTE: delta *= 60000; break;
        case SECOND: delta *= 1000; break;
        case WEEK_OF_YEAR:
        case WEEK_OF_MONTH:
        case DAY_OF_WEEK_IN_MONTH: delta *= 7; break;
        case AM_PM:
            delta = amount / 2;
            timeOfDay = 12 * (amount % 2);
            break;
        default: break;
        }
        if (field >= HOUR) {
            setTimeInMillis(time + delta);
            return;
        }
        // date fields keep the wall clock time across a change of the zone's offset
        long fd = currentFixed();
        timeOfDay = (((timeOfDay + internalGet(HOUR_OF_DAY)) * 60 + internalGet(MINUTE)) * 60
                     + internalGet(SECOND)) * 1000 + internalGet(MILLISECOND);
        if (timeOfDay >= DAY) {
            fd++;
            timeOfDay -= DAY;
        } else if (timeOfDay < 0) {
            fd--;
            timeOfDay += DAY;
        }
        fd += delta;
        int offset = internalGet(ZONE_OFFSET) + internalGet(DST_OFFSET);
        setTimeInMillis((fd - CalendarDays.EPOCH) * DAY + timeOfDay - offset);
        offset -= internalGet(ZONE_OFFSET) + internalGet(DST_OFFSET);
        if (offset != 0) {
            setTimeInMillis(time + offset);
            if (currentFixed() != fd) setTimeInMillis(time - offset);
        }
    }

    public void roll(int field, boolean up) { roll(field, up ? 1 : -1); }

    private static int rolled(int value, int amount, int min, int max) {
        int range = max - min + 1;
        amount %= range;
        int n = value + amount;
        if (n > max) n -= range;
        else if (n < min) n += range;
        return n;
    }

    public void roll(int field, int amount) {
        if (amount == 0) return;
        if (field < 0 || field >= ZONE_OFFSET) throw new IllegalArgumentException();
        complete();
        int min = getMinimum(field), max = getMaximum(field);
        long y = normalizedYear();
        switch (field) {
        case ERA:
        case YEAR:
        case AM_PM:
        case MINUTE:
        case SECOND:
        case MILLISECOND:
            break;
        case HOUR:
        case HOUR_OF_DAY: {
            // the wall clock's hour moves; the date stays (a whole number of cycles changes nothing)
            int unit = max + 1, h = internalGet(field);
            int nh = CalendarDays.mod(h + amount, unit);
            if (nh == h) return;
            int hourOfDay = internalGet(HOUR_OF_DAY);
            int target = field == HOUR ? nh + 12 * internalGet(AM_PM) : nh;
            long base = time - ((long) hourOfDay * H);
            int offset = internalGet(ZONE_OFFSET) + internalGet(DST_OFFSET);
            setTimeInMillis(base + (long) target * H);
            int moved = internalGet(ZONE_OFFSET) + internalGet(DST_OFFSET) - offset;
            if (moved != 0) {
                // the zone's offset changed in between: keep the wall clock's hour when it exists
                setTimeInMillis(time - moved);
                if (internalGet(HOUR_OF_DAY) == hourOfDay || internalGet(HOUR_OF_DAY) != target)
                    setTimeInMillis(time + moved);
            }
            return;
        }
        case MONTH: {
            int month = CalendarDays.mod(internalGet(MONTH) + amount, 12);
            set(MONTH, month);
            int length = monthLength(y, month);
            if (internalGet(DAY_OF_MONTH) > length) set(DAY_OF_MONTH, length);
            return;
        }
        case WEEK_OF_YEAR: {
            max = getActualMaximum(WEEK_OF_YEAR);
            set(DAY_OF_WEEK, internalGet(DAY_OF_WEEK));
            int woy = internalGet(WEEK_OF_YEAR);
            int value = woy + amount;
            long weekYear = y;
            if (woy == 1 && internalGet(MONTH) == DECEMBER) weekYear = y + 1;
            else if (woy >= 52 && internalGet(MONTH) == JANUARY) weekYear = y - 1;
            if (weekYear == y) {
                if (value > min && value < max) {
                    set(WEEK_OF_YEAR, value);
                    return;
                }
                long fd = currentFixed();
                if (CalendarDays.date(fd - 7L * (woy - min), fd - 7L * (woy - min) >= cutoverFixed)[0] != y) min++;
                fd += 7L * (max - woy);
                if (CalendarDays.date(fd, fd >= cutoverFixed)[0] != y) max--;
            } else if (weekYear > y) {
                if (amount < 0) amount++;
                woy = max;
            } else {
                if (amount > 0) amount -= woy - max;
                woy = min;
            }
            set(WEEK_OF_YEAR, rolled(woy, amount, min, max));
            return;
        }
        case WEEK_OF_MONTH: {
            int dow = CalendarDays.mod(internalGet(DAY_OF_WEEK) - getFirstDayOfWeek(), 7);
            long fd = currentFixed();
            long month1 = fd - internalGet(DAY_OF_MONTH) + 1;
            int length = monthLength(y, internalGet(MONTH));
            long start = CalendarDays.onOrBefore(month1 + 6, getFirstDayOfWeek());
            if (start - month1 >= getMinimalDaysInFirstWeek()) start -= 7;
            max = getActualMaximum(field);
            int value = rolled(internalGet(field), amount, 1, max) - 1;
            long nfd = start + value * 7L + dow;
            if (nfd < month1) nfd = month1;
            else if (nfd >= month1 + length) nfd = month1 + length - 1;
            set(DAY_OF_MONTH, (int) (nfd - month1) + 1);
            return;
        }
        case DAY_OF_MONTH:
            max = monthLength(y, internalGet(MONTH));
            break;
        case DAY_OF_YEAR: {
            max = getActualMaximum(DAY_OF_YEAR);
            long fd = currentFixed();
            long jan1 = fd - internalGet(DAY_OF_YEAR) + 1;
            int value = rolled((int) (fd - jan1) + 1, amount, min, max);
            long nfd = jan1 + value - 1;
            long[] d = CalendarDays.date(nfd, nfd >= cutoverFixed);
            set(MONTH, (int) d[1]);
            set(DAY_OF_MONTH, (int) d[2]);
            return;
        }
        case DAY_OF_WEEK: {
            int woy = internalGet(WEEK_OF_YEAR);
            if (y != cutoverYear && woy > 1 && woy < 52) {
                set(WEEK_OF_YEAR, woy);
                max = SATURDAY;
                break;
            }
            amount %= 7;
            if (amount == 0) return;
            long fd = currentFixed();
            long first = CalendarDays.onOrBefore(fd, getFirstDayOfWeek());
            fd += amount;
            if (fd < first) fd += 7;
            else if (fd >= first + 7) fd -= 7;
            long[] d = CalendarDays.date(fd, fd >= cutoverFixed);
            setYear(d[0]);
            set((int) internalGet(YEAR), (int) d[1], (int) d[2]);
            return;
        }
        case DAY_OF_WEEK_IN_MONTH: {
            min = 1;
            int dom = internalGet(DAY_OF_MONTH);
            int length = monthLength(y, internalGet(MONTH));
            max = length / 7;
            if ((dom - 1) % 7 < length % 7) max++;
            set(DAY_OF_WEEK, internalGet(DAY_OF_WEEK));
            break;
        }
        default:
            break;
        }
        set(field, rolled(internalGet(field), amount, min, max));
    }

    // ---- limits ----

    public int getMinimum(int field) { return MIN[field]; }
    public int getMaximum(int field) { return MAX[field]; }
    public int getGreatestMinimum(int field) { return MIN[field]; }
    public int getLeastMaximum(int field) { return LEAST_MAX[field]; }
    public int getActualMinimum(int field) { return MIN[field]; }

    public int getActualMaximum(int field) {
        complete();
        long y = normalizedYear();
        int month = internalGet(MONTH);
        switch (field) {
        case DAY_OF_MONTH:
            return monthLength(y, month);
        case DAY_OF_YEAR:
            return (int) (jan1(y + 1) - jan1(y));
        case WEEK_OF_YEAR: {
            // the week of the year's last day, unless that week is the next year's first
            long next = jan1(y + 1), last = next - 1;
            long nextFirst = CalendarDays.onOrBefore(next + 6, getFirstDayOfWeek());
            if (nextFirst - next >= getMinimalDaysInFirstWeek()) nextFirst -= 7;
            if (last >= nextFirst) last -= 7;
            return weekNumber(jan1(y), last);
        }
        case WEEK_OF_MONTH: {
            long month1 = fixed(y, month, 1);
            return weekNumber(month1, month1 + monthLength(y, month) - 1);
        }
        case DAY_OF_WEEK_IN_MONTH: {
            long month1 = fixed(y, month, 1);
            int x = CalendarDays.mod(internalGet(DAY_OF_WEEK) - CalendarDays.dayOfWeek(month1), 7);
            return (monthLength(y, month) - x + 6) / 7;
        }
        default:
            return MAX[field];
        }
    }

    public boolean equals(Object obj) {
        return obj instanceof GregorianCalendar && super.equals(obj) && cutover == ((GregorianCalendar) obj).cutover;
    }

    public int hashCode() { return super.hashCode() ^ (int) cutoverFixed; }

    public Object clone() { return super.clone(); }
}
