package javax.comm;

public class NoSuchPortException extends Exception {
    public NoSuchPortException() {}
    public NoSuchPortException(String message) { super(message); }
}
