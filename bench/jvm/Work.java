// CPU-bound workloads for comparing interpreters; the first argument names one.
public class Work {
    interface Op { int apply(int x); }
    static class Add implements Op { public int apply(int x) { return x + 3; } }
    static class Mul implements Op { public int apply(int x) { return x * 3; } }
    static class Base { int step(int x) { return x + 1; } }
    static class Derived extends Base { int step(int x) { return x + 2; } }
    static class Cell { int value; Cell next; Cell(int v) { value = v; } }

    int field;

    static int intLoop(int n) {
        int a = 1, b = 0;
        for (int i = 0; i < n; i++) {
            a = a * 31 + i;
            b ^= a >>> 3;
            if ((i & 7) == 0) b += i % 13;
        }
        return a + b;
    }

    static int floatLoop(int n) {
        double x = 0.5, y = 1.0;
        float f = 0.25f;
        for (int i = 0; i < n; i++) {
            x = x * 1.0000001 + 0.5 / y;
            y = y + 1.0;
            f = f * 0.999f + 0.001f;
        }
        return (int) x + (int) (f * 1000);
    }

    static int add(int a, int b) { return a + b; }

    static int calls(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) s = add(s, i);
        return s;
    }

    static int virtualCalls(int n) {
        Base[] objects = {new Base(), new Derived()};
        int s = 0;
        for (int i = 0; i < n; i++) s = objects[i & 1].step(s);
        return s;
    }

    static int interfaceCalls(int n) {
        Op[] ops = {new Add(), new Mul()};
        int s = 1;
        for (int i = 0; i < n; i++) s = ops[i & 1].apply(s);
        return s;
    }

    static int fields(int n) {
        Work w = new Work();
        for (int i = 0; i < n; i++) w.field = w.field + i;
        return w.field;
    }

    static int arrays(int n) {
        int[] a = new int[1024];
        int s = 0;
        for (int i = 0; i < n; i++) {
            a[i & 1023] = i;
            s += a[(i * 7) & 1023];
        }
        return s;
    }

    static int allocation(int n) {
        Cell head = null;
        int s = 0;
        for (int i = 0; i < n; i++) {
            Cell c = new Cell(i);
            if ((i & 15) == 0) head = null;
            c.next = head;
            head = c;
            s += c.value;
        }
        return s;
    }

    static int strings(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            StringBuffer b = new StringBuffer();
            b.append("item ").append(i).append(',');
            s += b.toString().length();
        }
        return s;
    }

    static int exceptions(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            try {
                if ((i & 1) == 0) throw new IllegalStateException();
                s++;
            } catch (IllegalStateException e) {
                s += 2;
            }
        }
        return s;
    }

    public static void main(String[] args) {
        String w = args.length > 0 ? args[0] : "hello";
        int r;
        if (w.equals("int")) r = intLoop(100000000);
        else if (w.equals("float")) r = floatLoop(30000000);
        else if (w.equals("calls")) r = calls(20000000);
        else if (w.equals("virtual")) r = virtualCalls(20000000);
        else if (w.equals("interface")) r = interfaceCalls(20000000);
        else if (w.equals("fields")) r = fields(60000000);
        else if (w.equals("arrays")) r = arrays(60000000);
        else if (w.equals("alloc")) r = allocation(600000);
        else if (w.equals("strings")) r = strings(60000);
        else if (w.equals("exceptions")) r = exceptions(150000);
        else r = 0;
        System.out.println(w + " " + r);
    }
}
