package java.lang;

/** Wraps an exception thrown by a static initialiser (made by the VM with its Throwable). */
public class ExceptionInInitializerError extends LinkageError {
    private Throwable exception;

    public ExceptionInInitializerError() { initCause(null); }
    public ExceptionInInitializerError(String message) {
        super(message);
        initCause(null);
    }
    public ExceptionInInitializerError(Throwable thrown) {
        initCause(null);
        exception = thrown;
    }
    public Throwable getException() { return exception; }
    public Throwable getCause() { return exception; }
}
