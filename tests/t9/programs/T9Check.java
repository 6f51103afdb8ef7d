import com.veltra.nih.tegic.T9Exception;
import com.veltra.nih.tegic.T9Input;
import java.io.File;
import java.io.FileInputStream;

/**
 * The T9 natives under jrun (with a flash image: /ffs0 the system volume, /ffs1 the user-data
 * volume). Modes:
 *   candidates KEYS...   prints "KEYS: w1 w2 ..." for each key sequence (or "KEYS: status N")
 *   checks UDB           the natives' checks, ending with "N checks passed, 0 failed"
 *   chinese PATH PATH    the status of two Chinese initialisations, one a line
 *   database UDB WORD    adds WORD, selects, prints the user database file's length and counter
 *   messages             the failing initialisations (their messages go to the kernel's log)
 */
public class T9Check {
    static int passed, failed;

    static void check(String what, boolean ok) {
        if (ok) {
            passed++;
        } else {
            failed++;
            System.out.println("FAIL " + what);
        }
    }

    static void equal(String what, Object got, Object want) {
        check(what + ": got " + got + ", want " + want, got == null ? want == null : got.equals(want));
    }

    static void equal(String what, int got, int want) {
        equal(what, new Integer(got), new Integer(want));
    }

    static T9Input open(String udb) {
        T9Input t9 = new T9Input();
        t9.open(T9Input.LANGUAGE_ENGLISH, T9Input.ENGLISH_LDB, udb, "/t9check.cdb");
        return t9;
    }

    static int[] fileCounter(String path) throws Exception {
        File f = new File(path);
        byte[] b = new byte[6];
        FileInputStream in = new FileInputStream(f);
        int n = in.read(b);
        in.close();
        return new int[] {(int) f.length(), n == 6 ? (b[4] & 0xff) | (b[5] & 0xff) << 8 : -1};
    }

    public static void main(String[] args) throws Exception {
        String mode = args[0];
        if (mode.equals("candidates")) {
            T9Input t9 = open("/t9check.udb");
            for (int i = 1; i < args.length; i++) {
                t9.deleteAll();
                int status = t9.keys(args[i]);
                if (status != 0) {
                    System.out.println(args[i] + ": status " + status);
                    continue;
                }
                String[] words = t9.candidates();
                StringBuffer b = new StringBuffer(args[i]).append(":");
                for (int w = 0; w < words.length; w++) b.append(' ').append(words[w]);
                System.out.println(b.toString());
            }
            return;
        }
        if (mode.equals("chinese")) {
            T9Input t9 = new T9Input();
            System.out.println(t9.initializeChinese(4, args[1]));
            System.out.println(t9.initializeChinese(4, args[2]));
            return;
        }
        if (mode.equals("database")) {
            T9Input t9 = open(args[1]);
            equal("add", t9.addWord(args[2]), 0);
            t9.select();
            int[] lc = fileCounter("/ffs1" + args[1]);
            System.out.println("database " + lc[0] + " " + lc[1]);
            return;
        }
        if (mode.equals("messages")) {
            try {
                new T9Input().open(T9Input.LANGUAGE_ENGLISH, "", "/t9m.udb", "/t9m.cdb");
            } catch (OutOfMemoryError e) {
                System.out.println("raised OutOfMemoryError");
            }
            try {
                new T9Input().open(T9Input.LANGUAGE_ENGLISH, "/jre/lib/t9/none.ldb", "/t9m.udb", "/t9m.cdb");
            } catch (T9Exception e) {
                System.out.println("raised T9Exception " + e.getMessage());
            }
            open("/t9short.udb");
            System.out.println("messages done");
            return;
        }
        checks(args[1]);
        System.out.println(passed + " checks passed, " + failed + " failed");
        if (failed != 0) throw new Error(failed + " failed");
    }

    static void checks(String udb) throws Exception {
        // An empty language database path: OutOfMemoryError, not the T9Exception.
        String raised = "none";
        try {
            new T9Input().open(T9Input.LANGUAGE_ENGLISH, "", udb, "/t9check.cdb");
        } catch (OutOfMemoryError e) {
            raised = "OutOfMemoryError";
        } catch (T9Exception e) {
            raised = "T9Exception";
        }
        equal("empty language database path", raised, "OutOfMemoryError");
        // No database for the language.
        raised = "none";
        try {
            new T9Input().open(T9Input.LANGUAGE_ENGLISH, "/jre/lib/t9/none.ldb", udb, "/t9check.cdb");
        } catch (T9Exception e) {
            raised = e.getMessage();
        }
        equal("missing language database", raised, "Initialization failed");

        // The user database file does not exist yet: an empty one, and success.
        T9Input t9 = open(udb);
        equal("database words", t9.databaseWords(), 20008);
        equal("4663", t9.keys("4663"), 0);
        equal("4663 first", t9.word(), "good");
        equal("4663 count", t9.candidateCount(), 6);
        t9.deleteAll();
        equal("43556", t9.keys("43556"), 0);
        equal("word8", t9.word8(), "hello");
        equal("text length", t9.textLength(), 5);
        equal("cursor", t9.cursor(), 5);
        t9.deleteAll();

        // Added, selected, saved; selected again without a change: nothing written.
        equal("add veltra", t9.addWord("veltra"), 0);
        equal("select without a word", t9.select(), T9Input.STATUS_EMPTY);
        int[] lc = fileCounter("/ffs1" + udb);
        equal("saved length", lc[0], 20480);
        equal("saved counter", lc[1], 1);
        long time = new File("/ffs1" + udb).lastModified();
        Thread.sleep(2100);
        t9.select();
        t9.select();
        equal("file time after selections without change", new Long(new File("/ffs1" + udb).lastModified()), new Long(time));
        equal("835872", t9.keys("835872"), 0);
        equal("user word", t9.word(), "veltra");
        equal("user word flag", t9.isUserWord(), 1);
        t9.select();
        equal("add short", t9.addWord("a"), T9Input.STATUS_BAD_WORD);
        equal("add hoopla", t9.addWord("hoopla"), 0);
        t9.setSaving(false);
        t9.select();
        equal("not saved while saving is off", fileCounter("/ffs1" + udb)[1], 1);
        t9.setSaving(true);
        t9.select();
        equal("saved again", fileCounter("/ffs1" + udb)[1], 2);
        check("file time after a change", new File("/ffs1" + udb).lastModified() > time);
        t9.deleteAll();

        // Multi-tap through the natives' request handler: key 10 cycles space, "0", space.
        t9.multiTapOn();
        t9.key(T9Input.KEY_ZERO);
        equal("key 10 first", t9.text(), " ");
        t9.key(T9Input.KEY_ZERO);
        equal("key 10 second", t9.text(), "0");
        t9.key(T9Input.KEY_ZERO);
        equal("key 10 third", t9.text(), " ");
        t9.key(T9Input.KEY_STAR);
        t9.key(T9Input.KEY_HASH);
        equal("keys 11 and 12", t9.text(), " ");
        t9.key(4);
        t9.key(4);
        equal("key 4 twice", t9.text(), " h");
        t9.key(5);
        equal("request value of the taken character", t9.requestValue(), 'h');
        t9.tapTimeout();
        equal("request value after the time-out", t9.requestValue(), 0);
        equal("multi-tap text", t9.text(), " hj");
        t9.multiTapOff();
        t9.deleteAll();

        // Modes: a capital for the next word, capitals throughout, the classifier switched.
        equal("shift on", t9.shiftOn(), 0);
        equal("mode with shift", t9.mode(), 1);
        t9.keys("4663");
        equal("shifted word", t9.word(), "Good");
        t9.key(T9Input.KEY_ZERO);
        equal("shift ends with the word", t9.mode(), 0);
        t9.capsOn();
        t9.keys("43556");
        equal("capitals", t9.word(), "HELLO");
        equal("capitals in 8 bits", t9.word8(), "HELLO");
        t9.capsOff();
        t9.flush();
        equal("classifier on", t9.classifierOn(), 0);
        equal("mode with the classifier", t9.mode(), 16);
        equal("classifier off", t9.classifierOff(), 0);
        equal("mode without it", t9.mode(), 0);
        t9.deleteAll();

        // The cursor's status numbers (text "hello").
        t9.insert("hello");
        int[][] moves = {
            {3, 0, 2, 0, 1}, {3, 0, 4, 4, 0}, {3, 1, 2, 0, 5}, {3, 1, 3, 5, 5}, {3, 2, 4, 0, 4},
            {3, 2, 6, 5, 5}, {0, 2, 0, 4, 0}, {3, 3, 1, 0, 4}, {3, 3, 6, 4, 0}, {5, 3, 0, 5, 5},
            {3, 7, 1, 1, 3},
        };
        for (int i = 0; i < moves.length; i++) {
            int[] m = moves[i];
            t9.moveCursor(T9Input.CURSOR_TO, m[0]);
            String what = "move " + m[1] + " by " + m[2] + " from " + m[0];
            equal(what + " status", t9.moveCursor(m[1], m[2]), m[3]);
            equal(what + " cursor", t9.cursor(), m[4]);
        }

        // The copies out of the record clip to the array and to the record's text.
        t9.deleteAll();
        t9.key(4);
        equal("key text count", t9.keyTextCount(), 4);
        char[] two = {'x', 'x'};
        t9.copyKeyText(-1, two);
        t9.copyKeyText(0, two);
        equal("negative and zero counts", new String(two), "xx");
        t9.copyKeyText(100, two);
        equal("count beyond the array", new String(two), "gh");
        char[] many = new char[40];
        t9.copyKeyText(40, many);
        equal("count beyond the record's text", new String(many, 0, 11), "ghi4\0\0\0\0\0\0\0");
        short[] count = new short[1];
        equal("key chars", t9.keyChars(7, 1, two, count), 0);
        equal("key chars clipped", count[0], 2);
        char[] sixteen = new char[16];
        t9.keyChars(7, 1, sixteen, count);
        equal("key chars", new String(sixteen, 0, count[0]), "pqrs7");
        equal("key chars without arrays", t9.keyChars(7, 0, null, null), 0);

        // Inserting beyond the buffer.
        T9Input small = new T9Input(8);
        small.open(T9Input.LANGUAGE_ENGLISH, T9Input.ENGLISH_LDB, udb, "/t9check.cdb");
        equal("insert that fits", small.insert("abcdefgh"), 0);
        equal("insert beyond the buffer", small.insert("i"), T9Input.STATUS_FULL);
        equal("text kept", small.text(), "abcdefgh");
        equal("clear", small.clear(-5), 0);
        equal("cleared length", small.textLength(), 0);
    }
}
