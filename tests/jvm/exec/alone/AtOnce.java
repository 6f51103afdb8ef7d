/**
 * Threads made ready above the running thread's priority run before it goes on: one started at
 * the highest priority, one raised to it, one interrupted out of its sleep. Each line says
 * whether the other thread had run by the time the main thread looked again (under jrun the
 * kernel's strict priorities decide; java on several processors promises nothing of the kind).
 */
public class AtOnce {
    static volatile int ran;

    public static void main(String[] args) {
        Thread started = new Thread() {
            public void run() {
                ran = 1;
            }
        };
        started.setPriority(Thread.MAX_PRIORITY);
        started.start();
        System.out.println("started above: ran at once " + (ran == 1));

        Thread raised = new Thread() {
            public void run() {
                ran = 2;
            }
        };
        raised.setPriority(Thread.MIN_PRIORITY);
        raised.start();
        boolean before = ran == 2;
        raised.setPriority(Thread.MAX_PRIORITY);
        System.out.println("raised above: ran before " + before + ", at once " + (ran == 2));

        Thread sleeper = new Thread() {
            public void run() {
                try {
                    Thread.sleep(1000000);
                } catch (InterruptedException e) {
                    ran = 3;
                }
            }
        };
        sleeper.setPriority(Thread.MAX_PRIORITY);
        sleeper.start();
        sleeper.interrupt();
        System.out.println("interrupted above: ran at once " + (ran == 3));
    }
}
