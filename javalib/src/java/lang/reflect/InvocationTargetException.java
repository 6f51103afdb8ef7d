package java.lang.reflect;

/** Wraps what an invoked method threw; the target is instance word 5. */
public class InvocationTargetException extends Exception {
    private Throwable target;  // 5

    protected InvocationTargetException() {}
    public InvocationTargetException(Throwable target) { this.target = target; }
    public InvocationTargetException(Throwable target, String message) {
        super(message);
        this.target = target;
    }
    public Throwable getTargetException() { return target; }
    public Throwable getCause() { return target; }
}
