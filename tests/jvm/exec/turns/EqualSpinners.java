/**
 * Two threads of one priority count, neither yielding nor waiting, and each goes on counting
 * until both are done: neither ends unless both get turns.
 */
public class EqualSpinners {
    static final int N = 300000;
    static volatile int a, b;

    public static void main(String[] args) throws InterruptedException {
        Thread first = new Thread() {
            public void run() {
                while (a < N)
                    a++;
                while (b < N) {
                }
            }
        };
        Thread second = new Thread() {
            public void run() {
                while (b < N)
                    b++;
                while (a < N) {
                }
            }
        };
        first.start();
        second.start();
        first.join();
        second.join();
        System.out.println("both spinners counted to " + a + " and " + b);
    }
}
