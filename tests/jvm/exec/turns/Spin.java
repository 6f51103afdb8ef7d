/**
 * The main thread waits in a loop on a volatile field that a thread it started sets, first at
 * the highest priority (the thread runs at once: nothing else would let it run while no other
 * thread shares the spinner's priority), then at the main thread's own priority (it runs when
 * the spinner's turn ends).
 */
public class Spin {
    static volatile boolean flag;

    static void spin(final boolean highest) {
        flag = false;
        Thread t = new Thread() {
            public void run() {
                flag = true;
            }
        };
        if (highest) t.setPriority(Thread.MAX_PRIORITY);
        t.start();
        while (!flag) {
        }
        System.out.println("ran " + (highest ? "at the highest priority" : "at the same priority"));
    }

    public static void main(String[] args) {
        spin(true);
        spin(false);
    }
}
