package java.lang;

/** A group of threads; word 1 is its name, word 2 the highest priority of its threads. */
public class ThreadGroup {
    private ThreadGroup parent;  // 0
    private String name;         // 1
    private int maxPriority;     // 2
    private int count;           // 3

    public ThreadGroup(String name) { this(Thread.currentThread().getThreadGroup(), name); }
    public ThreadGroup(ThreadGroup parent, String name) {
        this.parent = parent;
        this.name = name;
        maxPriority = parent != null ? parent.maxPriority : Thread.MAX_PRIORITY;
    }

    public final String getName() { return name; }
    public final ThreadGroup getParent() { return parent; }
    public final int getMaxPriority() { return maxPriority; }
    public int activeCount() { return count; }
    public String toString() { return getClass().getName() + "[name=" + name + "]"; }
    protected synchronized void add(Thread thread) { count++; }
    protected synchronized void remove(Thread thread) { count--; }

    /** Called by the VM for an exception that ended a thread. */
    public void uncaughtException(Thread thread, Throwable exception) {
        if (parent != null) {
            parent.uncaughtException(thread, exception);
        } else if (!(exception instanceof ThreadDeath)) {
            System.err.print("Exception in thread \"" + thread.getName() + "\" ");
            exception.printStackTrace(System.err);
        }
    }
}
