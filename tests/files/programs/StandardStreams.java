import java.io.*;

/**
 * The standard descriptors through the file streams: answers written through
 * FileOutputStream(FileDescriptor.out) and FileWriter(FileDescriptor.out), a line through
 * FileDescriptor.err. The same output comes under any Java.
 */
public class StandardStreams {
    public static void main(String[] args) throws IOException {
        FileOutputStream out = new FileOutputStream(FileDescriptor.out);
        PrintStream say = new PrintStream(out, true);
        say.println("valid " + FileDescriptor.in.valid() + " " + FileDescriptor.out.valid() + " "
                    + FileDescriptor.err.valid() + " new " + new FileDescriptor().valid());
        say.println("same descriptor " + (out.getFD() == FileDescriptor.out));
        FileInputStream in = new FileInputStream(FileDescriptor.in);
        say.println("input descriptor " + (in.getFD() == FileDescriptor.in));
        try {
            new FileInputStream(FileDescriptor.out).read();
            say.println("output read");
        } catch (IOException e) {
            say.println("output not readable");
        }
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
