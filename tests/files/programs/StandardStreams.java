import java.io.*;

/**
 * The standard descriptors through the file streams: standard input read through
 * FileInputStream(FileDescriptor.in) (a byte, then lines into an array), answers written through
 * FileOutputStream(FileDescriptor.out) and FileWriter(FileDescriptor.out), a line through
 * FileDescriptor.err. The same input gives the same output under any Java.
 */
public class StandardStreams {
    public static void main(String[] args) throws IOException {
        FileOutputStream out = new FileOutputStream(FileDescriptor.out);
        PrintStream say = new PrintStream(out, true);
        say.println("valid " + FileDescriptor.in.valid() + " " + FileDescriptor.out.valid() + " "
                    + FileDescriptor.err.valid() + " new " + new FileDescriptor().valid());
        say.println("same descriptor " + (out.getFD() == FileDescriptor.out));
        FileInputStream in = new FileInputStream(FileDescriptor.in);
        say.println("first byte " + in.read());
        ByteArrayOutputStream all = new ByteArrayOutputStream();
        byte[] buf = new byte[5];
        int n;
        while ((n = in.read(buf, 1, 4)) > 0) all.write(buf, 1, n);
        say.println("rest " + all.size() + " bytes, then " + n + " " + in.read());
        String text = new String(all.toByteArray(), "ISO8859_1");
        BufferedReader lines = new BufferedReader(new StringReader(text));
        for (String l; (l = lines.readLine()) != null;) say.println("line [" + l + "]");
        out.write(new byte[] { 'r', 'a', 'w', '\n' });
        out.write("..range..\n".getBytes("ISO8859_1"), 2, 6);
        out.write('\n');
        try {
            out.write(new byte[3], 2, 2);
            say.println("no exception");
        } catch (IndexOutOfBoundsException e) {
            say.println("range refused");
        }
        Writer w = new FileWriter(FileDescriptor.out);
        w.write("through a FileWriter\n");
        w.flush();
        FileOutputStream err = new FileOutputStream(FileDescriptor.err);
        err.write("to the error stream\n".getBytes("ISO8859_1"));
        say.println("done");
    }
}
