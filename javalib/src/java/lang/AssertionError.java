package java.lang;

public class AssertionError extends Error {
    public AssertionError() {}
    public AssertionError(Object detail) {
        super(String.valueOf(detail));
        if (detail instanceof Throwable) initCause((Throwable) detail);
    }
    public AssertionError(boolean detail) { this(String.valueOf(detail)); }
    public AssertionError(char detail) { this(String.valueOf(detail)); }
    public AssertionError(int detail) { this(String.valueOf(detail)); }
    public AssertionError(long detail) { this(String.valueOf(detail)); }
    public AssertionError(float detail) { this(String.valueOf(detail)); }
    public AssertionError(double detail) { this(String.valueOf(detail)); }
    private AssertionError(String detail) { super(detail); }
}
