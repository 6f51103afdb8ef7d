// Calls of very short methods, which the interpreter replaces by their work in the caller:
// getters and setters, empty methods, constants, arguments, one arithmetic or array
// instruction; null receivers, exceptions and overrides behave as if the call were made.
public class Inline {
    static int counter;

    static final class Point {
        int x;
        long big;
        Point(int x) { this.x = x; }
        int getX() { return x; }
        void setX(int v) { x = v; }
        long getBig() { return big; }
        void setBig(long v) { big = v; }
        void nothing(int a) {}
        int one() { return 1; }
        int neg(int a) { return -a; }
        int add(int a, int b) { return a + b; }
        int div(int a, int b) { return a / b; }
        Object self() { return this; }
        Object self(int ignored) { return this; }
        int lengthOf(int[] a) { return a.length; }
        int lift(Point other) { return other.x; }
        synchronized int locked() { return x; }
    }

    static class Shape {
        int sides() { return 0; }
        final int fixed() { return 7; }
    }

    static class Square extends Shape {
        int sides() { return 4; }
    }

    // java.lang.Object's finalize is empty; a call of it through a class that does not override
    // it must still reach an override in a subclass.
    static class Plain {
        void runFinalize() throws Throwable { this.finalize(); }
    }

    static class Loud extends Plain {
        protected void finalize() { System.out.println("Loud.finalize runs"); }
    }

    static class Wide {
        int w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18, w19, w20, w21, w22, w23, w24, w25, w26, w27, w28, w29, w30, w31, w32, w33, w34, w35, w36, w37, w38, w39, w40, w41, w42, w43, w44, w45, w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57, w58, w59, w60, w61, w62, w63, w64, w65, w66, w67, w68, w69, w70, w71, w72, w73, w74, w75, w76, w77, w78, w79, w80, w81, w82, w83, w84, w85, w86, w87, w88, w89, w90, w91, w92, w93, w94, w95, w96, w97, w98, w99, w100, w101, w102, w103, w104, w105, w106, w107, w108, w109, w110, w111, w112, w113, w114, w115, w116, w117, w118, w119, w120, w121, w122, w123, w124, w125, w126, w127, w128, w129, w130, w131, w132, w133, w134, w135, w136, w137, w138, w139, w140, w141, w142, w143, w144, w145, w146, w147, w148, w149, w150, w151, w152, w153, w154, w155, w156, w157, w158, w159, w160, w161, w162, w163, w164, w165, w166, w167, w168, w169, w170, w171, w172, w173, w174, w175, w176, w177, w178, w179, w180, w181, w182, w183, w184, w185, w186, w187, w188, w189, w190, w191, w192, w193, w194, w195, w196, w197, w198, w199, w200, w201, w202, w203, w204, w205, w206, w207, w208, w209, w210, w211, w212, w213, w214, w215, w216, w217, w218, w219, w220, w221, w222, w223, w224, w225, w226, w227, w228, w229, w230, w231, w232, w233, w234, w235, w236, w237, w238, w239, w240, w241, w242, w243, w244, w245, w246, w247, w248, w249, w250, w251, w252, w253, w254, w255, w256, w257, w258, w259, w260, w261, w262, w263, w264, w265, w266, w267, w268, w269;
        int last() { return w269; }
        void setLast(int v) { w269 = v; }
    }

    static void nothing3(int a, long b) {}
    static int id(int a) { return a; }
    static int five(int a) { return 5; }
    static int first(int a, int b) { return a; }
    static int second(int a, int b) { return b; }
    static void store(int[] a, int i, int v) { a[i] = v; }
    static int length(int[] a) { return a.length; }
    static int count() { return counter; }
    static int countOf() { return Inline.count(); }

    static class Other {
        static int countFromOutside() { return Inline.count(); }
    }

    static int callsOnNull(Point p) {
        int caught = 0;
        try { p.getX(); } catch (NullPointerException e) { caught++; }
        try { p.setX(1); } catch (NullPointerException e) { caught++; }
        try { p.nothing(1); } catch (NullPointerException e) { caught++; }
        try { p.one(); } catch (NullPointerException e) { caught++; }
        try { p.neg(2); } catch (NullPointerException e) { caught++; }
        try { p.add(1, 2); } catch (NullPointerException e) { caught++; }
        try { p.self(3); } catch (NullPointerException e) { caught++; }
        try { p.lengthOf(new int[2]); } catch (NullPointerException e) { caught++; }
        try { p.getBig(); } catch (NullPointerException e) { caught++; }
        try { p.setBig(5L); } catch (NullPointerException e) { caught++; }
        return caught;
    }

    public static void main(String[] args) throws Throwable {
        // Each site runs many times: its first calls run the callee, whose own field accesses then
        // become quick, and later calls meet the replacement.
        long sum = 0;
        Point p = new Point(3);
        Point q = new Point(10);
        int[] array = new int[4];
        for (int i = 0; i < 5; i++) {
            p.setX(p.getX() + i);
            p.setBig(p.getBig() + (1L << 40) + i);
            p.nothing(i);
            nothing3(i, i);
            sum += id(i) + five(i) + first(i, 100) + second(100, i) + p.one() + p.neg(i);
            sum += p.add(i, 2 * i) + length(array) + p.lengthOf(array) + p.lift(q);
            store(array, i % 4, i);
            sum += array[i % 4] + (p.self() == p ? 1 : 0) + (p.self(i) == p ? 1 : 0);
            sum += p.locked();
            counter++;
            sum += count() + countOf() + Other.countFromOutside();
        }
        System.out.println("x " + p.getX() + " big " + p.getBig() + " sum " + sum);
        System.out.println("array " + array[0] + array[1] + array[2] + array[3]);

        // The same sites with bad operands.
        int caught = 0;
        for (int i = 0; i < 3; i++) caught += callsOnNull(i == 2 ? null : p);
        System.out.println("null receivers caught " + caught);
        for (int i = 0; i < 3; i++) {
            try {
                System.out.println("div " + p.div(10, 2 - i));
            } catch (ArithmeticException e) {
                System.out.println("div by zero");
            }
            try {
                store(i == 1 ? null : array, i == 2 ? 9 : 0, i);
                System.out.println("stored");
            } catch (NullPointerException e) {
                System.out.println("store into null");
            } catch (ArrayIndexOutOfBoundsException e) {
                System.out.println("store out of bounds");
            }
            try {
                System.out.println("length " + length(i == 1 ? null : array));
            } catch (NullPointerException e) {
                System.out.println("length of null");
            }
            try {
                System.out.println("lengthOf " + p.lengthOf(i == 2 ? null : array));
            } catch (NullPointerException e) {
                System.out.println("lengthOf null");
            }
            try {
                System.out.println("lift " + p.lift(i == 0 ? null : q));
            } catch (NullPointerException e) {
                System.out.println("lift null");
            }
        }

        // Overridable methods: every call reaches the receiver's own method.
        Shape[] shapes = {new Shape(), new Square(), new Shape(), new Square()};
        int sides = 0;
        for (int i = 0; i < shapes.length; i++) sides += shapes[i].sides() * 10 + shapes[i].fixed();
        System.out.println("sides " + sides);
        Plain[] plains = {new Plain(), new Plain(), new Loud(), new Plain(), new Loud()};
        for (int i = 0; i < plains.length; i++) plains[i].runFinalize();

        // A field beyond the short offsets.
        Wide w = new Wide();
        for (int i = 0; i < 3; i++) w.setLast(w.last() + 5);
        System.out.println("wide " + w.last());
    }
}
