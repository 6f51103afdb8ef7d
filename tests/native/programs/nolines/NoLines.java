/** Compiled without line, source or variable tables. */
public class NoLines {
    static Throwable make() {
        return new Throwable("no lines");
    }

    /** Its call of make is its first instruction. */
    static Throwable outer() {
        return make();
    }
}
