package java.lang;

/** Wraps an exception thrown by a static initialiser (made by the VM with its Throwable). */
public class ExceptionInInitializerError extends LinkageError {
    private Throwable exception;

    public ExceptionInInitializerError() {}
    public ExceptionInInitializerError(String message) { super(message); }
    public ExceptionInInitializerError(Throwable thrown) { exception = thrown; }
    public Throwable getException() { return exception; }
}
