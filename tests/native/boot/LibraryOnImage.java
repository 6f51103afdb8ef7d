import com.veltra.core.Platform;
import com.veltra.nih.minml.MinML;
import com.veltra.os.DeviceEventListener;
import com.veltra.os.DeviceEventWaiter;
import com.veltra.os.HD;
import java.io.*;
import org.xml.sax.AttributeList;
import org.xml.sax.HandlerBase;
import org.xml.sax.InputSource;
import org.xml.sax.SAXParseException;

/**
 * Run from the application table of the booted image. Waits for the card to be taken out and a
 * new one put in (the hard-drive states reach it through the platform's HD waiter), then lists
 * the card's root, reads what mtools put there, writes, appends, renames and deletes on /sd for
 * mtools to read back, parses a document with MinML, and runs LibraryChecks.
 */
public class LibraryOnImage {
    static void say(String s) { System.out.println("onimage: " + s); }

    static StringBuffer states = new StringBuffer();

    static String read(String path) throws IOException {
        FileInputStream in = new FileInputStream(path);
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        byte[] buf = new byte[100];
        for (int n; (n = in.read(buf)) > 0;) b.write(buf, 0, n);
        in.close();
        return new String(b.toByteArray(), "ISO8859_1");
    }

    static void write(String path, String text, boolean append) throws IOException {
        FileOutputStream out = new FileOutputStream(path, append);
        out.write(text.getBytes("ISO8859_1"));
        out.close();
    }

    static String sorted(String[] names) {
        if (names == null) return "null";
        java.util.Arrays.sort(names);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < names.length; i++) b.append(i == 0 ? "" : "|").append(names[i]);
        return b.toString();
    }

    public static void main(String[] args) throws Exception {
        DeviceEventWaiter hd = Platform.current.device("HD");
        if (hd == null) {
            say("no HD waiter");
            return;
        }
        hd.addListener(new DeviceEventListener() {
            public void deviceEvent(String device, int state) {
                say("hd " + state);
                synchronized (states) {
                    states.append(state);
                }
            }
        });
        say("hd now " + HD.getState());
        say("waiting for the card");
        // The new card holds FROMHOST.TXT; the card of the image does not.
        File mark = new File("/sd/FROMHOST.TXT");
        for (int i = 0; i < 1200 && !mark.exists(); i++)
            Thread.sleep(250);
        Thread.sleep(500); // the waiter's last news
        say("hd states " + states);
        files();
        xml();
        LibraryChecks.main(args);
        say("done");
    }

    static void files() throws IOException {
        File sd = new File("/sd");
        say("root " + sorted(sd.list()));
        File[] roots = File.listRoots();
        String[] rootNames = new String[roots.length];
        for (int i = 0; i < roots.length; i++) rootNames[i] = roots[i].getPath();
        say("roots " + sorted(rootNames));
        say("read " + read("/sd/FROMHOST.TXT") + " any case " + read("/sd/fromhost.txt").equals(read("/sd/FromHost.Txt"))
            + " nested " + read("/sd/from the host/A Long Name.txt"));
        File clash = new File("/sd/fromhost.txt");
        say("exists " + clash.exists() + " createNewFile " + clash.createNewFile() + " length " + clash.length());
        write("/sd/Java Made.txt", "made on the handset\n", false);
        write("/sd/Java Made.txt", "and appended\n", true);
        File dir = new File("/sd/javadir");
        say("mkdir " + dir.mkdir() + " " + new File("/sd/JAVADIR").isDirectory());
        StringBuffer big = new StringBuffer();
        for (int i = 0; i < 3000; i++) big.append((char) ('a' + i % 26));
        write("/sd/javadir/big.txt", big.toString(), false);
        RandomAccessFile raf = new RandomAccessFile("/sd/javadir/big.txt", "rw");
        raf.seek(2000);
        raf.write("SEEK".getBytes());
        raf.setLength(2500);
        raf.close();
        say("rename " + new File("/sd/javadir/big.txt").renameTo(new File("/sd/javadir/Big Renamed.txt"))
            + " case only " + new File("/sd/Java Made.txt").renameTo(new File("/sd/JAVA MADE.TXT")));
        say("delete " + new File("/sd/DELETE.ME").delete() + " " + new File("/sd/delete.me").exists());
        say("javadir " + sorted(dir.list()) + " root " + sorted(sd.list()));
        FileOutputStream out = new FileOutputStream(FileDescriptor.out);
        out.write("onimage: through FileDescriptor.out\n".getBytes());
        say("files done");
    }

    static void xml() throws Exception {
        final StringBuffer events = new StringBuffer();
        MinML parser = new MinML();
        parser.setDocumentHandler(new HandlerBase() {
            public void startElement(String name, AttributeList atts) {
                events.append("start ").append(name);
                for (int i = 0; i < atts.getLength(); i++)
                    events.append(' ').append(atts.getName(i)).append('=').append(atts.getValue(i));
                events.append('|');
            }
            public void endElement(String name) { events.append("end ").append(name).append('|'); }
            public void characters(char[] ch, int start, int length) {
                events.append("chars ").append(new String(ch, start, length)).append('|');
            }
        });
        parser.parse(new InputSource(new StringReader(
            "<?xml version=\"1.0\"?><list kind=\"a&amp;b\"><item n=\"1\">one &lt; two</item><item n='2'/></list>")));
        say("xml " + events);
        try {
            parser.parse(new InputSource(new StringReader("<a><b></a>")));
            say("xml malformed accepted");
        } catch (SAXParseException e) {
            say("xml malformed " + e.getMessage() + " at " + e.getLineNumber() + ":" + e.getColumnNumber());
        }
    }
}
