/**
 * The main thread waits in a loop on a volatile field that a thread it started sets, first at
 * the main thread's own priority (the thread runs when the spinner's turn ends), then at the
 * highest priority (it runs at once).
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
        spin(false);
        spin(true);
    }
}
