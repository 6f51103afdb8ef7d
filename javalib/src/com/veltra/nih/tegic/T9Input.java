package com.veltra.nih.tegic;

/**
 * Predictive text input on the keypad: the natives drive the system's T9 layer on the record
 * this object holds. Key symbols: 1 to 9 the digit keys, 10 the key "0", 11 "*", 12 "#",
 * 20 clear, 127 end the word. Every operation answers the layer's status (STATUS_*).
 */
public class T9Input {
    // The natives read the first words of this object by position.
    private char[] text;          // 0: the text the layer edits
    private byte[] aux;           // 1: the layer's working buffer
    private byte[] record;        // 2: the layer's record
    private int reserved;         // 3
    private int bufferSize;       // 4: text size given to the Chinese initialisation
    private int saveEpoch;        // 5: a selection saves the databases when 5 and 7 are equal
    private int reserved2;        // 6
    private int editEpoch;        // 7

    public static final int RECORD_SIZE = 1024;
    public static final int TEXT_SIZE = 4096;
    public static final int LANGUAGE_ENGLISH = 9;

    public static final int STATUS_NONE = 0;
    public static final int STATUS_ERROR = 1;
    public static final int STATUS_FULL = 2;
    public static final int STATUS_NO_INIT = 3;
    public static final int STATUS_BEGIN_BUFFER = 4;
    public static final int STATUS_END_BUFFER = 5;
    public static final int STATUS_NO_LDB = 6;
    public static final int STATUS_BAD_LDB = 7;
    public static final int STATUS_EMPTY = 8;
    public static final int STATUS_NO_WORD = 9;
    public static final int STATUS_MAX_WORD = 10;
    public static final int STATUS_NO_UDB = 11;
    public static final int STATUS_BAD_WORD = 12;

    public static final int KEY_ZERO = 10;
    public static final int KEY_STAR = 11;
    public static final int KEY_HASH = 12;
    public static final int KEY_CLEAR = 20;
    public static final int KEY_FLUSH = 127;

    public static final int CURSOR_LEFT = 0;
    public static final int CURSOR_RIGHT = 1;
    public static final int CURSOR_TO = 2;
    public static final int CURSOR_FROM_END = 3;

    /** The default databases: the language database under /jre of the system volume, the user
     * and context databases on the user-data volume. */
    public static final String ENGLISH_LDB = "/jre/lib/t9/english.ldb";
    public static final String USER_DB = "/t9user.udb";
    public static final String CONTEXT_DB = "/t9context.cdb";

    public T9Input() {
        this(TEXT_SIZE);
    }

    public T9Input(int size) {
        text = new char[size];
        aux = new byte[1024];
        record = new byte[RECORD_SIZE];
        bufferSize = size;
    }

    /** Initialises the layer for a language and its databases; T9Exception when it fails. */
    public void open(int language, String ldb, String udb, String cdb) {
        initialize(language, ldb, 0, null, udb, cdb);
    }

    /** Whether selections save the databases. */
    public void setSaving(boolean on) {
        editEpoch = on ? saveEpoch : saveEpoch + 1;
    }

    /** The whole text. */
    public String text() {
        int n = textLength();
        if (n < 0) n = 0;
        if (n > text.length) n = text.length;
        return new String(text, 0, n);
    }

    /** The current word (the candidate shown), empty when none. */
    public String word() {
        int start = wordStart(), n = wordLength();
        if (n <= 0 || start < 0 || start + n > text.length) return "";
        return new String(text, start, n);
    }

    /** The current word as the record keeps it in 8 bits. */
    public String word8() {
        short[] offset = new short[1], length = new short[1];
        word8(offset, length);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < length[0]; i++) b.append((char) (record[offset[0] + i] & 0xff));
        return b.toString();
    }

    /** The characters of the last key pressed. */
    public String keyText() {
        char[] out = new char[16];
        int n = keyTextCount();
        copyKeyText(n, out);
        return new String(out, 0, Math.min(n, out.length));
    }

    /** Every candidate of the current key sequence in order; the first one shown at the end. */
    public String[] candidates() {
        int n = candidateCount();
        String[] all = new String[n < 0 ? 0 : n];
        for (int i = 0; i < all.length; i++) {
            setCandidate(i);
            all[i] = word();
        }
        if (all.length > 0) setCandidate(0);
        return all;
    }

    /** Types a string of key digits ('0' is key 10, '*' 11, '#' 12); the last status. */
    public int keys(String digits) {
        int status = STATUS_NONE;
        for (int i = 0; i < digits.length(); i++) {
            char c = digits.charAt(i);
            int k = c == '0' ? KEY_ZERO : c == '*' ? KEY_STAR : c == '#' ? KEY_HASH : c - '0';
            status = key(k);
            if (status != STATUS_NONE) return status;
        }
        return status;
    }

    // Initialisation.
    public native void initialize(int language, String ldb, int unused, String unused2,
                                  String udb, String cdb);
    public native int initializeChinese(int language, String path);

    // The record's fields.
    public native int textLength();
    public native int cursor();
    public native int wordStart();
    public native int wordLength();
    public native int candidateIndex();
    public native int mode();
    public native int requestValue();
    public native int candidateCount();
    public native int keyTextCount();
    public native int databaseWords();
    public native int isUserWord();

    // Operations.
    public native int key(int key);
    public native int setCandidate(int index);
    public native int shiftOn();
    public native int shiftOff();
    public native int capsOn();
    public native int capsOff();
    public native int multiTapOn();
    public native int multiTapOff();
    public native int completionOn();
    public native int completionOff();
    public native int classifierOn();
    public native int classifierOff();
    public native int tapTimeout();
    public native int flush();
    public native int nextCandidate();
    public native int previousCandidate();
    public native int backspace();
    public native int deleteAll();
    public native int clear(int count);
    public native int moveCursor(int type, int count);
    public native int insert(String text);
    public native int addWord(String word);
    public native int keyChars(int key, int kind, char[] out, short[] count);
    public native int chineseNext();
    public native int chinesePrevious();
    public native int chineseSelect(int index);
    public native int select();

    // Copies out of the record.
    public native void copyKeyText(int count, char[] out);
    public native void word8(short[] offset, short[] length);
}
