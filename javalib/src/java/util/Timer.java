package java.util;

/**
 * Runs tasks on one background thread at the times they are due, in order of their due times.
 * A fixed-delay task is due again its period after its run began; a fixed-rate task its period
 * after it was last due, so that late runs catch up. A task that throws ends the timer.
 */
public class Timer {
    private static int serial;

    /** The due tasks as a binary heap on their times; guarded by itself. */
    private static final class Queue {
        TimerTask[] heap = new TimerTask[16];
        int size;
        boolean open = true;     // tasks may still be added

        void add(TimerTask t) {
            if (size + 1 == heap.length) {
                TimerTask[] h = new TimerTask[heap.length * 2];
                System.arraycopy(heap, 0, h, 0, heap.length);
                heap = h;
            }
            heap[++size] = t;
            up(size);
        }
        TimerTask first() { return heap[1]; }
        void removeFirst() {
            heap[1] = heap[size];
            heap[size--] = null;
            down(1);
        }
        void rescheduleFirst(long time) {
            heap[1].nextTime = time;
            down(1);
        }
        void clear() {
            for (int i = 1; i <= size; i++) heap[i] = null;
            size = 0;
        }
        private void up(int k) {
            while (k > 1) {
                int p = k >> 1;
                if (heap[p].nextTime <= heap[k].nextTime) break;
                TimerTask t = heap[p]; heap[p] = heap[k]; heap[k] = t;
                k = p;
            }
        }
        private void down(int k) {
            for (int c; (c = k << 1) <= size && c > 0;) {
                if (c < size && heap[c].nextTime > heap[c + 1].nextTime) c++;
                if (heap[k].nextTime <= heap[c].nextTime) break;
                TimerTask t = heap[c]; heap[c] = heap[k]; heap[k] = t;
                k = c;
            }
        }
    }

    private static final class Worker extends Thread {
        private final Queue queue;
        Worker(Queue queue, String name) {
            super(name);
            this.queue = queue;
        }
        public void run() {
            try {
                loop();
            } finally {
                synchronized (queue) {
                    queue.open = false;
                    queue.clear();
                }
            }
        }
        private void loop() {
            for (;;) {
                TimerTask task;
                boolean due;
                synchronized (queue) {
                    while (queue.size == 0 && queue.open) {
                        try {
                            queue.wait();
                        } catch (InterruptedException e) {
                            // keep waiting
                        }
                    }
                    if (queue.size == 0) return;
                    task = queue.first();
                    long now, time;
                    synchronized (task.lock) {
                        if (task.state == TimerTask.CANCELLED) {
                            queue.removeFirst();
                            continue;
                        }
                        now = System.currentTimeMillis();
                        time = task.nextTime;
                        due = time <= now;
                        if (due) {
                            if (task.period == 0) {
                                queue.removeFirst();
                                task.state = TimerTask.EXECUTED;
                            } else {
                                queue.rescheduleFirst(task.period < 0 ? now - task.period : time + task.period);
                            }
                        }
                    }
                    if (!due) {
                        try {
                            queue.wait(time - now);
                        } catch (InterruptedException e) {
                            // look again
                        }
                    }
                }
                if (due) task.run();
            }
        }
    }

    private final Queue queue = new Queue();
    private final Worker worker;
    /** Ends the worker once the timer is unreachable and nothing is left to run. */
    private final Object reaper = new Object() {
        protected void finalize() {
            synchronized (queue) {
                queue.open = false;
                queue.notify();
            }
        }
    };

    public Timer() { this(false); }
    public Timer(boolean isDaemon) {
        int n;
        synchronized (Timer.class) {
            n = serial++;
        }
        worker = new Worker(queue, "Timer-" + n);
        worker.setDaemon(isDaemon);
        worker.start();
    }

    public void schedule(TimerTask task, long delay) {
        if (delay < 0) throw new IllegalArgumentException("Negative delay.");
        add(task, System.currentTimeMillis() + delay, 0);
    }
    public void schedule(TimerTask task, Date time) { add(task, time.getTime(), 0); }
    public void schedule(TimerTask task, long delay, long period) {
        if (delay < 0) throw new IllegalArgumentException("Negative delay.");
        if (period <= 0) throw new IllegalArgumentException("Non-positive period.");
        add(task, System.currentTimeMillis() + delay, -period);
    }
    public void schedule(TimerTask task, Date firstTime, long period) {
        if (period <= 0) throw new IllegalArgumentException("Non-positive period.");
        add(task, firstTime.getTime(), -period);
    }
    public void scheduleAtFixedRate(TimerTask task, long delay, long period) {
        if (delay < 0) throw new IllegalArgumentException("Negative delay.");
        if (period <= 0) throw new IllegalArgumentException("Non-positive period.");
        add(task, System.currentTimeMillis() + delay, period);
    }
    public void scheduleAtFixedRate(TimerTask task, Date firstTime, long period) {
        if (period <= 0) throw new IllegalArgumentException("Non-positive period.");
        add(task, firstTime.getTime(), period);
    }

    private void add(TimerTask task, long time, long period) {
        if (time < 0) throw new IllegalArgumentException("Illegal execution time.");
        synchronized (queue) {
            if (!queue.open) throw new IllegalStateException("Timer already cancelled.");
            synchronized (task.lock) {
                if (task.state != TimerTask.VIRGIN)
                    throw new IllegalStateException("Task already scheduled or cancelled");
                task.nextTime = time;
                task.period = period;
                task.state = TimerTask.SCHEDULED;
            }
            queue.add(task);
            if (queue.first() == task) queue.notify();
        }
    }

    /** Ends the timer: no further runs (a run under way completes), no further tasks. */
    public void cancel() {
        synchronized (queue) {
            queue.open = false;
            queue.clear();
            queue.notify();
        }
    }
}
