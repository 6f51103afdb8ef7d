package java.net;

/** A text that does not parse as a URI, with the reason and the index of the fault (or -1). */
public class URISyntaxException extends Exception {
    private final String input;
    private final int index;

    public URISyntaxException(String input, String reason, int index) {
        super(reason);
        if (input == null || reason == null) throw new NullPointerException();
        if (index < -1) throw new IllegalArgumentException();
        this.input = input;
        this.index = index;
    }

    public URISyntaxException(String input, String reason) {
        this(input, reason, -1);
    }

    public String getInput() { return input; }
    public String getReason() { return super.getMessage(); }
    public int getIndex() { return index; }

    public String getMessage() {
        StringBuffer sb = new StringBuffer(getReason());
        if (index > -1) sb.append(" at index ").append(index);
        sb.append(": ").append(input);
        return sb.toString();
    }
}
