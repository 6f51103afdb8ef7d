package java.util;

/**
 * A point in time seen through calendar fields. Each field remembers when it was set (its
 * stamp): fields the calendar computed from the time carry COMPUTED, fields the program set a
 * rising number. The time is recomputed from the fields on demand; where fields conflict, the
 * most recently set ones decide (see GregorianCalendar).
 */
public abstract class Calendar implements java.io.Serializable, Cloneable {
    public static final int ERA = 0, YEAR = 1, MONTH = 2, WEEK_OF_YEAR = 3, WEEK_OF_MONTH = 4, DATE = 5,
        DAY_OF_MONTH = 5, DAY_OF_YEAR = 6, DAY_OF_WEEK = 7, DAY_OF_WEEK_IN_MONTH = 8, AM_PM = 9, HOUR = 10,
        HOUR_OF_DAY = 11, MINUTE = 12, SECOND = 13, MILLISECOND = 14, ZONE_OFFSET = 15, DST_OFFSET = 16;
    public static final int FIELD_COUNT = 17;
    public static final int SUNDAY = 1, MONDAY = 2, TUESDAY = 3, WEDNESDAY = 4, THURSDAY = 5, FRIDAY = 6,
        SATURDAY = 7;
    public static final int JANUARY = 0, FEBRUARY = 1, MARCH = 2, APRIL = 3, MAY = 4, JUNE = 5, JULY = 6,
        AUGUST = 7, SEPTEMBER = 8, OCTOBER = 9, NOVEMBER = 10, DECEMBER = 11, UNDECIMBER = 12;
    public static final int AM = 0, PM = 1;

    static final int UNSET = 0, COMPUTED = 1, FIRST_STAMP = 2;
    static final String[] FIELD_NAMES = { "ERA", "YEAR", "MONTH", "WEEK_OF_YEAR", "WEEK_OF_MONTH",
        "DAY_OF_MONTH", "DAY_OF_YEAR", "DAY_OF_WEEK", "DAY_OF_WEEK_IN_MONTH", "AM_PM", "HOUR",
        "HOUR_OF_DAY", "MINUTE", "SECOND", "MILLISECOND", "ZONE_OFFSET", "DST_OFFSET" };

    protected int[] fields = new int[FIELD_COUNT];
    protected boolean[] isSet = new boolean[FIELD_COUNT];
    protected long time;
    protected boolean isTimeSet;
    protected boolean areFieldsSet;

    int[] stamp = new int[FIELD_COUNT];
    private int nextStamp = FIRST_STAMP;
    private boolean lenient = true;
    private TimeZone zone;
    private int firstDayOfWeek;
    private int minimalDaysInFirstWeek;

    protected Calendar() { this(TimeZone.getDefault(), Locale.getDefault()); }

    protected Calendar(TimeZone zone, Locale aLocale) {
        this.zone = zone;
        String country = aLocale == null ? "" : aLocale.getCountry();
        // the first day of the week and the days the first week needs, by country
        if ("GB".equals(country) || "DE".equals(country) || "FR".equals(country) || "IT".equals(country)
            || "ES".equals(country) || "NL".equals(country) || "SE".equals(country) || "DK".equals(country)
            || "NO".equals(country) || "FI".equals(country) || "AT".equals(country) || "CH".equals(country)
            || "BE".equals(country) || "PL".equals(country) || "IE".equals(country)) {
            firstDayOfWeek = MONDAY;
            minimalDaysInFirstWeek = 4;
        } else {
            firstDayOfWeek = SUNDAY;
            minimalDaysInFirstWeek = 1;
        }
    }

    public static synchronized Calendar getInstance() { return new GregorianCalendar(); }
    public static synchronized Calendar getInstance(TimeZone zone) { return new GregorianCalendar(zone); }
    public static synchronized Calendar getInstance(Locale aLocale) { return new GregorianCalendar(aLocale); }
    public static synchronized Calendar getInstance(TimeZone zone, Locale aLocale) {
        return new GregorianCalendar(zone, aLocale);
    }
    public static synchronized Locale[] getAvailableLocales() { return new Locale[] { Locale.US, Locale.UK }; }

    protected abstract void computeTime();
    protected abstract void computeFields();

    public final Date getTime() { return new Date(getTimeInMillis()); }
    public final void setTime(Date date) { setTimeInMillis(date.getTime()); }

    public long getTimeInMillis() {
        if (!isTimeSet) updateTime();
        return time;
    }

    public void setTimeInMillis(long millis) {
        time = millis;
        isTimeSet = true;
        areFieldsSet = false;
        computeFields();
        setAllComputed();
    }

    /** Marks every field as computed (after computeFields). */
    void setAllComputed() {
        for (int i = 0; i < FIELD_COUNT; i++) {
            stamp[i] = COMPUTED;
            isSet[i] = true;
        }
        areFieldsSet = true;
    }

    private void updateTime() {
        computeTime();
        isTimeSet = true;
    }

    public int get(int field) {
        complete();
        return internalGet(field);
    }

    protected final int internalGet(int field) { return fields[field]; }

    final void internalSet(int field, int value) { fields[field] = value; }

    public void set(int field, int value) {
        isTimeSet = false;
        areFieldsSet = false;
        fields[field] = value;
        isSet[field] = true;
        stamp[field] = nextStamp++;
        if (nextStamp == Integer.MAX_VALUE) renumberStamps();
    }

    private void renumberStamps() {
        int next = FIRST_STAMP;
        for (int round = 0; round < FIELD_COUNT; round++) {
            int min = Integer.MAX_VALUE, which = -1;
            for (int i = 0; i < FIELD_COUNT; i++)
                if (stamp[i] >= next && stamp[i] < min) {
                    min = stamp[i];
                    which = i;
                }
            if (which < 0) break;
            stamp[which] = next++;
        }
        nextStamp = next;
    }

    public final void set(int year, int month, int date) {
        set(YEAR, year);
        set(MONTH, month);
        set(DATE, date);
    }
    public final void set(int year, int month, int date, int hourOfDay, int minute) {
        set(year, month, date);
        set(HOUR_OF_DAY, hourOfDay);
        set(MINUTE, minute);
    }
    public final void set(int year, int month, int date, int hourOfDay, int minute, int second) {
        set(year, month, date, hourOfDay, minute);
        set(SECOND, second);
    }

    public final void clear() {
        for (int i = 0; i < FIELD_COUNT; i++) {
            fields[i] = 0;
            isSet[i] = false;
            stamp[i] = UNSET;
        }
        areFieldsSet = false;
        isTimeSet = false;
    }

    public final void clear(int field) {
        fields[field] = 0;
        isSet[field] = false;
        stamp[field] = UNSET;
        areFieldsSet = false;
        isTimeSet = false;
    }

    public final boolean isSet(int field) { return stamp[field] != UNSET; }

    protected void complete() {
        if (!isTimeSet) updateTime();
        if (!areFieldsSet) {
            computeFields();
            setAllComputed();
        }
    }

    public boolean equals(Object obj) {
        if (this == obj) return true;
        if (!(obj instanceof Calendar) || obj.getClass() != getClass()) return false;
        Calendar that = (Calendar) obj;
        return getTimeInMillis() == that.getTimeInMillis() && lenient == that.lenient
            && firstDayOfWeek == that.firstDayOfWeek && minimalDaysInFirstWeek == that.minimalDaysInFirstWeek
            && zone.equals(that.zone);
    }

    public int hashCode() {
        int other = (lenient ? 1 : 0) | (firstDayOfWeek << 1) | (minimalDaysInFirstWeek << 4) | (zone.hashCode() << 7);
        long t = getTimeInMillis();
        return (int) t ^ (int) (t >> 32) ^ other;
    }

    public boolean before(Object when) {
        return when instanceof Calendar && getTimeInMillis() < ((Calendar) when).getTimeInMillis();
    }
    public boolean after(Object when) {
        return when instanceof Calendar && getTimeInMillis() > ((Calendar) when).getTimeInMillis();
    }

    public abstract void add(int field, int amount);
    public abstract void roll(int field, boolean up);
    public void roll(int field, int amount) {
        while (amount > 0) {
            roll(field, true);
            amount--;
        }
        while (amount < 0) {
            roll(field, false);
            amount++;
        }
    }

    public void setTimeZone(TimeZone value) {
        zone = value;
        areFieldsSet = false;
        if (isTimeSet) {
            computeFields();
            setAllComputed();
        }
    }
    public TimeZone getTimeZone() { return zone; }

    public void setLenient(boolean lenient) { this.lenient = lenient; }
    public boolean isLenient() { return lenient; }

    public void setFirstDayOfWeek(int value) {
        if (firstDayOfWeek == value) return;
        firstDayOfWeek = value;
        invalidateWeekFields();
    }
    public int getFirstDayOfWeek() { return firstDayOfWeek; }

    public void setMinimalDaysInFirstWeek(int value) {
        if (minimalDaysInFirstWeek == value) return;
        minimalDaysInFirstWeek = value;
        invalidateWeekFields();
    }
    public int getMinimalDaysInFirstWeek() { return minimalDaysInFirstWeek; }

    /** The week fields follow the new week definition at the next computation. */
    private void invalidateWeekFields() {
        if (isTimeSet && areFieldsSet) {
            computeFields();
            setAllComputed();
        }
    }

    public abstract int getMinimum(int field);
    public abstract int getMaximum(int field);
    public abstract int getGreatestMinimum(int field);
    public abstract int getLeastMaximum(int field);

    public int getActualMinimum(int field) { return getMinimum(field); }

    /** The largest value the field takes at this calendar's time, found by trying values. */
    public int getActualMaximum(int field) {
        Calendar work = (Calendar) clone();
        work.setLenient(true);
        int value = getLeastMaximum(field), end = getMaximum(field);
        while (value < end) {
            work.setTimeInMillis(getTimeInMillis());
            work.set(field, value + 1);
            if (work.get(field) != value + 1) break;
            value++;
        }
        return value;
    }

    public Object clone() {
        try {
            Calendar other = (Calendar) super.clone();
            other.fields = (int[]) fields.clone();
            other.isSet = (boolean[]) isSet.clone();
            other.stamp = (int[]) stamp.clone();
            other.zone = (TimeZone) zone.clone();
            return other;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }

    public String toString() {
        StringBuffer b = new StringBuffer(getClass().getName());
        b.append("[time=").append(isTimeSet ? String.valueOf(time) : "?");
        b.append(",areFieldsSet=").append(areFieldsSet);
        b.append(",lenient=").append(lenient);
        b.append(",zone=").append(zone);
        b.append(",firstDayOfWeek=").append(firstDayOfWeek);
        b.append(",minimalDaysInFirstWeek=").append(minimalDaysInFirstWeek);
        for (int i = 0; i < FIELD_COUNT; i++) {
            b.append(',').append(FIELD_NAMES[i]).append('=');
            if (isSet(i)) b.append(fields[i]);
            else b.append('?');
        }
        return b.append(']').toString();
    }
}
