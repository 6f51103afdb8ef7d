// The line of every frame an exception records, for exceptions raised by different
// instructions, after loops and calls, in a callee and through rethrows.
public class Lines {
    static class Box { int value; Box next; }

    static int[] table = new int[4];

    static void print(String what, Throwable t) {
        StackTraceElement[] trace = t.getStackTrace();
        StringBuffer b = new StringBuffer(what).append(' ').append(t.getClass().getName());
        for (int i = 0; i < trace.length && i < 3; i++)
            b.append(' ').append(trace[i].getMethodName()).append(':').append(trace[i].getLineNumber());
        System.out.println(b.toString());
    }

    static int loop(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) s += i;
        return s;
    }

    static int field(Box box) {
        int s = loop(100);
        for (int i = 0; i < 50; i++) s ^= i;
        return s + box.value;
    }

    static int element(int i) {
        int s = loop(10);
        return s + table[i];
    }

    static int divide(int a, int b) {
        double d = 0;
        for (int i = 0; i < 20; i++) d += i * 0.5;
        return a / b + (int) d;
    }

    static Object castWrong(Object o) {
        int k = loop(5);
        if (k > 0) return (Box) o;
        return null;
    }

    static int[] negative(int n) {
        loop(7);
        return new int[n - 10];
    }

    static void thrown(int n) {
        for (int i = 0; i < n; i++) loop(i);
        throw new IllegalStateException("n " + n);
    }

    static int deeper(Box box) {
        int s = 0;
        s += loop(4);
        s += field(box);
        return s;
    }

    static void rethrow() {
        try {
            thrown(3);
        } catch (IllegalStateException e) {
            loop(2);
            throw new RuntimeException("again");
        }
    }

    static int chain(Box b) {
        int s = 0;
        while (b != null) {
            s += b.value;
            b = b.next;
        }
        return s + b.value;
    }

    public static void main(String[] args) {
        try { field(null); } catch (Throwable t) { print("field", t); }
        try { element(7); } catch (Throwable t) { print("element", t); }
        try { element(-1); } catch (Throwable t) { print("element", t); }
        try { divide(5, 0); } catch (Throwable t) { print("divide", t); }
        try { castWrong("x"); } catch (Throwable t) { print("cast", t); }
        try { negative(3); } catch (Throwable t) { print("negative", t); }
        try { thrown(4); } catch (Throwable t) { print("thrown", t); }
        try { deeper(null); } catch (Throwable t) { print("deeper", t); }
        try { rethrow(); } catch (Throwable t) { print("rethrow", t); }
        Box a = new Box();
        a.value = 2;
        a.next = new Box();
        try { chain(a); } catch (Throwable t) { print("chain", t); }
    }
}
