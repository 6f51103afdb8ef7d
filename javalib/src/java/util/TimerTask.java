package java.util;

/** A task for a Timer, to run once or repeatedly. */
public abstract class TimerTask implements Runnable {
    static final int VIRGIN = 0, SCHEDULED = 1, EXECUTED = 2, CANCELLED = 3;

    final Object lock = new Object();
    int state = VIRGIN;
    /** When the task runs next (for a repeated task, after it has run: its next run). */
    long nextTime;
    /** 0 for a single run; > 0 at a fixed rate; < 0 with a fixed delay of -period. */
    long period;

    protected TimerTask() {}

    public abstract void run();

    /** Stops the runs still to come; true when it prevented at least one. */
    public boolean cancel() {
        synchronized (lock) {
            boolean prevented = state == SCHEDULED;
            state = CANCELLED;
            return prevented;
        }
    }

    /** The time at which the latest run was due (undefined before the first run). */
    public long scheduledExecutionTime() {
        synchronized (lock) {
            return period < 0 ? nextTime + period : nextTime - period;
        }
    }
}
