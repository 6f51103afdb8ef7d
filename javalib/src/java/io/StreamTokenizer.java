package java.io;

/**
 * Splits a character stream into words, numbers, quoted strings and single characters, after a
 * table that gives each character below 256 its kinds (characters above are word characters).
 */
public class StreamTokenizer {
    public static final int TT_EOF = -1;
    public static final int TT_EOL = '\n';
    public static final int TT_NUMBER = -2;
    public static final int TT_WORD = -3;
    private static final int TT_NOTHING = -4;

    private static final byte WHITE = 1, DIGIT = 2, ALPHA = 4, QUOTE = 8, COMMENT = 16;
    private static final int NEED_CHAR = Integer.MAX_VALUE, SKIP_LF = Integer.MAX_VALUE - 1;

    public int ttype = TT_NOTHING;
    public String sval;
    public double nval;

    private Reader reader;
    private InputStream input;
    private final byte[] kind = new byte[256];
    private int peekc = NEED_CHAR;
    private boolean pushedBack, eolSignificant, lowerCase, slashSlash, slashStar;
    private int line = 1;
    private char[] buf = new char[20];

    private StreamTokenizer() {
        wordChars('a', 'z');
        wordChars('A', 'Z');
        wordChars(128 + 32, 255);
        whitespaceChars(0, ' ');
        commentChar('/');
        quoteChar('"');
        quoteChar('\'');
        parseNumbers();
    }

    /** @deprecated reads bytes as ISO-8859-1 characters; use a Reader. */
    public StreamTokenizer(InputStream is) {
        this();
        if (is == null) throw new NullPointerException();
        input = is;
    }

    public StreamTokenizer(Reader r) {
        this();
        if (r == null) throw new NullPointerException();
        reader = r;
    }

    public void resetSyntax() {
        for (int i = 0; i < kind.length; i++) kind[i] = 0;
    }

    private static int low(int c) { return c < 0 ? 0 : c; }
    private int high(int c) { return c >= kind.length ? kind.length - 1 : c; }

    public void wordChars(int low, int hi) {
        for (int c = low(low); c <= high(hi); c++) kind[c] |= ALPHA;
    }
    public void whitespaceChars(int low, int hi) {
        for (int c = low(low); c <= high(hi); c++) kind[c] = WHITE;
    }
    public void ordinaryChars(int low, int hi) {
        for (int c = low(low); c <= high(hi); c++) kind[c] = 0;
    }
    public void ordinaryChar(int ch) {
        if (ch >= 0 && ch < kind.length) kind[ch] = 0;
    }
    public void commentChar(int ch) {
        if (ch >= 0 && ch < kind.length) kind[ch] = COMMENT;
    }
    public void quoteChar(int ch) {
        if (ch >= 0 && ch < kind.length) kind[ch] = QUOTE;
    }
    public void parseNumbers() {
        for (int c = '0'; c <= '9'; c++) kind[c] |= DIGIT;
        kind['.'] |= DIGIT;
        kind['-'] |= DIGIT;
    }
    public void eolIsSignificant(boolean flag) { eolSignificant = flag; }
    public void slashStarComments(boolean flag) { slashStar = flag; }
    public void slashSlashComments(boolean flag) { slashSlash = flag; }
    public void lowerCaseMode(boolean fl) { lowerCase = fl; }

    private int read() throws IOException { return reader != null ? reader.read() : input.read(); }

    private int kindOf(int c) { return c < 256 ? kind[c] : ALPHA; }

    public int nextToken() throws IOException {
        if (pushedBack) {
            pushedBack = false;
            return ttype;
        }
        sval = null;
        int c = peekc;
        if (c < 0) c = NEED_CHAR;
        if (c == SKIP_LF) {
            c = read();
            if (c < 0) return ttype = TT_EOF;
            if (c == '\n') c = NEED_CHAR;
        }
        if (c == NEED_CHAR) {
            c = read();
            if (c < 0) return ttype = TT_EOF;
        }
        ttype = c;
        peekc = NEED_CHAR;

        int k = kindOf(c);
        while ((k & WHITE) != 0) {
            if (c == '\r') {
                line++;
                if (eolSignificant) {
                    peekc = SKIP_LF;
                    return ttype = TT_EOL;
                }
                c = read();
                if (c == '\n') c = read();
            } else {
                if (c == '\n') {
                    line++;
                    if (eolSignificant) return ttype = TT_EOL;
                }
                c = read();
            }
            if (c < 0) return ttype = TT_EOF;
            k = kindOf(c);
        }

        if ((k & DIGIT) != 0) {
            boolean negative = false;
            if (c == '-') {
                c = read();
                if (c != '.' && (c < '0' || c > '9')) {
                    peekc = c;
                    return ttype = '-';
                }
                negative = true;
            }
            double v = 0;
            int decimals = 0;
            boolean dot = false;
            for (;; c = read()) {
                if (c == '.' && !dot) {
                    dot = true;
                } else if (c >= '0' && c <= '9') {
                    v = v * 10 + (c - '0');
                    if (dot) decimals++;
                } else {
                    break;
                }
            }
            peekc = c;
            if (decimals != 0) {
                double scale = 10;
                for (int i = 1; i < decimals; i++) scale *= 10;
                v = v / scale;
            }
            nval = negative ? -v : v;
            return ttype = TT_NUMBER;
        }

        if ((k & ALPHA) != 0) {
            int n = 0;
            do {
                append(n++, c);
                c = read();
                k = c < 0 ? WHITE : kindOf(c);
            } while ((k & (ALPHA | DIGIT)) != 0);
            peekc = c;
            sval = String.valueOf(buf, 0, n);
            if (lowerCase) sval = sval.toLowerCase();
            return ttype = TT_WORD;
        }

        if ((k & QUOTE) != 0) {
            ttype = c;
            int n = 0;
            int d = read();
            while (d >= 0 && d != ttype && d != '\n' && d != '\r') {
                if (d == '\\') {
                    c = read();
                    int first = c;
                    if (c >= '0' && c <= '7') {
                        c = c - '0';
                        int c2 = read();
                        if ('0' <= c2 && c2 <= '7') {
                            c = (c << 3) + (c2 - '0');
                            c2 = read();
                            if ('0' <= c2 && c2 <= '7' && first <= '3') {
                                c = (c << 3) + (c2 - '0');
                                d = read();
                            } else {
                                d = c2;
                            }
                        } else {
                            d = c2;
                        }
                    } else {
                        switch (c) {
                        case 'a': c = 0x7; break;
                        case 'b': c = '\b'; break;
                        case 'f': c = 0xC; break;
                        case 'n': c = '\n'; break;
                        case 'r': c = '\r'; break;
                        case 't': c = '\t'; break;
                        case 'v': c = 0xB; break;
                        default: break;
                        }
                        d = read();
                    }
                } else {
                    c = d;
                    d = read();
                }
                append(n++, c);
            }
            // the closing quote is dropped; a line end or the end stays for the next token
            peekc = d == ttype ? NEED_CHAR : d;
            sval = String.valueOf(buf, 0, n);
            return ttype;
        }

        if (c == '/' && (slashSlash || slashStar)) {
            c = read();
            if (c == '*' && slashStar) {
                int prev = 0, d = read();
                for (;;) {
                    if (d < 0) return ttype = TT_EOF;
                    if (d == '/' && prev == '*') return nextToken();
                    if (d == '\r') {
                        line++;
                        prev = 0;
                        d = read();
                        if (d == '\n') d = read();
                        continue;
                    }
                    if (d == '\n') line++;
                    prev = d;
                    d = read();
                }
            } else if (c == '/' && slashSlash) {
                while ((c = read()) != '\n' && c != '\r' && c >= 0) {}
                peekc = c;
                return nextToken();
            } else {
                if ((kind['/'] & COMMENT) != 0) {
                    while ((c = read()) != '\n' && c != '\r' && c >= 0) {}
                    peekc = c;
                    return nextToken();
                }
                peekc = c;
                return ttype = '/';
            }
        }

        if ((k & COMMENT) != 0) {
            while ((c = read()) != '\n' && c != '\r' && c >= 0) {}
            peekc = c;
            return nextToken();
        }

        return ttype = c;
    }

    private void append(int n, int c) {
        if (n >= buf.length) {
            char[] b = new char[buf.length * 2];
            System.arraycopy(buf, 0, b, 0, buf.length);
            buf = b;
        }
        buf[n] = (char) c;
    }

    public void pushBack() {
        if (ttype != TT_NOTHING) pushedBack = true;
    }

    public int lineno() { return line; }

    public String toString() {
        String what;
        switch (ttype) {
        case TT_EOF: what = "EOF"; break;
        case TT_EOL: what = "EOL"; break;
        case TT_WORD: what = sval; break;
        case TT_NUMBER: what = "n=" + nval; break;
        case TT_NOTHING: what = "NOTHING"; break;
        default:
            if (ttype < 256 && (kind[ttype] & QUOTE) != 0) {
                what = sval;
                break;
            }
            what = "'" + (char) ttype + "'";
        }
        return "Token[" + what + "], line " + line;
    }
}
