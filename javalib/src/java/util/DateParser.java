package java.util;

/**
 * The text forms Date.parse reads: numbers, words and signs in any order, as Date documents —
 * "h:m[:s]", "m/d/y", a year (a number of at least 70 before a space, comma, slash or the end, or
 * the number after month and day), month and weekday names and their prefixes, AM and PM, GMT,
 * UT, UTC and the North American zone names, "+hhmm" offsets and "-hh" ones after the year, and
 * parenthesised comments.
 */
final class DateParser {
    private DateParser() {}

    private static final String[] WORDS = { "am", "pm", "monday", "tuesday", "wednesday", "thursday", "friday",
        "saturday", "sunday", "january", "february", "march", "april", "may", "june", "july", "august",
        "september", "october", "november", "december", "gmt", "ut", "utc", "est", "edt", "cst", "cdt", "mst",
        "mdt", "pst", "pdt" };
    /** Zone offsets in minutes west of UTC, from "gmt" on. */
    private static final int[] WEST = { 0, 0, 0, 300, 240, 360, 300, 420, 360, 480, 420 };
    private static final int NONE = Integer.MIN_VALUE;

    private static int word(String s, int from, int to) {
        int length = to - from;
        // weekdays and months are matched on prefixes, in table order; the rest in full
        for (int k = 0; k < WORDS.length; k++) {
            String w = WORDS[k];
            boolean prefix = k >= 2 && k <= 20;
            if (prefix ? length <= w.length() && w.regionMatches(true, 0, s, from, length)
                       : length == w.length() && w.regionMatches(true, 0, s, from, length)) return k;
        }
        return -1;
    }

    static long parse(String s) {
        int year = NONE, month = -1, day = -1, hour = -1, minute = -1, second = -1, west = NONE;
        char sign = 0;
        int i = 0, n = s.length();
        while (i < n) {
            char c = s.charAt(i);
            if (c <= ' ' || c == ',') {
                i++;
            } else if (c == '(') {
                int depth = 0;
                do {
                    c = s.charAt(i++);
                    if (c == '(') depth++;
                    else if (c == ')') depth--;
                } while (depth > 0 && i < n);
            } else if (c >= '0' && c <= '9') {
                int v = 0;
                while (i < n && (c = s.charAt(i)) >= '0' && c <= '9') {
                    v = v * 10 + (c - '0');
                    i++;
                }
                char after = i < n ? s.charAt(i) : ' ';
                boolean ends = i >= n || after <= ' ' || after == ',' || after == '-';
                // after '+' always an offset; after '-' once the year is known
                if (sign == '+' || (sign == '-' && year != NONE)) {
                    int minutes = v < 24 ? v * 60 : v / 100 * 60 + v % 100;
                    if (west != NONE && west != 0) throw new IllegalArgumentException();
                    west = sign == '+' ? -minutes : minutes;
                } else if (v >= 70) {
                    if (year != NONE || !(i >= n || after <= ' ' || after == ',' || after == '/'))
                        throw new IllegalArgumentException();
                    year = v;
                } else if (after == ':') {
                    if (hour < 0) hour = v;
                    else if (minute < 0) minute = v;
                    else throw new IllegalArgumentException();
                } else if (after == '/') {
                    if (month < 0) month = v - 1;
                    else if (day < 0) day = v;
                    else throw new IllegalArgumentException();
                } else if (!ends) {
                    throw new IllegalArgumentException();
                } else if (hour >= 0 && minute < 0) {
                    minute = v;
                } else if (minute >= 0 && second < 0) {
                    second = v;
                } else if (day < 0) {
                    day = v;
                } else if (year == NONE && month >= 0) {
                    year = v;
                } else {
                    throw new IllegalArgumentException();
                }
                sign = 0;
            } else if (c == '/' || c == ':' || c == '+' || c == '-') {
                sign = c;
                i++;
            } else {
                int start = i;
                while (i < n && Character.isLetter(s.charAt(i)) && s.charAt(i) < 128) i++;
                if (i <= start + 1) throw new IllegalArgumentException();
                int k = word(s, start, i);
                if (k < 0) throw new IllegalArgumentException();
                if (k <= 1) {
                    if (hour < 1 || hour > 12) throw new IllegalArgumentException();
                    if (k == 0 && hour == 12) hour = 0;
                    else if (k == 1 && hour < 12) hour += 12;
                } else if (k >= 9 && k <= 20) {
                    if (month >= 0) throw new IllegalArgumentException();
                    month = k - 9;
                } else if (k >= 21) {
                    west = WEST[k - 21];
                }
                sign = 0;
            }
        }
        if (year == NONE || month < 0 || day < 0) throw new IllegalArgumentException();
        if (year < 100) {
            // two digits: within 80 years before and 20 after the current year
            GregorianCalendar now = new GregorianCalendar(TimeZone.getTimeZone("GMT"), Locale.US);
            int start = now.get(Calendar.YEAR) - 80;
            year += start / 100 * 100;
            if (year < start) year += 100;
        }
        GregorianCalendar c = new GregorianCalendar(west == NONE ? TimeZone.getDefault() : TimeZone.getTimeZone("GMT"),
                                                    Locale.US);
        c.clear();
        c.set(year, month, day, hour < 0 ? 0 : hour, minute < 0 ? 0 : minute, second < 0 ? 0 : second);
        long t = c.getTimeInMillis();
        return west == NONE ? t : t + west * 60000L;
    }
}
