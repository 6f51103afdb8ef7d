package javax.comm;

public class UnsupportedCommOperationException extends Exception {
    public UnsupportedCommOperationException() {}
    public UnsupportedCommOperationException(String message) { super(message); }
}
