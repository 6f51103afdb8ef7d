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
    private Throwable cause = this;              // 3 (itself while not yet set)
    private StackTraceElement[] stackTrace;      // 4

    public Throwable() { fillInStackTrace(); }
    public Throwable(String message) { fillInStackTrace(); detailMessage = message; }
    public Throwable(String message, Throwable cause) {
        this(message);
        this.cause = cause;
    }
    public Throwable(Throwable cause) {
        this(cause == null ? null : cause.toString());
        this.cause = cause;
    }

    public native Throwable fillInStackTrace();
    /** The element of recorded frame index, innermost first, or null. */
    private native StackTraceElement getStackTraceElement(int index);

    public String getMessage() { return detailMessage; }
    public String getLocalizedMessage() { return getMessage(); }
    public Throwable getCause() { return cause == this ? null : cause; }
    public synchronized Throwable initCause(Throwable cause) {
        if (this.cause != this && this.cause != null) throw new IllegalStateException("Can't overwrite cause");
        if (cause == this) throw new IllegalArgumentException("Self-causation not permitted");
        this.cause = cause;
        return this;
    }
    public void setStackTrace(StackTraceElement[] trace) {
        StackTraceElement[] copy = new StackTraceElement[trace.length];
        for (int i = 0; i < trace.length; i++) {
            if (trace[i] == null) throw new NullPointerException();
            copy[i] = trace[i];
        }
        stackTrace = copy;
    }
    public void printStackTrace(java.io.PrintWriter out) {
        out.print(traceText());
        out.flush();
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
        out.print(traceText());
        out.flush();
    }
    /** The trace text: this throwable's frames, then each cause's with the frames it shares elided. */
    private String traceText() {
        StringBuffer b = new StringBuffer();
        b.append(this).append('\n');
        StackTraceElement[] trace = getStackTrace();
        for (int i = 0; i < trace.length; i++) b.append("\tat ").append(trace[i]).append('\n');
        Throwable c = getCause();
        for (int depth = 0; c != null && c != this && depth < 16; depth++, c = c.getCause()) {
            StackTraceElement[] own = c.getStackTrace();
            int m = own.length - 1, n = trace.length - 1;
            while (m >= 0 && n >= 0 && own[m].equals(trace[n])) { m--; n--; }
            int shared = own.length - 1 - m;
            b.append("Caused by: ").append(c).append('\n');
            for (int i = 0; i <= m; i++) b.append("\tat ").append(own[i]).append('\n');
            if (shared != 0) b.append("\t... ").append(shared).append(" more\n");
            trace = own;
        }
        return b.toString();
    }
}
