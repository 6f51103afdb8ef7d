/**
 * A producer and a consumer of one priority hand numbers over through a volatile field, each
 * spinning until the other has taken or given one: every hand-over needs the other's turn. The
 * argument is how many numbers (25 when none is given).
 */
public class VolatileHandOff {
    static int N = 25;
    static volatile int slot; // 0: empty
    static volatile int sum, taken;

    public static void main(String[] args) throws InterruptedException {
        if (args.length > 0) N = Integer.parseInt(args[0]);
        Thread producer = new Thread() {
            public void run() {
                for (int i = 1; i <= N; i++) {
                    while (slot != 0) {
                    }
                    slot = i;
                }
            }
        };
        Thread consumer = new Thread() {
            public void run() {
                for (int k = 0; k < N; k++) {
                    int v;
                    while ((v = slot) == 0) {
                    }
                    sum += v;
                    taken++;
                    slot = 0;
                }
            }
        };
        consumer.start();
        producer.start();
        producer.join();
        consumer.join();
        System.out.println("handed over " + taken + " numbers, sum " + sum);
    }
}
