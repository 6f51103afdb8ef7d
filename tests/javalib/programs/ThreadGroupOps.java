/**
 * Thread groups: the tree of groups, maximum priorities passed down and clamping the threads',
 * counts and enumeration of live threads and groups, interrupts of a whole tree, destroying
 * (refused while threads live, a daemon group going when its last thread ends).
 */
public class ThreadGroupOps {
    static final Object gate = new Object();
    static boolean open;
    static int waiting;
    static final java.util.TreeSet interrupted = new java.util.TreeSet();

    static Thread parked(ThreadGroup g, String name) {
        Thread t = new Thread(g, name) {
            public void run() {
                synchronized (gate) {
                    waiting++;
                    gate.notifyAll();
                    while (!open) {
                        try {
                            gate.wait();
                        } catch (InterruptedException e) {
                            synchronized (interrupted) {
                                interrupted.add(getName());
                            }
                            return;
                        }
                    }
                }
            }
        };
        return t;
    }

    static String names(Thread[] list, int n) {
        java.util.TreeSet s = new java.util.TreeSet();
        for (int i = 0; i < n; i++) s.add(list[i].getName());
        return s.toString();
    }
    static String names(ThreadGroup[] list, int n) {
        java.util.TreeSet s = new java.util.TreeSet();
        for (int i = 0; i < n; i++) s.add(list[i].getName());
        return s.toString();
    }

    public static void main(String[] args) throws Exception {
        ThreadGroup top = new ThreadGroup("top");
        ThreadGroup a = new ThreadGroup(top, "a");
        ThreadGroup b = new ThreadGroup(top, "b");
        ThreadGroup a1 = new ThreadGroup(a, "a1");
        System.out.println(top.getParent() == Thread.currentThread().getThreadGroup());
        System.out.println(top.parentOf(a1) + " " + a1.parentOf(top) + " " + a.parentOf(a) + " " + b.parentOf(a1));
        System.out.println(a1 + " " + a1.getMaxPriority() + " " + a1.isDaemon() + " " + a1.isDestroyed());

        // Maximum priorities: down the tree, never above the parent's, out of range ignored.
        a.setMaxPriority(7);
        System.out.println("max " + top.getMaxPriority() + " " + a.getMaxPriority() + " " + a1.getMaxPriority());
        a1.setMaxPriority(9);
        a.setMaxPriority(0);
        a.setMaxPriority(11);
        System.out.println("max " + a.getMaxPriority() + " " + a1.getMaxPriority());
        top.setMaxPriority(4);
        System.out.println("max " + top.getMaxPriority() + " " + a.getMaxPriority() + " " + a1.getMaxPriority() + " " + b.getMaxPriority());
        ThreadGroup late = new ThreadGroup(a1, "late");
        System.out.println("inherited " + late.getMaxPriority());

        Thread t1 = parked(a1, "t1"), t2 = parked(b, "t2"), t3 = parked(top, "t3");
        t1.setPriority(Thread.MAX_PRIORITY);
        System.out.println("clamped " + t1.getPriority());
        System.out.println("before start " + top.activeCount());
        t1.start();
        t2.start();
        t3.start();
        synchronized (gate) {
            while (waiting < 3) gate.wait();
        }
        System.out.println("counts " + top.activeCount() + " " + a.activeCount() + " " + top.activeGroupCount() + " " + a.activeGroupCount());
        Thread[] threads = new Thread[10];
        System.out.println("all " + names(threads, top.enumerate(threads)) + " own " + names(threads, top.enumerate(threads, false)));
        Thread[] two = new Thread[2];
        System.out.println("room for two " + top.enumerate(two));
        ThreadGroup[] groups = new ThreadGroup[10];
        System.out.println("groups " + names(groups, top.enumerate(groups)) + " own " + names(groups, top.enumerate(groups, false)));

        try {
            a1.destroy();
            System.out.println("destroyed with a live thread");
        } catch (IllegalThreadStateException e) {
            System.out.println("destroy refused " + a1.isDestroyed());
        }

        // One interrupt reaches every thread below.
        a.interrupt();
        t1.join();
        System.out.println("interrupted " + interrupted);
        top.interrupt();
        t2.join();
        t3.join();
        System.out.println("interrupted " + interrupted + " after interrupt " + top.activeCount());
        b.destroy();
        System.out.println("b destroyed " + b.isDestroyed() + " groups left " + top.activeGroupCount());
        try {
            new ThreadGroup(b, "child");
            System.out.println("child of a destroyed group");
        } catch (IllegalThreadStateException e) {
            System.out.println("no child of a destroyed group");
        }
        try {
            b.destroy();
        } catch (IllegalThreadStateException e) {
            System.out.println("destroyed twice refused");
        }

        // A daemon group goes with its last thread.
        ThreadGroup d = new ThreadGroup(top, "d");
        d.setDaemon(true);
        Thread quick = new Thread(d, "quick");
        quick.start();
        quick.join();
        for (int i = 0; i < 100 && !d.isDestroyed(); i++) Thread.sleep(5);
        System.out.println("daemon group destroyed " + d.isDestroyed());

        // A new thread takes its maker's daemon status and priority, at most its group's maximum.
        final String[] made = new String[1];
        Thread maker = new Thread(top, "maker") {
            public void run() {
                Thread child = new Thread("child");
                ThreadGroup low = new ThreadGroup("low");
                low.setMaxPriority(2);
                Thread clamped = new Thread(low, "clamped");
                made[0] = child.isDaemon() + " " + child.getPriority() + " " + clamped.getPriority() + " " + clamped.isDaemon();
            }
        };
        maker.setDaemon(true);
        maker.setPriority(3);
        maker.start();
        maker.join();
        System.out.println("inherited from the maker " + made[0] + " main's " + new Thread("x").isDaemon() + " " + new Thread("y").getPriority());

        Thread[] mine = new Thread[Thread.activeCount() + 5];
        int n = Thread.enumerate(mine);
        boolean found = false;
        for (int i = 0; i < n; i++) found |= mine[i] == Thread.currentThread();
        System.out.println("enumerate finds main " + found);
        try {
            Thread.currentThread().destroy();
        } catch (NoSuchMethodError e) {
            System.out.println("destroy: NoSuchMethodError");
        }
    }
}
