package java.lang;

/** A thread-local variable whose value a new thread takes over from the thread that makes it. */
public class InheritableThreadLocal extends ThreadLocal {
    public InheritableThreadLocal() {}

    /** The new thread's value, given the making thread's; the same value unless overridden. */
    protected Object childValue(Object parentValue) { return parentValue; }

    Values values(Thread t, boolean make) {
        Values v = (Values) t.inheritableLocals;
        if (v == null && make) t.inheritableLocals = v = new Values();
        return v;
    }
}
