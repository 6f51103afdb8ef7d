package p;

/** The debuggee of the stepping and invocation scenarios: a loop that calls down two levels. */
public class Steps {
    static int counter;

    public static void main(String[] args) throws Exception {
        System.out.println("started");
        for (int i = 0; i < 4; i++) {
            int v = work(i);
            counter += v;
        }
        Thread.sleep(1500);
        System.out.println("done " + counter); Thread.sleep(500); // time for the last replies
    }

    static int work(int x) {
        int y = twice(x);
        return y + 1;
    }

    static int twice(int x) {
        return x * 2;
    }

    static int boom(int x) {
        throw new IllegalStateException("boom " + x);
    }

    static String greet(String who, long n) {
        return "hello " + who + " " + n;
    }
}
