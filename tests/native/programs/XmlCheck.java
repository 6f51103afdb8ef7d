import java.io.StringReader;
import org.xml.sax.AttributeList;
import org.xml.sax.HandlerBase;
import org.xml.sax.InputSource;
import org.xml.sax.SAXException;
import org.xml.sax.SAXParseException;
import com.veltra.nih.minml.MinML;

/**
 * Parses documents with MinML through SAX 1 for xml_peer_test.py, which compares the events with
 * Python's xml.sax. Arguments: the buffer's initial size and growth step, then each document as
 * the hex of its UTF-8 bytes. Each document prints "doc", its events (names and text as UTF-8 hex;
 * adjacent character data joined, whitespace-only runs left out) and "end", or an error line
 * "X LINE COLUMN MESSAGE".
 */
public class XmlCheck extends HandlerBase {
    private final StringBuffer text = new StringBuffer();

    public static void main(String[] args) throws Exception {
        int size = Integer.parseInt(args[0]), step = Integer.parseInt(args[1]);
        for (int i = 2; i < args.length; i++) {
            String doc = new String(Hex.parse(args[i]), "UTF-8");
            System.out.println("doc");
            MinML parser = new MinML(size, step);
            XmlCheck handler = new XmlCheck();
            parser.setDocumentHandler(handler);
            parser.setErrorHandler(handler);
            try {
                parser.parse(new InputSource(new StringReader(doc)));
                handler.text();
                System.out.println("end");
            } catch (SAXParseException e) {
                System.out.println("X " + e.getLineNumber() + " " + e.getColumnNumber() + " " + e.getMessage());
            }
        }
    }

    static String hex(String s) throws Exception {
        return Hex.text(s.getBytes("UTF-8"));
    }

    private void text() throws SAXException {
        String s = text.toString();
        text.setLength(0);
        if (s.trim().length() > 0) {
            try {
                System.out.println("C " + hex(s));
            } catch (Exception e) {
                throw new SAXException(e);
            }
        }
    }

    public void startElement(String name, AttributeList atts) throws SAXException {
        text();
        try {
            StringBuffer line = new StringBuffer("S ").append(hex(name));
            for (int i = 0; i < atts.getLength(); i++)
                line.append(' ').append(hex(atts.getName(i))).append('=').append(hex(atts.getValue(i)));
            System.out.println(line);
        } catch (Exception e) {
            throw new SAXException(e);
        }
    }

    public void endElement(String name) throws SAXException {
        text();
        try {
            System.out.println("E " + hex(name));
        } catch (Exception e) {
            throw new SAXException(e);
        }
    }

    public void characters(char[] ch, int start, int length) {
        text.append(ch, start, length);
    }
}
