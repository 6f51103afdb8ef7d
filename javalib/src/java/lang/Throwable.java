package java.lang;

/**
 * The root of exceptions. Words 0 and 1 hold the trace the VM records, word 2 the detail message.
 */
public class Throwable implements java.io.Serializable {
    private Object trace;          // 0
    private int traceDepth;        // 1
    private String detailMessage;  // 2
    private Throwable cause;       // 3
    private Object traceLines;     // 4

    public Throwable() { fillInStackTrace(); }
    public Throwable(String message) { fillInStackTrace(); detailMessage = message; }
    public Throwable(String message, Throwable cause) { this(message); this.cause = cause; }
    public Throwable(Throwable cause) {
        this(cause == null ? null : cause.toString());
        this.cause = cause;
    }

    public native Throwable fillInStackTrace();
    public String getMessage() { return detailMessage; }
    public Throwable getCause() { return cause; }
    public String toString() {
        String name = getClass().getName();
        return detailMessage == null ? name : name + ": " + detailMessage;
    }
    public native void printStackTrace();
}
