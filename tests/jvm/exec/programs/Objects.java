// Strings, arrays, interfaces, inner classes, inheritance and overriding.
public class Objects {
    interface Shape {
        int area();
        String name();
    }

    static abstract class Base implements Shape {
        protected int w, h;
        Base(int w, int h) { this.w = w; this.h = h; }
        public String name() { return "base"; }
        public String describe() { return name() + " " + area(); }
    }

    static class Rect extends Base {
        Rect(int w, int h) { super(w, h); }
        public int area() { return w * h; }
        public String name() { return "rect"; }
    }

    static class Square extends Rect {
        Square(int s) { super(s, s); }
        public String name() { return "square of " + super.name(); }
    }

    static class Tri extends Base {
        Tri(int w, int h) { super(w, h); }
        public int area() { return w * h / 2; }
    }

    private int counter;

    class Inner {
        int bump() { return ++counter; }
    }

    private static long sum(long[] values) {
        long s = 0;
        for (int i = 0; i < values.length; i++) s += values[i];
        return s;
    }

    public static void main(String[] args) {
        Shape[] shapes = {new Rect(3, 4), new Square(5), new Tri(6, 7)};
        for (int i = 0; i < shapes.length; i++) {
            Shape s = shapes[i];
            System.out.println(s.name() + " " + s.area() + " " + ((Base) s).describe()
                               + " " + s.getClass().getName());
            System.out.println((s instanceof Rect) + " " + (s instanceof Square) + " "
                               + (s instanceof Shape));
        }
        Objects o = new Objects();
        Objects.Inner a = o.new Inner();
        a.bump();
        a.bump();
        System.out.println("inner " + a.bump() + " " + o.counter);
        Runnable r = new Runnable() {
            public void run() { System.out.println("anonymous " + getClass().getName()); }
        };
        r.run();
        int[][] grid = new int[4][5];
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 5; j++) grid[i][j] = i * j;
        int total = 0;
        for (int i = 0; i < grid.length; i++)
            for (int j = 0; j < grid[i].length; j++) total += grid[i][j];
        System.out.println("grid " + total + " " + grid.length + " " + grid[0].length);
        long[][][] cube = new long[2][3][];
        System.out.println("cube " + cube[1].length + " " + (cube[1][2] == null));
        String[][] names = new String[2][3];
        names[1][2] = "last";
        Object[][][] boxes = new Object[1][2][0];
        System.out.println("names " + names[0].length + " " + names[1][2] + " " + names[0][0]
                           + " " + boxes[0][1].length + " " + (boxes instanceof Object[][][]));
        Object g = grid;
        System.out.println("arrays " + (g instanceof int[][]) + " " + (g instanceof Object[])
                           + " " + (g instanceof Cloneable) + " " + (g instanceof long[][]));
        System.out.println("sum " + sum(new long[] {1L << 40, -5, 7}));
        char[] cs = {'h', 'e', 'l', 'l', 'o'};
        String s = new String(cs);
        String t = "hel" + "lo";
        System.out.println(s + " " + s.length() + " " + s.equals(t) + " " + (s == t) + " "
                           + (s.intern() == t) + " " + s.hashCode() + " " + s.charAt(1));
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < 20; i++) b.append(i).append(',');
        System.out.println(b.toString() + " " + b.length());
        byte[] bytes = new byte[3];
        bytes[0] = (byte) 0xF0;
        short[] shorts = {(short) 0x8001};
        char[] chars = {(char) 0xFFFE};
        boolean[] flags = {true, false};
        System.out.println("elements " + bytes[0] + " " + shorts[0] + " " + (int) chars[0] + " "
                           + flags[0] + flags[1]);
        int[] copy = new int[5];
        System.arraycopy(new int[] {1, 2, 3, 4, 5}, 1, copy, 0, 4);
        System.out.println("copy " + copy[0] + copy[1] + copy[2] + copy[3] + copy[4]);
        long big = 0;
        for (int i = 0; i < 100000; i++) {
            Rect x = new Rect(i, 2);
            big += x.area();
        }
        System.out.println("allocations " + big);
    }
}
