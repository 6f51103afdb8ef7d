import com.veltra.nih.tegic.T9Input;

/** The candidates of every key sequence given, each typed and listed; prints their number. */
public class Lookup {
    public static void main(String[] args) {
        T9Input t9 = new T9Input();
        t9.open(T9Input.LANGUAGE_ENGLISH, T9Input.ENGLISH_LDB, "/t9bench.udb", "/t9bench.cdb");
        int total = 0;
        for (int i = 0; i < args.length; i++) {
            t9.deleteAll();
            if (t9.keys(args[i]) == 0) total += t9.candidates().length;
        }
        System.out.println("candidates " + total);
    }
}
