package p;

/** The debuggee of the agent's peer tests: values to read and write, and a way to say it runs. */
public class Prog {
    static int[] empty = new int[0];
    static int[] numbers = {7, -1, 65536};
    static String[] words = {"one", "two"};
    static String greeting = "h\u00e9llo";
    static Holder holder = new Holder();
    static long big = 0x123456789AL;
    static volatile boolean stop;
    static short offset = 5;
    static ThreadGroup workers = new ThreadGroup("workers");
    static int bare = Bare.x;

    public static void main(String[] args) throws Exception {
        // A thread in a group of the program's own, which a debugger finds below the top group.
        Thread worker = new Worker();
        worker.setDaemon(true);
        worker.start();
        System.out.println("class path " + System.getProperty("java.class.path") + " separator "
                           + System.getProperty("path.separator"));
        System.out.println("started");
        if (args.length > 0) {
            // Waits for ever in one place (for the debugger sessions compared line by line).
            Object lock = new Object();
            synchronized (lock) {
                lock.wait();
            }
        }
        int rounds = 0;
        while (!stop && rounds < 1000) {
            Thread.sleep(10);
            rounds++;
        }
        System.out.println("ended holder=" + holder.a + "," + holder.b + "," + holder.c + ","
                           + holder.d + " offset=" + offset);
    }

    static int twice(int x) {
        int y = x * 2;
        return y;
    }

    static class Worker extends Thread {
        Worker() {
            super(workers, "worker");
        }

        public void run() {
            try {
                while (!stop) Thread.sleep(10);
            } catch (InterruptedException e) {
            }
        }
    }
}
