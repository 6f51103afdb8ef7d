package com.veltra.nih.tegic;

/**
 * Text entry with T9 from the command line: each argument is a key sequence typed as one word
 * ("4663"), whose candidates are printed in order before the first is selected; "0" types a
 * space. --add WORD adds WORD to the user database, which later runs offer.
 */
public class T9Demo {
    private static final String USAGE =
        "usage: T9Demo [--ldb PATH] [--udb PATH] [--cdb PATH] [--add WORD]... [KEYS]...\n"
        + "Types each KEYS argument (digits 2-9 of the keypad, e.g. 4663) as one word and prints\n"
        + "its candidates, most likely first, then selects the first; 0 types a space.\n"
        + "  --add WORD   adds WORD to the user database (saved on the user-data volume)\n"
        + "  --ldb PATH   language database on the system volume (" + T9Input.ENGLISH_LDB + ")\n"
        + "  --udb PATH   user database on the user-data volume (" + T9Input.USER_DB + ")\n"
        + "  --cdb PATH   context database on the user-data volume (" + T9Input.CONTEXT_DB + ")\n";

    public static void main(String[] args) {
        String ldb = T9Input.ENGLISH_LDB, udb = T9Input.USER_DB, cdb = T9Input.CONTEXT_DB;
        int first = 0;
        for (; first < args.length; first++) {
            String a = args[first];
            if (a.equals("--help")) {
                System.out.print(USAGE);
                return;
            }
            if (a.equals("--ldb") && first + 1 < args.length) ldb = args[++first];
            else if (a.equals("--udb") && first + 1 < args.length) udb = args[++first];
            else if (a.equals("--cdb") && first + 1 < args.length) cdb = args[++first];
            else if (a.equals("--add")) first++;
            else break;
        }
        T9Input t9 = new T9Input();
        t9.open(T9Input.LANGUAGE_ENGLISH, ldb, udb, cdb);
        System.out.println("t9: " + t9.databaseWords() + " words");
        for (int i = 0; i < first; i++) {
            if (!args[i].equals("--add")) {
                if (!args[i].equals("--help")) i++;
                continue;
            }
            String word = args[++i];
            int status = t9.addWord(word);
            t9.select(); // saves the user database when it changed
            System.out.println("added " + word + " status " + status);
        }
        for (int i = first; i < args.length; i++) {
            String keys = args[i];
            if (keys.equals("0")) {
                t9.key(T9Input.KEY_ZERO);
                continue;
            }
            int status = t9.keys(keys);
            if (status != T9Input.STATUS_NONE) {
                System.out.println(keys + ": status " + status);
                t9.flush();
                continue;
            }
            String[] words = t9.candidates();
            StringBuffer line = new StringBuffer(keys).append(":");
            for (int w = 0; w < words.length; w++) line.append(' ').append(words[w]);
            System.out.println(line.toString());
            t9.select();
        }
        System.out.println("text: " + t9.text());
    }
}
