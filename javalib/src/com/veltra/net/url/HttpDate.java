package com.veltra.net.url;

import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

/** The HTTP date form, "Sun, 06 Nov 1994 08:49:37 GMT". */
final class HttpDate {
    private HttpDate() {}

    private static final String[] DAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    private static final String[] MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                            "Nov", "Dec"};

    private static void two(StringBuffer b, int v) {
        if (v < 10) b.append('0');
        b.append(v);
    }

    static String format(long millis) {
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("GMT"));
        c.setTime(new Date(millis));
        StringBuffer b = new StringBuffer(29);
        b.append(DAYS[c.get(Calendar.DAY_OF_WEEK) - 1]).append(", ");
        two(b, c.get(Calendar.DAY_OF_MONTH));
        b.append(' ').append(MONTHS[c.get(Calendar.MONTH)]).append(' ').append(c.get(Calendar.YEAR)).append(' ');
        two(b, c.get(Calendar.HOUR_OF_DAY));
        b.append(':');
        two(b, c.get(Calendar.MINUTE));
        b.append(':');
        two(b, c.get(Calendar.SECOND));
        return b.append(" GMT").toString();
    }
}
