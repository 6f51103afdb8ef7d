package com.veltra.os;

/**
 * One OS event record: "KIND EVENT NUMBER" (the event may hold blanks). A text that does not
 * have that form is kept as it stands: kind and event are null and the number 0.
 */
public final class OsEvent {
    public final String text;
    public final String kind;
    public final String event;
    public final int number;

    private OsEvent(String text, String kind, String event, int number) {
        this.text = text;
        this.kind = kind;
        this.event = event;
        this.number = number;
    }

    /** Whether the text had the three parts. */
    public boolean parsed() { return kind != null; }

    public static OsEvent parse(String text) {
        int first = text.indexOf(' ');
        int last = text.lastIndexOf(' ');
        if (first <= 0 || last <= first + 1 || last == text.length() - 1)
            return new OsEvent(text, null, null, 0);
        try {
            int number = Integer.parseInt(text.substring(last + 1));
            return new OsEvent(text, text.substring(0, first), text.substring(first + 1, last),
                               number);
        } catch (NumberFormatException e) {
            return new OsEvent(text, null, null, 0);
        }
    }

    public String toString() { return text; }
}
