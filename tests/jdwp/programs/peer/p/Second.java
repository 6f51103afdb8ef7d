package p;

/** A second debuggable process beside the first: it runs at once and ends. */
public class Second {
    public static void main(String[] args) {
        System.out.println("second process runs");
    }
}
