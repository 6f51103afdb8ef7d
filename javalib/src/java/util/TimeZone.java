package java.util;

/**
 * A time zone: its offset from UTC and its daylight saving rule. The named zones are the
 * built-in table's (ZoneTable); "GMT+hh:mm" and "GMT-hh:mm" name fixed offsets; any other name
 * gives GMT. The default zone is the one "user.timezone" names, else GMT.
 */
public abstract class TimeZone implements java.io.Serializable, Cloneable {
    public static final int SHORT = 0;
    public static final int LONG = 1;

    private String ID;
    private static TimeZone defaultZone;

    public TimeZone() {}

    public abstract int getOffset(int era, int year, int month, int day, int dayOfWeek, int milliseconds);

    /** The offset from UTC at the given time, daylight saving included. */
    public int getOffset(long date) {
        return inDaylightTime(new Date(date)) ? getRawOffset() + getDSTSavings() : getRawOffset();
    }

    public abstract void setRawOffset(int offsetMillis);
    public abstract int getRawOffset();

    public String getID() { return ID; }
    public void setID(String ID) {
        if (ID == null) throw new NullPointerException();
        this.ID = ID;
    }

    public final String getDisplayName() { return getDisplayName(false, LONG, Locale.getDefault()); }
    public final String getDisplayName(Locale locale) { return getDisplayName(false, LONG, locale); }
    public final String getDisplayName(boolean daylight, int style) {
        return getDisplayName(daylight, style, Locale.getDefault());
    }
    public String getDisplayName(boolean daylight, int style, Locale locale) {
        if (style != SHORT && style != LONG) throw new IllegalArgumentException("Illegal style: " + style);
        String name = ZoneTable.name(ID, daylight, style);
        if (name != null) return name;
        if (ID != null && ID.startsWith("GMT") && ID.length() > 3
            && (ID.charAt(3) == '+' || ID.charAt(3) == '-')) return ID;
        int offset = getRawOffset();
        if (daylight) offset += getDSTSavings();
        return customID(offset);
    }

    /** "GMT+hh:mm" or "GMT-hh:mm" for an offset in milliseconds. */
    static String customID(int offset) {
        char sign = '+';
        int minutes = offset / 60000;
        if (minutes < 0) {
            sign = '-';
            minutes = -minutes;
        }
        StringBuffer b = new StringBuffer("GMT").append(sign);
        int h = minutes / 60, m = minutes % 60;
        b.append((char) ('0' + h / 10)).append((char) ('0' + h % 10)).append(':');
        b.append((char) ('0' + m / 10)).append((char) ('0' + m % 10));
        return b.toString();
    }

    public int getDSTSavings() { return useDaylightTime() ? 3600000 : 0; }

    public abstract boolean useDaylightTime();
    public abstract boolean inDaylightTime(Date date);

    public static synchronized TimeZone getTimeZone(String ID) {
        TimeZone zone = ZoneTable.zone(ID);
        if (zone == null) zone = parseCustom(ID);
        if (zone == null) zone = ZoneTable.zone("GMT");
        return zone;
    }

    /** "GMT" then a sign, then h, hh, hmm, hhmm, h:mm or hh:mm; null for anything else. */
    private static TimeZone parseCustom(String id) {
        if (id == null || !id.startsWith("GMT") || id.length() < 5) return null;
        char sign = id.charAt(3);
        if (sign != '+' && sign != '-') return null;
        String rest = id.substring(4);
        int colon = rest.indexOf(':');
        int hours, minutes = 0;
        String h = colon >= 0 ? rest.substring(0, colon) : rest;
        String m = colon >= 0 ? rest.substring(colon + 1) : null;
        if (colon < 0 && h.length() > 2) {
            m = h.substring(h.length() - 2);
            h = h.substring(0, h.length() - 2);
        }
        if (h.length() < 1 || h.length() > 2 || (m != null && m.length() != 2)) return null;
        hours = digits(h);
        if (m != null) minutes = digits(m);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59) return null;
        int offset = (hours * 60 + minutes) * 60000;
        if (sign == '-') offset = -offset;
        return new SimpleTimeZone(offset, customID(offset));
    }

    private static int digits(String s) {
        int v = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    }

    public static synchronized String[] getAvailableIDs(int rawOffset) { return ZoneTable.ids(rawOffset, true); }
    public static synchronized String[] getAvailableIDs() { return ZoneTable.ids(0, false); }

    public static synchronized TimeZone getDefault() {
        if (defaultZone == null) {
            String id = null;
            try {
                id = System.getProperty("user.timezone");
            } catch (Throwable e) {
                // no properties yet
            }
            defaultZone = getTimeZone(id == null || id.length() == 0 ? "GMT" : id);
        }
        return (TimeZone) defaultZone.clone();
    }

    public static synchronized void setDefault(TimeZone zone) { defaultZone = zone; }

    public boolean hasSameRules(TimeZone other) {
        return other != null && getRawOffset() == other.getRawOffset()
            && useDaylightTime() == other.useDaylightTime();
    }

    public Object clone() {
        try {
            return super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }
}
