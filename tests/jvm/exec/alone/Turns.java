/**
 * Two threads of one priority count without yielding, each noting its own count whenever it
 * finds that the other had a turn since its own last look. In virtual time the turns come at the
 * same counts in every run: the clock moves with the interpreter's steps, and the slices end at
 * the same steps.
 */
public class Turns {
    static final int TURNS = 12;
    static volatile int last, turns;
    static final int[] who = new int[TURNS], count = new int[TURNS];
    static volatile int a, b;

    static void note(int self, int own) {
        if (last == self) return;
        last = self;
        int t = turns;
        if (t < TURNS) {
            who[t] = self;
            count[t] = own;
        }
        turns = t + 1;
    }

    public static void main(String[] args) throws InterruptedException {
        Thread first = new Thread() {
            public void run() {
                while (turns < TURNS) {
                    a++;
                    note(1, a);
                }
            }
        };
        Thread second = new Thread() {
            public void run() {
                while (turns < TURNS) {
                    b++;
                    note(2, b);
                }
            }
        };
        first.start();
        second.start();
        first.join();
        second.join();
        for (int i = 0; i < TURNS; i++)
            System.out.println("turn " + i + ": thread " + who[i] + " at its count " + count[i]);
    }
}
