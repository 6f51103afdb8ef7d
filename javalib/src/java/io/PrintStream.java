package java.io;

/** Text output over a byte stream; characters are cut to 8 bits, each text written at once. */
public class PrintStream extends OutputStream {
    private OutputStream out;

    public PrintStream(OutputStream out) { this.out = out; }
    public void write(int b) {
        try {
            out.write(b);
        } catch (IOException e) {
            // a console has nowhere to report its own failure
        }
    }
    public void write(byte[] data, int offset, int length) {
        try {
            out.write(data, offset, length);
        } catch (IOException e) {
            // as above
        }
    }
    private void text(String s, boolean newline) {
        if (s == null) s = "null";
        int n = s.length();
        byte[] bytes = new byte[newline ? n + 1 : n];
        for (int i = 0; i < n; i++) bytes[i] = (byte) s.charAt(i);
        if (newline) bytes[n] = '\n';
        write(bytes, 0, bytes.length);
    }
    public void print(String s) { text(s, false); }
    public void print(Object o) { text(String.valueOf(o), false); }
    public void print(int i) { text(Integer.toString(i), false); }
    public void print(long l) { text(Long.toString(l), false); }
    public void print(char c) { write(c); }
    public void print(boolean b) { text(b ? "true" : "false", false); }
    public void print(char[] chars) { text(new String(chars), false); }
    public void println(String s) { text(s, true); }
    public void println(Object o) { text(String.valueOf(o), true); }
    public void println(int i) { text(Integer.toString(i), true); }
    public void println(long l) { text(Long.toString(l), true); }
    public void println(char c) { text(String.valueOf(c), true); }
    public void println(boolean b) { text(b ? "true" : "false", true); }
    public void println(char[] chars) { text(new String(chars), true); }
    public void println() { write('\n'); }
}
