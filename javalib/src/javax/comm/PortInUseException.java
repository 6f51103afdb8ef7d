package javax.comm;

public class PortInUseException extends Exception {
    public PortInUseException() {}
    public PortInUseException(String message) { super(message); }
}
