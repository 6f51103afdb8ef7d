package java.security;

/** Wraps the checked exception of a privileged action. */
public class PrivilegedActionException extends Exception {
    private Exception exception;

    public PrivilegedActionException(Exception exception) { this.exception = exception; }
    public Exception getException() { return exception; }
}
