import java.io.*;
import java.util.*;

/**
 * The remaining readers and streams: StreamTokenizer over a table of syntax settings, line
 * counting, pushback, char arrays, sequences, filters and pipes between threads, and NUL
 * characters on standard output.
 */
public class IoOps {
    public static void main(String[] args) throws Exception {
        tokenizer();
        lineNumbers();
        pushback();
        charArrays();
        sequence();
        filters();
        pipes();
        deprecatedStreams();
        randomTokens();
        nulBytes();
        unshared();
        validations();
        checked();
    }

    static class Node implements Serializable {
        String name;
        Node next;
        int[] data = { 1, 2 };
        Node(String name) { this.name = name; }
    }

    /** Objects written unshared are new each time; references to ones read unshared are refused. */
    static void unshared() throws Exception {
        Node a = new Node("a");
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ObjectOutputStream out = new ObjectOutputStream(bytes);
        out.writeObject(a);
        out.writeUnshared(a);
        out.writeObject(a);
        out.writeUnshared(null);
        out.writeUnshared("text");
        out.writeObject("text");
        out.close();
        byte[] b = bytes.toByteArray();
        System.out.println("unshared stream " + b.length + " " + hex(b));
        ObjectInputStream in = new ObjectInputStream(new ByteArrayInputStream(b));
        Object x = in.readObject(), y = in.readObject(), z = in.readObject();
        System.out.println("read " + (x == y) + " " + (x == z) + " " + ((Node) y).name + " " + in.readObject() + " " + in.readObject() + " " + in.readObject());

        in = new ObjectInputStream(new ByteArrayInputStream(b));
        Object u = in.readUnshared();
        System.out.println("unshared read " + ((Node) u).name + " " + (in.readObject() != u));
        try {
            in.readObject();
            System.out.println("back reference to an unshared object read");
        } catch (InvalidObjectException e) {
            System.out.println("refused: " + e.getMessage());
        }
        in = new ObjectInputStream(new ByteArrayInputStream(b));
        in.readObject();
        try {
            in.readUnshared();
            in.readUnshared();
        } catch (InvalidObjectException e) {
            System.out.println("refused: " + e.getMessage());
        }
        ObjectStreamClass desc = ObjectStreamClass.lookup(Node.class);
        ObjectStreamField[] fields = desc.getFields();
        StringBuffer f = new StringBuffer("fields");
        for (int i = 0; i < fields.length; i++) f.append(' ').append(fields[i].getName()).append('@').append(fields[i].getOffset()).append(fields[i].isUnshared());
        ObjectStreamField mine = new ObjectStreamField("n", String.class, true);
        System.out.println(f + " " + mine.isUnshared() + " " + mine.getTypeString());
    }

    static String hex(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) s.append(Integer.toHexString((b[i] & 0xff) | 0x100).substring(1));
        return s.toString();
    }

    static StringBuffer calls = new StringBuffer();

    static class Checked implements Serializable, ObjectInputValidation {
        String name;
        Checked inner;
        transient int priority;
        Checked(String name, Checked inner) { this.name = name; this.inner = inner; }
        private void readObject(ObjectInputStream in) throws IOException, ClassNotFoundException {
            in.defaultReadObject();
            calls.append(" read " + name);
            in.registerValidation(this, name.length());
            if (name.equals("bad")) in.registerValidation(new ObjectInputValidation() {
                public void validateObject() throws InvalidObjectException { throw new InvalidObjectException("bad graph"); }
            }, 0);
        }
        public void validateObject() { calls.append(" validate " + name); }
    }

    /** Validation callbacks run once the whole graph is read, higher priorities first. */
    static void validations() throws Exception {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ObjectOutputStream out = new ObjectOutputStream(bytes);
        out.writeObject(new Checked("x", new Checked("yyy", new Checked("zz", null))));
        out.writeObject(new Checked("bad", null));
        out.close();
        ObjectInputStream in = new ObjectInputStream(new ByteArrayInputStream(bytes.toByteArray()));
        in.readObject();
        System.out.println("callbacks" + calls);
        try {
            in.readObject();
        } catch (InvalidObjectException e) {
            System.out.println("validation failed: " + e.getMessage());
        }
        try {
            in.registerValidation(new Checked("c", null), 1);
        } catch (NotActiveException e) {
            System.out.println("outside a read: " + e.getMessage());
        }
    }

    /** Checksums of what passes through, skipped bytes included. */
    static void checked() throws Exception {
        byte[] data = new byte[3000];
        for (int i = 0; i < data.length; i++) data[i] = (byte) (i * 7 + i / 13);
        java.util.zip.CheckedOutputStream co = new java.util.zip.CheckedOutputStream(new ByteArrayOutputStream(), new java.util.zip.CRC32());
        co.write(data, 0, 1000);
        co.write(data[1000]);
        co.write(data, 1001, 1999);
        java.util.zip.CheckedInputStream ci = new java.util.zip.CheckedInputStream(new ByteArrayInputStream(data), new java.util.zip.Adler32());
        int first = ci.read();
        byte[] buf = new byte[100];
        int n = ci.read(buf, 0, 100);
        long skipped = ci.skip(2500);
        long rest = ci.skip(1000);
        System.out.println("checked crc " + co.getChecksum().getValue() + " adler " + ci.getChecksum().getValue() + " " + first + " " + n + " " + skipped + " " + rest + " " + ci.read());
    }

    /** Standard output takes NUL characters like any other, in a line and as whole lines. */
    static void nulBytes() {
        System.out.println("nul a" + new String(new char[3]) + "b");
        System.out.println(new String(new char[2]));
        byte[] bytes = { 'c', 0, 'd', 0, '\n' };
        System.out.write(bytes, 0, bytes.length);
        System.out.println("nul end");
    }

    /** Seeded texts of the characters that matter to the tokenizer, in both syntax modes. */
    static void randomTokens() throws IOException {
        Random r = new Random(8);
        String alphabet = "aZ9.-'\"\\/*#\n\r \t_e7\u00e9\u4e2d";
        for (int i = 0; i < 300; i++) {
            StringBuffer b = new StringBuffer();
            int n = r.nextInt(50);
            for (int k = 0; k < n; k++) b.append(alphabet.charAt(r.nextInt(alphabet.length())));
            StreamTokenizer t = new StreamTokenizer(new StringReader(b.toString()));
            if (i % 2 == 1) {
                t.eolIsSignificant(true);
                t.slashSlashComments(true);
                t.slashStarComments(true);
                t.commentChar('#');
            }
            StringBuffer out = new StringBuffer();
            for (int k = 0; k < 100 && t.nextToken() != StreamTokenizer.TT_EOF; k++) out.append(t.ttype).append(t.sval).append(t.nval).append(t.lineno()).append(';');
            System.out.println("tokens " + i + " " + out.toString().hashCode() + " " + t.lineno());
        }
    }

    static void deprecatedStreams() throws IOException {
        LineNumberInputStream in = new LineNumberInputStream(new ByteArrayInputStream("a\r\nb\rc\n\nd".getBytes()));
        StringBuffer b = new StringBuffer();
        for (int c; (c = in.read()) >= 0;) b.append(c == '\n' ? "|" : String.valueOf((char) c)).append(in.getLineNumber());
        System.out.println("line bytes " + b);
        StringBufferInputStream s = new StringBufferInputStream("ab\u0141c");
        byte[] buf = new byte[8];
        int n = s.read(buf, 0, 8);
        System.out.println("string bytes " + n + " " + (buf[2] & 0xff) + " " + s.read() + " " + s.available());
        s.reset();
        System.out.println("after reset " + s.skip(2) + " " + s.read());
    }

    static void tokens(String title, StreamTokenizer t) throws IOException {
        StringBuffer b = new StringBuffer(title + ":");
        for (int n = 0; n < 200 && t.nextToken() != StreamTokenizer.TT_EOF; n++) {
            b.append(' ').append(t.toString());
            if (t.ttype == StreamTokenizer.TT_NUMBER) b.append('=').append(t.nval);
        }
        System.out.println(b + " | " + t + " line " + t.lineno());
    }

    static void tokenizer() throws IOException {
        String text = "word Other_9 -12.5e3 .5 - -. 1.2.3 'single \\'q\\' \\t\\101\\7x' \"dq\\n\nend\" // slash\n"
            + "/* star \n comment */ after # hash\r\nCRLF\rCR x/y 3-4 \u00e9t\u00e9 \u4e2d!";
        tokens("default", new StreamTokenizer(new StringReader(text)));
        StreamTokenizer t = new StreamTokenizer(new StringReader(text));
        t.eolIsSignificant(true);
        t.slashSlashComments(true);
        t.slashStarComments(true);
        t.lowerCaseMode(true);
        t.commentChar('#');
        tokens("comments", t);
        t = new StreamTokenizer(new StringReader(text));
        t.resetSyntax();
        t.wordChars('a', 'z');
        t.whitespaceChars(0, 32);
        t.quoteChar('/');
        t.ordinaryChars('0', '9');
        tokens("reset", t);
        t = new StreamTokenizer(new StringReader("a b"));
        t.nextToken();
        t.pushBack();
        t.nextToken();
        String first = t.sval;
        t.nextToken();
        System.out.println("pushed back " + first + " " + t.sval + " " + new StreamTokenizer(new StringReader("")));
        t = new StreamTokenizer(new StringReader("x = 5;\n\"open"));
        t.ordinaryChar('=');
        tokens("ordinary", t);
    }

    static void lineNumbers() throws IOException {
        String text = "one\ntwo\r\nthree\rfour\r\r\nfive";
        // (ended by a line end: the JDK here also counts an unended last line at the end of the
        // stream, Java 1.4 does not)
        LineNumberReader r = new LineNumberReader(new StringReader(text + "\n"));
        StringBuffer b = new StringBuffer();
        for (int c; (c = r.read()) >= 0;) b.append(c == '\n' ? "|" : String.valueOf((char) c)).append(r.getLineNumber());
        System.out.println("chars " + b + " " + r.getLineNumber());
        r = new LineNumberReader(new StringReader(text), 3);
        r.setLineNumber(10);
        System.out.println("line " + r.readLine() + " " + r.getLineNumber());
        r.mark(100);
        char[] buf = new char[6];
        int n = r.read(buf, 0, buf.length);
        System.out.println("block " + n + " " + r.getLineNumber());
        r.reset();
        System.out.println("reset " + r.getLineNumber() + " " + r.readLine() + " " + r.readLine() + " " + r.readLine() + " " + r.getLineNumber());
        System.out.println("skip " + r.skip(3) + " " + r.getLineNumber() + " " + r.readLine() + " " + r.readLine() + " " + r.getLineNumber());
        r = new LineNumberReader(new StringReader("a\r\nb"));
        r.read();
        r.read();
        System.out.println("cr then line [" + r.readLine() + "] " + r.getLineNumber());
    }

    static void pushback() throws IOException {
        PushbackReader r = new PushbackReader(new StringReader("abcdef"), 3);
        char[] buf = new char[4];
        r.read(buf, 0, 2);
        r.unread(buf, 0, 2);
        r.unread('z');
        int n = r.read(buf, 0, 4);
        System.out.println("pushback " + n + " " + new String(buf, 0, n) + " " + (char) r.read() + " " + r.ready());
        try {
            r.unread("wxyz".toCharArray());
        } catch (IOException e) {
            System.out.println("overflow " + e.getMessage());
        }
        try {
            r.mark(1);
        } catch (IOException e) {
            System.out.println("mark " + e.getMessage() + " " + r.markSupported());
        }
        r.close();
        try {
            r.read();
        } catch (IOException e) {
            System.out.println("closed " + e.getMessage());
        }
        try {
            new PushbackReader(new StringReader(""), 0);
        } catch (IllegalArgumentException e) {
            System.out.println("size " + e.getMessage());
        }
    }

    static void charArrays() throws IOException {
        CharArrayWriter w = new CharArrayWriter(2);
        w.write('a');
        w.write("hello world", 6, 5);
        w.write(new char[] { '1', '2', '3' }, 1, 2);
        StringWriter copy = new StringWriter();
        w.writeTo(copy);
        System.out.println("writer " + w.size() + " " + w + " " + copy + " " + new String(w.toCharArray()));
        w.reset();
        w.write("x");
        System.out.println("reset " + w);
        try {
            new CharArrayWriter(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("negative " + e.getMessage());
        }
        char[] src = "0123456789".toCharArray();
        CharArrayReader r = new CharArrayReader(src, 2, 5);
        System.out.println("reader " + (char) r.read() + " skip " + r.skip(2) + " " + (char) r.read() + " " + r.ready());
        r.mark(0);
        System.out.println("rest " + (char) r.read() + " " + r.read() + " " + r.skip(5));
        r.reset();
        char[] buf = new char[10];
        System.out.println("after reset " + r.read(buf, 0, 10) + " " + buf[0] + " " + new CharArrayReader(src, 8, 10).skip(100));
        r.close();
        try {
            r.read();
        } catch (IOException e) {
            System.out.println("closed " + e.getMessage());
        }
    }

    static void sequence() throws IOException {
        Vector v = new Vector();
        v.add(new ByteArrayInputStream("ab".getBytes()));
        v.add(new ByteArrayInputStream(new byte[0]));
        v.add(new ByteArrayInputStream("cde".getBytes()));
        SequenceInputStream s = new SequenceInputStream(v.elements());
        byte[] b = new byte[10];
        int n1 = s.read(b, 0, 10);
        int n2 = s.read(b, n1, 10 - n1);
        System.out.println("sequence " + n1 + " " + n2 + " " + new String(b, 0, n1 + n2) + " " + s.read() + " " + s.read(b, 0, 1));
        s = new SequenceInputStream(new ByteArrayInputStream("xy".getBytes()), new ByteArrayInputStream("z".getBytes()));
        StringBuffer sb = new StringBuffer();
        for (int c; (c = s.read()) >= 0;) sb.append((char) c);
        System.out.println("pair " + sb + " " + s.available());
    }

    static void filters() throws IOException {
        Reader upper = new FilterReader(new StringReader("Mixed Case")) {
            public int read() throws IOException {
                int c = super.read();
                return c < 0 ? c : Character.toUpperCase((char) c);
            }
            public int read(char[] b, int off, int len) throws IOException {
                int n = super.read(b, off, len);
                for (int i = off; i < off + n; i++) b[i] = Character.toUpperCase(b[i]);
                return n;
            }
        };
        char[] buf = new char[20];
        System.out.println("filter " + (char) upper.read() + new String(buf, 0, upper.read(buf)) + " " + upper.markSupported());
        StringWriter sink = new StringWriter();
        Writer doubled = new FilterWriter(sink) {
            public void write(int c) throws IOException {
                super.write(c);
                super.write(c);
            }
        };
        doubled.write('x');
        doubled.write("yz", 0, 2);
        doubled.flush();
        System.out.println("filter writer " + sink);
    }

    static void pipes() throws Exception {
        final PipedOutputStream out = new PipedOutputStream();
        PipedInputStream in = new PipedInputStream(out);
        Thread writer = new Thread() {
            public void run() {
                try {
                    for (int i = 0; i < 5000; i++) out.write(i & 0xff);
                    out.close();
                } catch (IOException e) {
                    System.out.println("writer " + e.getMessage());
                }
            }
        };
        writer.start();
        long sum = 0;
        int count = 0;
        byte[] b = new byte[700];
        for (int n; (n = in.read(b, 0, b.length)) > 0;) {
            for (int i = 0; i < n; i++) sum += b[i] & 0xff;
            count += n;
        }
        writer.join();
        System.out.println("pipe " + count + " " + sum);
        try {
            new PipedOutputStream().write(1);
        } catch (IOException e) {
            System.out.println("unconnected " + e.getMessage());
        }
        try {
            new PipedOutputStream(in);
        } catch (IOException e) {
            System.out.println("twice " + e.getMessage());
        }
        final PipedWriter cw = new PipedWriter();
        PipedReader cr = new PipedReader(cw);
        Thread chars = new Thread() {
            public void run() {
                try {
                    cw.write("characters \u00e9\u4e2d through a pipe");
                    cw.close();
                } catch (IOException e) {
                    System.out.println("char writer " + e.getMessage());
                }
            }
        };
        chars.start();
        StringBuffer got = new StringBuffer();
        for (int c; (c = cr.read()) >= 0;) got.append((char) c);
        chars.join();
        System.out.println("char pipe " + got.length() + " " + got.toString().hashCode());
        // the writing thread ends without closing: the reader finds the pipe broken
        final PipedOutputStream dead = new PipedOutputStream();
        PipedInputStream deadIn = new PipedInputStream(dead);
        Thread quitter = new Thread() {
            public void run() {
                try {
                    dead.write(7);
                } catch (IOException e) {
                    System.out.println("quitter " + e.getMessage());
                }
            }
        };
        quitter.start();
        quitter.join();
        System.out.println("left " + deadIn.read());
        try {
            deadIn.read();
            System.out.println("read past a dead writer");
        } catch (IOException e) {
            System.out.println("dead writer " + e.getMessage());
        }
    }
}
