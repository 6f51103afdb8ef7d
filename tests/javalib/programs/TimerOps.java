import java.util.*;

/**
 * Timer and TimerTask: single runs in order of their times, fixed-rate runs catching up on a
 * first time in the past, fixed-delay runs that do not, cancelling tasks and timers, and the
 * refusals of bad schedules. Only orders and counts are printed, never durations.
 */
public class TimerOps {
    static final Object lock = new Object();
    static final StringBuffer log = new StringBuffer();

    static void note(String s) {
        synchronized (lock) {
            log.append(s).append(' ');
            lock.notifyAll();
        }
    }

    static void awaitCount(int[] counter, int n) throws InterruptedException {
        synchronized (lock) {
            long end = System.currentTimeMillis() + 20000;
            while (counter[0] < n && System.currentTimeMillis() < end) lock.wait(100);
        }
    }

    public static void main(String[] args) throws Exception {
        Timer timer = new Timer(true);
        // single runs come in the order of their times, whatever the order of scheduling
        final int[] done = { 0 };
        int[] delays = { 120, 40, 80, 0 };
        for (int i = 0; i < delays.length; i++) {
            final int d = delays[i];
            timer.schedule(new TimerTask() {
                public void run() {
                    note("d" + d);
                    synchronized (lock) { done[0]++; }
                }
            }, d);
        }
        awaitCount(done, 4);
        System.out.println("order " + log);
        log.setLength(0);

        // fixed rate from a time in the past: the missed runs come at once, due a period apart
        // (the handset's clock may start near 1970: first let it pass the past time)
        while (System.currentTimeMillis() < 2000) Thread.sleep(100);
        final long first = System.currentTimeMillis() - 1000;
        final int[] rate = { 0 };
        final long[] due = new long[8];
        TimerTask rateTask = new TimerTask() {
            public void run() {
                synchronized (lock) {
                    if (rate[0] < due.length) due[rate[0]] = scheduledExecutionTime() - first;
                    rate[0]++;
                    // Cancelled before the count shows, so that the second cancel below finds it done.
                    if (rate[0] >= due.length) cancel();
                    lock.notifyAll();
                }
            }
        };
        timer.scheduleAtFixedRate(rateTask, new Date(first), 100);
        awaitCount(rate, due.length);
        StringBuffer b = new StringBuffer("rate");
        for (int i = 0; i < due.length; i++) b.append(' ').append(due[i]);
        System.out.println(b + " cancel again " + rateTask.cancel());

        // fixed delay from the same past time: one run now, the next a period after it
        final int[] delay = { 0 };
        final long[] at = new long[3];
        TimerTask delayTask = new TimerTask() {
            public void run() {
                synchronized (lock) {
                    if (delay[0] < at.length) at[delay[0]] = scheduledExecutionTime();
                    delay[0]++;
                    lock.notifyAll();
                }
            }
        };
        timer.schedule(delayTask, new Date(first), 60);
        awaitCount(delay, 3);
        System.out.println("delay cancel " + delayTask.cancel() + " first late " + (at[0] - first >= 900)
                           + " gaps " + (at[1] - at[0] >= 60) + " " + (at[2] - at[1] >= 60));

        // a task cancelled before its time never runs; a one-shot that ran cannot be prevented
        final int[] ran = { 0 };
        TimerTask never = new TimerTask() { public void run() { synchronized (lock) { ran[0] += 100; } } };
        TimerTask once = new TimerTask() { public void run() { synchronized (lock) { ran[0]++; lock.notifyAll(); } } };
        timer.schedule(never, 200);
        timer.schedule(once, 10);
        System.out.println("cancel scheduled " + never.cancel() + " again " + never.cancel());
        awaitCount(ran, 1);
        Thread.sleep(400);
        System.out.println("ran " + ran[0] + " cancel after run " + once.cancel());

        String[] refusals = { "negative delay", "zero period", "negative time", "scheduled twice", "cancelled task" };
        for (int i = 0; i < refusals.length; i++) {
            try {
                switch (i) {
                case 0: timer.schedule(new Task(), -1); break;
                case 1: timer.scheduleAtFixedRate(new Task(), 0, 0); break;
                case 2: timer.schedule(new Task(), new Date(-5)); break;
                case 3: timer.schedule(once, 10); break;
                default: timer.schedule(never, 10); break;
                }
                System.out.println(refusals[i] + " accepted");
            } catch (IllegalArgumentException e) {
                System.out.println(refusals[i] + ": IllegalArgumentException " + e.getMessage());
            } catch (IllegalStateException e) {
                System.out.println(refusals[i] + ": IllegalStateException " + e.getMessage());
            }
        }

        // a cancelled timer takes nothing more; its waiting tasks do not run
        final int[] late = { 0 };
        timer.schedule(new TimerTask() { public void run() { late[0]++; } }, 300);
        timer.cancel();
        try {
            timer.schedule(new Task(), 0);
        } catch (IllegalStateException e) {
            System.out.println("after cancel: " + e.getMessage());
        }
        Thread.sleep(500);
        System.out.println("late runs " + late[0]);

        // a task that throws ends its timer
        Timer fragile = new Timer(true);
        final int[] thrown = { 0 };
        fragile.schedule(new TimerTask() {
            public void run() {
                synchronized (lock) { thrown[0]++; lock.notifyAll(); }
                throw new RuntimeException("task failure");
            }
        }, 0);
        awaitCount(thrown, 1);
        Thread.sleep(300);
        try {
            fragile.schedule(new Task(), 0);
            System.out.println("timer survived");
        } catch (IllegalStateException e) {
            System.out.println("after a failing task: " + e.getMessage());
        }
    }

    static class Task extends TimerTask {
        public void run() {}
    }
}
