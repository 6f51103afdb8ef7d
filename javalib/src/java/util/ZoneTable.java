package java.util;

/**
 * The built-in named zones with the daylight saving rules in force today, and their names.
 * Each row: ID, offset in minutes, rule, short standard and daylight names, long standard and
 * daylight names (empty when the zone keeps no daylight saving time).
 */
final class ZoneTable {
    private ZoneTable() {}

    private static final String N = "", US = "US", EU = "EU", AU = "AU", NZ = "NZ";

    private static final String CET = "Central European Standard Time", CEST = "Central European Summer Time";
    private static final String EET = "Eastern European Standard Time", EEST = "Eastern European Summer Time";
    private static final String AEST = "Australian Eastern Standard Time";

    private static final Object[] ZONES = {
        "GMT", "0", N, "GMT", "", "Greenwich Mean Time", "",
        "UTC", "0", N, "UTC", "", "Coordinated Universal Time", "",
        "Europe/London", "0", EU, "GMT", "BST", "Greenwich Mean Time", "British Summer Time",
        "Europe/Lisbon", "0", EU, "WET", "WEST", "Western European Standard Time", "Western European Summer Time",
        "Africa/Lagos", "60", N, "WAT", "", "West Africa Standard Time", "",
        "Europe/Amsterdam", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Berlin", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Brussels", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Budapest", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Copenhagen", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Madrid", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Oslo", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Paris", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Prague", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Rome", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Stockholm", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Vienna", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Warsaw", "60", EU, "CET", "CEST", CET, CEST,
        "Europe/Zurich", "60", EU, "CET", "CEST", CET, CEST,
        "ECT", "60", EU, "CET", "CEST", CET, CEST,
        "Africa/Johannesburg", "120", N, "SAST", "", "South Africa Standard Time", "",
        "Europe/Athens", "120", EU, "EET", "EEST", EET, EEST,
        "Europe/Bucharest", "120", EU, "EET", "EEST", EET, EEST,
        "Europe/Helsinki", "120", EU, "EET", "EEST", EET, EEST,
        "Europe/Sofia", "120", EU, "EET", "EEST", EET, EEST,
        "Africa/Nairobi", "180", N, "EAT", "", "East Africa Time", "",
        "Europe/Moscow", "180", N, "MSK", "", "Moscow Standard Time", "",
        "Asia/Dubai", "240", N, "GST", "", "Gulf Standard Time", "",
        "Asia/Karachi", "300", N, "PKT", "", "Pakistan Standard Time", "",
        "Asia/Calcutta", "330", N, "IST", "", "India Standard Time", "",
        "Asia/Kolkata", "330", N, "IST", "", "India Standard Time", "",
        "IST", "330", N, "IST", "", "India Standard Time", "",
        "Asia/Dhaka", "360", N, "BST", "", "Bangladesh Standard Time", "",
        "Asia/Bangkok", "420", N, "ICT", "", "Indochina Time", "",
        "Asia/Jakarta", "420", N, "WIB", "", "Western Indonesia Time", "",
        "Asia/Hong_Kong", "480", N, "HKT", "", "Hong Kong Standard Time", "",
        "Asia/Shanghai", "480", N, "CST", "", "China Standard Time", "",
        "Asia/Singapore", "480", N, "SGT", "", "Singapore Standard Time", "",
        "Asia/Taipei", "480", N, "CST", "", "Taipei Standard Time", "",
        "Australia/Perth", "480", N, "AWST", "", "Australian Western Standard Time", "",
        "CTT", "480", N, "CST", "", "China Standard Time", "",
        "Asia/Seoul", "540", N, "KST", "", "Korean Standard Time", "",
        "Asia/Tokyo", "540", N, "JST", "", "Japan Standard Time", "",
        "JST", "540", N, "JST", "", "Japan Standard Time", "",
        "Australia/Adelaide", "570", AU, "ACST", "ACDT", "Australian Central Standard Time",
            "Australian Central Daylight Time",
        "Australia/Darwin", "570", N, "ACST", "", "Australian Central Standard Time", "",
        "Australia/Brisbane", "600", N, "AEST", "", AEST, "",
        "Australia/Melbourne", "600", AU, "AEST", "AEDT", AEST, "Australian Eastern Daylight Time",
        "Australia/Sydney", "600", AU, "AEST", "AEDT", AEST, "Australian Eastern Daylight Time",
        "AET", "600", AU, "AEST", "AEDT", AEST, "Australian Eastern Daylight Time",
        "Pacific/Auckland", "720", NZ, "NZST", "NZDT", "New Zealand Standard Time", "New Zealand Daylight Time",
        "America/Sao_Paulo", "-180", N, "BRT", "", "Brasilia Standard Time", "",
        "America/Argentina/Buenos_Aires", "-180", N, "ART", "", "Argentina Standard Time", "",
        "America/St_Johns", "-210", US, "NST", "NDT", "Newfoundland Standard Time", "Newfoundland Daylight Time",
        "America/Halifax", "-240", US, "AST", "ADT", "Atlantic Standard Time", "Atlantic Daylight Time",
        "America/New_York", "-300", US, "EST", "EDT", "Eastern Standard Time", "Eastern Daylight Time",
        "America/Toronto", "-300", US, "EST", "EDT", "Eastern Standard Time", "Eastern Daylight Time",
        "EST", "-300", N, "EST", "", "Eastern Standard Time", "",
        "America/Chicago", "-360", US, "CST", "CDT", "Central Standard Time", "Central Daylight Time",
        "America/Mexico_City", "-360", N, "CST", "", "Central Standard Time", "",
        "CST", "-360", US, "CST", "CDT", "Central Standard Time", "Central Daylight Time",
        "America/Denver", "-420", US, "MST", "MDT", "Mountain Standard Time", "Mountain Daylight Time",
        "America/Phoenix", "-420", N, "MST", "", "Mountain Standard Time", "",
        "MST", "-420", N, "MST", "", "Mountain Standard Time", "",
        "America/Los_Angeles", "-480", US, "PST", "PDT", "Pacific Standard Time", "Pacific Daylight Time",
        "America/Vancouver", "-480", US, "PST", "PDT", "Pacific Standard Time", "Pacific Daylight Time",
        "PST", "-480", US, "PST", "PDT", "Pacific Standard Time", "Pacific Daylight Time",
        "America/Anchorage", "-540", US, "AKST", "AKDT", "Alaska Standard Time", "Alaska Daylight Time",
        "Pacific/Honolulu", "-600", N, "HST", "", "Hawaii-Aleutian Standard Time", "",
    };

    private static final int COLUMNS = 7;

    private static int row(String id) {
        if (id == null) return -1;
        for (int i = 0; i < ZONES.length; i += COLUMNS)
            if (ZONES[i].equals(id)) return i;
        return -1;
    }

    static TimeZone zone(String id) {
        int r = row(id);
        if (r < 0) return null;
        int offset = Integer.parseInt((String) ZONES[r + 1]) * 60000;
        String rule = (String) ZONES[r + 2];
        int h = 3600000;
        if (rule == US) {
            // second Sunday in March to the first Sunday in November, 2:00 wall time
            return new SimpleTimeZone(offset, id, Calendar.MARCH, 8, -Calendar.SUNDAY, 2 * h,
                                      Calendar.NOVEMBER, 1, -Calendar.SUNDAY, 2 * h);
        }
        if (rule == EU) {
            // last Sunday in March to the last Sunday in October, 1:00 UTC
            return new SimpleTimeZone(offset, id, Calendar.MARCH, -1, Calendar.SUNDAY, h, SimpleTimeZone.UTC_TIME,
                                      Calendar.OCTOBER, -1, Calendar.SUNDAY, h, SimpleTimeZone.UTC_TIME, h);
        }
        if (rule == AU) {
            // first Sunday in October to the first Sunday in April, 2:00 standard time
            return new SimpleTimeZone(offset, id, Calendar.OCTOBER, 1, -Calendar.SUNDAY, 2 * h,
                                      SimpleTimeZone.STANDARD_TIME, Calendar.APRIL, 1, -Calendar.SUNDAY, 2 * h,
                                      SimpleTimeZone.STANDARD_TIME, h);
        }
        if (rule == NZ) {
            // last Sunday in September to the first Sunday in April, 2:00 standard time
            return new SimpleTimeZone(offset, id, Calendar.SEPTEMBER, -1, Calendar.SUNDAY, 2 * h,
                                      SimpleTimeZone.STANDARD_TIME, Calendar.APRIL, 1, -Calendar.SUNDAY, 2 * h,
                                      SimpleTimeZone.STANDARD_TIME, h);
        }
        return new SimpleTimeZone(offset, id);
    }

    /** The zone's name, or null when the table does not know the zone. */
    static String name(String id, boolean daylight, int style) {
        int r = row(id);
        if (r < 0) return null;
        boolean dst = daylight && ((String) ZONES[r + 4]).length() > 0;
        return (String) ZONES[r + 3 + (style == TimeZone.LONG ? 2 : 0) + (dst ? 1 : 0)];
    }

    static String[] ids(int rawOffset, boolean only) {
        int n = 0;
        for (int i = 0; i < ZONES.length; i += COLUMNS)
            if (!only || Integer.parseInt((String) ZONES[i + 1]) * 60000 == rawOffset) n++;
        String[] r = new String[n];
        n = 0;
        for (int i = 0; i < ZONES.length; i += COLUMNS)
            if (!only || Integer.parseInt((String) ZONES[i + 1]) * 60000 == rawOffset) r[n++] = (String) ZONES[i];
        return r;
    }
}
