package java.lang;

/**
 * The root of exceptions. The natives keep the recorded stack in word 0 (the program counters)
 * and word 1 (each frame's class, or a preformatted line for a class initialiser); word 2 is the
 * detail message and word 4 the stack trace elements once made.
 */
public class Throwable implements java.io.Serializable {
    private transient Object backtracePcs;       // 0
    private transient Object backtraceFrames;    // 1
    private String detailMessage;                // 2
    private Throwable cause;                     // 3
    private StackTraceElement[] stackTrace;      // 4

    public Throwable() { fillInStackTrace(); }
    public Throwable(String message) { fillInStackTrace(); detailMessage = message; }
    public Throwable(String message, Throwable cause) { this(message); this.cause = cause; }
    public Throwable(Throwable cause) {
        this(cause == null ? null : cause.toString());
        this.cause = cause;
    }

    public native Throwable fillInStackTrace();
    /** The element of recorded frame index, innermost first, or null. */
    private native StackTraceElement getStackTraceElement(int index);

    public String getMessage() { return detailMessage; }
    public String getLocalizedMessage() { return getMessage(); }
    public Throwable getCause() { return cause; }
    public Throwable initCause(Throwable cause) {
        if (cause == this) throw new IllegalArgumentException("Self-causation not permitted");
        this.cause = cause;
        return this;
    }
    public String toString() {
        String name = getClass().getName();
        String message = getLocalizedMessage();
        return message == null ? name : name + ": " + message;
    }

    public StackTraceElement[] getStackTrace() {
        StackTraceElement[] elements = stackTrace;
        if (elements == null) {
            int n = backtraceFrames == null ? 0 : ((Object[]) backtraceFrames).length;
            int found = 0;
            StackTraceElement[] all = new StackTraceElement[n];
            for (int i = 0; i < n; i++) {
                StackTraceElement e = getStackTraceElement(i);
                if (e != null) all[found++] = e;
            }
            elements = new StackTraceElement[found];
            System.arraycopy(all, 0, elements, 0, found);
            stackTrace = elements;
        }
        StackTraceElement[] copy = new StackTraceElement[elements.length];
        System.arraycopy(elements, 0, copy, 0, elements.length);
        return copy;
    }

    public void printStackTrace() { printStackTrace(System.err); }
    public void printStackTrace(java.io.PrintStream out) {
        out.println(this);
        StackTraceElement[] trace = getStackTrace();
        for (int i = 0; i < trace.length; i++) out.println("\tat " + trace[i]);
        Throwable c = cause;
        for (int depth = 0; c != null && c != this && depth < 16; depth++, c = c.cause) {
            out.println("Caused by: " + c);
            trace = c.getStackTrace();
            for (int i = 0; i < trace.length; i++) out.println("\tat " + trace[i]);
        }
    }
}
