// An exception nobody catches ends the program with status 1 after what it printed.
public class Uncaught {
    static void fail(int depth) {
        if (depth == 0) throw new IllegalStateException("nobody catches this");
        fail(depth - 1);
    }

    public static void main(String[] args) {
        System.out.println("before");
        fail(3);
        System.out.println("not reached");
    }
}
