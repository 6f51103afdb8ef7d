package java.io;

public class WriteAbortedException extends ObjectStreamException {
    public Exception detail;

    public WriteAbortedException(String message, Exception ex) {
        super(message);
        initCause(null);
        detail = ex;
    }
    public String getMessage() {
        return detail == null ? super.getMessage() : super.getMessage() + "; " + detail.toString();
    }
    public Throwable getCause() { return detail; }
}
