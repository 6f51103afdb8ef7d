package java.util;

/**
 * A point in time in milliseconds since 1970-01-01 00:00:00 UTC. The deprecated field methods
 * read and change it through a Gregorian calendar in the default zone (years counted from 1900).
 */
public class Date implements java.io.Serializable, Cloneable, Comparable {
    private long millis;
    /** Fields changed through the deprecated setters and not yet turned into the time. */
    private transient GregorianCalendar pending;

    private static final String[] DAYS = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    private static final String[] MONTHS = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
        "Oct", "Nov", "Dec" };

    public Date() { this(System.currentTimeMillis()); }
    public Date(long date) { millis = date; }
    /** @deprecated */
    public Date(int year, int month, int date) { this(year, month, date, 0, 0, 0); }
    /** @deprecated */
    public Date(int year, int month, int date, int hrs, int min) { this(year, month, date, hrs, min, 0); }
    /** @deprecated */
    public Date(int year, int month, int date, int hrs, int min, int sec) {
        GregorianCalendar c = new GregorianCalendar(year + 1900, month, date, hrs, min, sec);
        millis = c.getTimeInMillis();
    }
    /** @deprecated */
    public Date(String s) { this(parse(s)); }

    public Object clone() {
        getTime();
        try {
            return super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }

    /** @deprecated */
    public static long UTC(int year, int month, int date, int hrs, int min, int sec) {
        GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("GMT"), Locale.US);
        c.clear();
        c.set(year + 1900, month, date, hrs, min, sec);
        return c.getTimeInMillis();
    }

    /** @deprecated */
    public static long parse(String s) { return DateParser.parse(s); }

    private GregorianCalendar calendar() {
        GregorianCalendar c = new GregorianCalendar(TimeZone.getDefault(), Locale.US);
        c.setTimeInMillis(getTime());
        return c;
    }

    private int field(int f) { return calendar().get(f); }

    /** Field changes carry over only when the time is next needed, as a calendar's do. */
    private void change(int f, int value) {
        if (pending == null) pending = calendar();
        pending.set(f, value);
    }

    /** @deprecated */
    public int getYear() { return field(Calendar.YEAR) - 1900; }
    /** @deprecated */
    public void setYear(int year) { change(Calendar.YEAR, year + 1900); }
    /** @deprecated */
    public int getMonth() { return field(Calendar.MONTH); }
    /** @deprecated */
    public void setMonth(int month) { change(Calendar.MONTH, month); }
    /** @deprecated */
    public int getDate() { return field(Calendar.DAY_OF_MONTH); }
    /** @deprecated */
    public void setDate(int date) { change(Calendar.DAY_OF_MONTH, date); }
    /** @deprecated */
    public int getDay() { return field(Calendar.DAY_OF_WEEK) - Calendar.SUNDAY; }
    /** @deprecated */
    public int getHours() { return field(Calendar.HOUR_OF_DAY); }
    /** @deprecated */
    public void setHours(int hours) { change(Calendar.HOUR_OF_DAY, hours); }
    /** @deprecated */
    public int getMinutes() { return field(Calendar.MINUTE); }
    /** @deprecated */
    public void setMinutes(int minutes) { change(Calendar.MINUTE, minutes); }
    /** @deprecated */
    public int getSeconds() { return field(Calendar.SECOND); }
    /** @deprecated */
    public void setSeconds(int seconds) { change(Calendar.SECOND, seconds); }

    public long getTime() {
        if (pending != null) {
            millis = pending.getTimeInMillis();
            pending = null;
        }
        return millis;
    }
    public void setTime(long time) {
        millis = time;
        pending = null;
    }

    public boolean before(Date when) { return getTime() < when.getTime(); }
    public boolean after(Date when) { return getTime() > when.getTime(); }
    public boolean equals(Object obj) { return obj instanceof Date && ((Date) obj).getTime() == getTime(); }
    public int compareTo(Date anotherDate) {
        long a = getTime(), b = anotherDate.getTime();
        return a < b ? -1 : a == b ? 0 : 1;
    }
    public int compareTo(Object o) { return compareTo((Date) o); }
    public int hashCode() {
        long t = getTime();
        return (int) t ^ (int) (t >> 32);
    }

    private static void two(StringBuffer b, int v) {
        b.append((char) ('0' + v / 10)).append((char) ('0' + v % 10));
    }

    /** "EEE MMM dd HH:mm:ss zzz yyyy" in the default zone. */
    public String toString() {
        GregorianCalendar c = calendar();
        TimeZone zone = c.getTimeZone();
        StringBuffer b = new StringBuffer(28);
        b.append(DAYS[c.get(Calendar.DAY_OF_WEEK) - 1]).append(' ');
        b.append(MONTHS[c.get(Calendar.MONTH)]).append(' ');
        two(b, c.get(Calendar.DAY_OF_MONTH));
        b.append(' ');
        two(b, c.get(Calendar.HOUR_OF_DAY));
        b.append(':');
        two(b, c.get(Calendar.MINUTE));
        b.append(':');
        two(b, c.get(Calendar.SECOND));
        b.append(' ');
        b.append(zone.getDisplayName(c.get(Calendar.DST_OFFSET) != 0, TimeZone.SHORT, Locale.US)).append(' ');
        b.append(c.get(Calendar.YEAR));
        return b.toString();
    }

    /** @deprecated "MMM d, yyyy h:mm:ss a" in the default zone. */
    public String toLocaleString() {
        GregorianCalendar c = calendar();
        StringBuffer b = new StringBuffer();
        b.append(MONTHS[c.get(Calendar.MONTH)]).append(' ').append(c.get(Calendar.DAY_OF_MONTH)).append(", ");
        b.append(c.get(Calendar.YEAR)).append(' ');
        int h = c.get(Calendar.HOUR);
        b.append(h == 0 ? 12 : h).append(':');
        two(b, c.get(Calendar.MINUTE));
        b.append(':');
        two(b, c.get(Calendar.SECOND));
        b.append(c.get(Calendar.AM_PM) == Calendar.AM ? " AM" : " PM");
        return b.toString();
    }

    /** @deprecated "d MMM yyyy HH:mm:ss GMT". */
    public String toGMTString() {
        GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("GMT"), Locale.US);
        c.setTimeInMillis(getTime());
        StringBuffer b = new StringBuffer();
        b.append(c.get(Calendar.DAY_OF_MONTH)).append(' ').append(MONTHS[c.get(Calendar.MONTH)]).append(' ');
        b.append(c.get(Calendar.YEAR)).append(' ');
        two(b, c.get(Calendar.HOUR_OF_DAY));
        b.append(':');
        two(b, c.get(Calendar.MINUTE));
        b.append(':');
        two(b, c.get(Calendar.SECOND));
        return b.append(" GMT").toString();
    }

    /** @deprecated minutes to add to local time to reach UTC. */
    public int getTimezoneOffset() {
        GregorianCalendar c = calendar();
        return -(c.get(Calendar.ZONE_OFFSET) + c.get(Calendar.DST_OFFSET)) / 60000;
    }
}
