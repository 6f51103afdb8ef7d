// Fills the heap with 4 KB arrays until OutOfMemoryError, drops them, then asks six times for
// half as many again: every round must get them all, since the collection frees what was
// dropped for requests of every size. Prints each round; exits 1 when one fell short.
import java.util.Vector;

public class ReuseAfterOom {
    static int fill(Vector into, int limit, int length) {
        int got = 0;
        try {
            while (got < limit) {
                into.addElement(new int[length]);
                got++;
            }
        } catch (OutOfMemoryError e) {
        }
        return got;
    }

    public static void main(String[] args) {
        Vector all = new Vector();
        int n = fill(all, Integer.MAX_VALUE, 1000);
        all = null;
        boolean short_ = n < 100;
        System.out.println("filled " + n);
        for (int round = 0; round < 6; round++) {
            // A round of large arrays after one of small ones, then of 4 KB ones again.
            int length = round == 3 ? 4000 : 1000, want = length == 1000 ? n / 2 : n / 8;
            int got = fill(new Vector(), want, length);
            System.out.println("round " + round + " int[" + length + "]: " + got + " of " + want);
            if (got != want) short_ = true;
        }
        System.exit(short_ ? 1 : 0);
    }
}
