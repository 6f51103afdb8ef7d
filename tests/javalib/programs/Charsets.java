import java.io.*;

/** Stream round trips through each character set, with malformed input and a sequence cut by small reads. */
public class Charsets {
    public static void main(String[] args) throws IOException {
        String[] sets = {"ISO-8859-1", "US-ASCII", "UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE"};
        String text = "plain, caf\u00e9 \u00fcber \u20ac \u4e2d\u6587 \ud834\udd1e end\nsecond line\r\nthird";
        for (int s = 0; s < sets.length; s++) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            Writer w = new BufferedWriter(new OutputStreamWriter(bytes, sets[s]), 7);
            for (int i = 0; i < text.length(); i += 5) w.write(text, i, Math.min(5, text.length() - i));
            w.close();
            byte[] b = bytes.toByteArray();
            System.out.println(sets[s] + " " + b.length + " " + hex(b, 40) + " same as getBytes: " + same(b, text.getBytes(sets[s])));
            Reader r = new InputStreamReader(new OneByteAtATime(new ByteArrayInputStream(b)), sets[s]);
            StringBuffer back = new StringBuffer();
            int c;
            while ((c = r.read()) >= 0) back.append((char) c);
            System.out.println("  back " + codes(back.toString()) + " equal " + back.toString().equals(new String(b, sets[s])));
            BufferedReader lines = new BufferedReader(new InputStreamReader(new ByteArrayInputStream(b), sets[s]));
            String line;
            while ((line = lines.readLine()) != null) System.out.println("  line " + line.length());
        }
        byte[][] broken = {
            {(byte) 0xc3}, {(byte) 0xe2, (byte) 0x82}, {(byte) 0xe0, (byte) 0x80, (byte) 0x41}, {(byte) 0xed, (byte) 0xa0, (byte) 0x80},
            {(byte) 0xf4, (byte) 0x90, (byte) 0x80, (byte) 0x80}, {(byte) 0xff, 0x41}, {0x41, (byte) 0x80, 0x42}, {(byte) 0xc0, (byte) 0xaf},
        };
        for (int i = 0; i < broken.length; i++)
            System.out.println("utf-8 malformed " + i + ": " + codes(new String(broken[i], "UTF-8")));
        System.out.println("utf-16 odd: " + codes(new String(new byte[] {0, 0x41, 0}, "UTF-16BE")));
        System.out.println("utf-16 lone: " + codes(new String(new byte[] {(byte) 0xdc, 0, 0, 0x41}, "UTF-16BE")));
        System.out.println("utf-16 little mark: " + codes(new String(new byte[] {(byte) 0xff, (byte) 0xfe, 0x41, 0}, "UTF-16")));
        System.out.println("ascii out: " + hex("a\u00e9\ud834\udd1e\ud834z".getBytes("US-ASCII"), 20));
        System.out.println("latin1 out: " + hex("a\u00e9\u0100".getBytes("ISO-8859-1"), 20));
        System.out.println("utf-8 lone: " + hex("a\ud834z\udd1e".getBytes("UTF-8"), 20));
        try {
            "x".getBytes("NO-SUCH-SET");
        } catch (UnsupportedEncodingException e) {
            System.out.println("UnsupportedEncodingException " + e.getMessage());
        }
        ByteArrayOutputStream data = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(data);
        out.writeUTF("caf\u00e9 \u0000 \u20ac");
        out.writeDouble(-1.5e300);
        out.writeLong(-2);
        out.writeChars("hi");
        out.close();
        DataInputStream in = new DataInputStream(new ByteArrayInputStream(data.toByteArray()));
        System.out.println("data " + data.size() + " " + codes(in.readUTF()) + " " + in.readDouble() + " " + in.readLong() + " " + in.readChar() + in.readChar());
        try {
            in.readByte();
        } catch (EOFException e) {
            System.out.println("EOFException at the end");
        }
        StringWriter sw = new StringWriter();
        PrintWriter pw = new PrintWriter(sw);
        pw.print(1.0f / 3);
        pw.print(' ');
        pw.println(2.0 / 3);
        pw.close();
        System.out.print(sw);
    }
    static boolean same(byte[] a, byte[] b) { return java.util.Arrays.equals(a, b); }
    static String hex(byte[] b, int max) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length && i < max; i++) s.append(Integer.toHexString((b[i] & 0xff) | 0x100).substring(1));
        return s.toString();
    }
    static String codes(String s) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length(); i++) b.append(Integer.toHexString(s.charAt(i))).append(' ');
        return b.toString();
    }
    static class OneByteAtATime extends FilterInputStream {
        OneByteAtATime(InputStream in) { super(in); }
        public int read(byte[] b, int off, int len) throws IOException { return super.read(b, off, len == 0 ? 0 : 1); }
        public int available() { return 0; }
    }
}
