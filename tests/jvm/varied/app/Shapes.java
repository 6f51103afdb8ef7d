package app;

/** Interfaces with constants, abstract classes, nested, inner and anonymous classes. */
public class Shapes {
    public interface Shape {
        int SIDES_UNKNOWN = -1;
        String KIND = "shape";
        int sides();
        double area();
    }

    public static abstract class Polygon implements Shape {
        protected final double size;
        protected Polygon(double size) { this.size = size; }
        public abstract int sides();
        public String toString() { return KIND; }
    }

    public static final class Square extends Polygon {
        public Square(double size) { super(size); }
        public int sides() { return 4; }
        public double area() { return size * size; }
    }

    static int created;
    static final long START;
    static {
        START = 12345678901L;
        created = 0;
    }

    private int counter;

    /** An inner class that reads its outer instance's private state. */
    public class Counter {
        public int next() { return ++counter; }
    }

    public Runnable task(final int times) {
        return new Runnable() {
            public void run() {
                for (int i = 0; i < times; i++) counter++;
            }
        };
    }

    public Shape circle(final double radius) {
        return new Shape() {
            public int sides() { return SIDES_UNKNOWN; }
            public double area() { return 3.14159 * radius * radius; }
        };
    }
}
