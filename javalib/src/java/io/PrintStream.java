package java.io;

/** Text output over a byte stream; characters are cut to 8 bits. */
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
    public void print(String s) {
        if (s == null) s = "null";
        for (int i = 0; i < s.length(); i++) write(s.charAt(i));
    }
    public void println(String s) { print(s); write('\n'); }
    public void println(Object o) { println(String.valueOf(o)); }
    public void println(int i) { println(Integer.toString(i)); }
    public void println(long l) { println(Long.toString(l)); }
    public void println(char c) { write(c); write('\n'); }
    public void println(boolean b) { println(b ? "true" : "false"); }
    public void println() { write('\n'); }
    public void print(int i) { print(Integer.toString(i)); }
    public void print(char c) { write(c); }
}
