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

    static long longs(int n) {
        long a = 0x123456789ABCDEFL, s = 0;
        for (int i = 1; i <= n; i++) {
            a = a * 6364136223846793005L + 1442695040888963407L;
            long d = (a >>> 7) / (i | 1) + (a % 1000003L);
            s += (d << 3) ^ (a >> 11);
            if (a < s) s -= i;
        }
        return s;
    }

    static double matrix(int n) {
        final int size = 48;
        double[][] a = new double[size][size], b = new double[size][size];
        double[][] c = new double[size][size];
        for (int i = 0; i < size; i++)
            for (int j = 0; j < size; j++) {
                a[i][j] = (i * size + j) * 0.001;
                b[i][j] = (j - i) * 0.002;
            }
        double trace = 0;
        for (int round = 0; round < n; round++) {
            for (int i = 0; i < size; i++) {
                double[] ai = a[i], ci = c[i];
                for (int j = 0; j < size; j++) {
                    double sum = 0;
                    for (int k = 0; k < size; k++) sum += ai[k] * b[k][j];
                    ci[j] = sum;
                }
            }
            trace += c[round % size][round % size];
        }
        return trace;
    }

    static int mandelbrot(int n) {
        int inside = 0;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                double cr = 2.5 * x / n - 2.0, ci = 2.0 * y / n - 1.0, zr = 0, zi = 0;
                int k = 0;
                while (k < 50 && zr * zr + zi * zi <= 4.0) {
                    double t = zr * zr - zi * zi + cr;
                    zi = 2 * zr * zi + ci;
                    zr = t;
                    k++;
                }
                if (k == 50) inside++;
            }
        return inside;
    }

    static int sieve(int n) {
        int primes = 0;
        for (int round = 0; round < n; round++) {
            boolean[] composite = new boolean[100000];
            primes = 0;
            for (int i = 2; i < composite.length; i++) {
                if (composite[i]) continue;
                primes++;
                for (int j = i + i; j < composite.length; j += i) composite[j] = true;
            }
        }
        return primes;
    }

    /** The named workload at 1/divisor of its size; its result as text. */
    static String run(String w, int divisor) {
        if (w.equals("int")) return "" + intLoop(100000000 / divisor);
        if (w.equals("float")) return "" + floatLoop(30000000 / divisor);
        if (w.equals("long")) return "" + longs(20000000 / divisor);
        if (w.equals("matrix")) return Long.toHexString(Double.doubleToLongBits(matrix(400 / divisor)));
        if (w.equals("mandelbrot")) return "" + mandelbrot(800 / divisor);
        if (w.equals("sieve")) return "" + sieve(200 / divisor);
        if (w.equals("calls")) return "" + calls(20000000 / divisor);
        if (w.equals("virtual")) return "" + virtualCalls(20000000 / divisor);
        if (w.equals("interface")) return "" + interfaceCalls(20000000 / divisor);
        if (w.equals("fields")) return "" + fields(60000000 / divisor);
        if (w.equals("arrays")) return "" + arrays(60000000 / divisor);
        if (w.equals("alloc")) return "" + allocation(600000 / divisor);
        if (w.equals("strings")) return "" + strings(60000 / divisor);
        if (w.equals("exceptions")) return "" + exceptions(150000 / divisor);
        return null;
    }

    /**
     * Work hello: prints hello. Work NAME [DIVISOR]: the workload once at a tenth of its size to
     * warm up, then timed at its size (divided by DIVISOR); prints "NAME result R ms T".
     */
    public static void main(String[] args) {
        String w = args.length > 0 ? args[0] : "hello";
        if (w.equals("hello")) {
            System.out.println("hello");
            return;
        }
        int divisor = args.length > 1 ? Integer.parseInt(args[1]) : 1;
        if (run(w, divisor * 10) == null) {
            System.out.println("unknown workload " + w);
            System.exit(2);
        }
        long start = System.currentTimeMillis();
        String r = run(w, divisor);
        long ms = System.currentTimeMillis() - start;
        System.out.println(w + " result " + r + " ms " + ms);
    }
}
