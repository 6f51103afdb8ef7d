package java.lang;

public class ClassNotFoundException extends Exception {
    private Throwable ex;

    public ClassNotFoundException() { super((Throwable) null); }
    public ClassNotFoundException(String message) { super(message, null); }
    public ClassNotFoundException(String message, Throwable ex) {
        super(message, null);
        this.ex = ex;
    }
    public Throwable getException() { return ex; }
    public Throwable getCause() { return ex; }
}
