package java.lang.reflect;

/** A checked exception that a proxy's handler threw although the interface method does not declare it. */
public class UndeclaredThrowableException extends RuntimeException {
    private Throwable undeclaredThrowable;

    public UndeclaredThrowableException(Throwable undeclaredThrowable) {
        super((Throwable) null);
        this.undeclaredThrowable = undeclaredThrowable;
    }
    public UndeclaredThrowableException(Throwable undeclaredThrowable, String s) {
        super(s, null);
        this.undeclaredThrowable = undeclaredThrowable;
    }
    public Throwable getUndeclaredThrowable() { return undeclaredThrowable; }
    public Throwable getCause() { return undeclaredThrowable; }
}
