package com.veltra.nih.minml;

import java.io.IOException;
import java.io.InputStreamReader;
import java.io.Reader;
import java.util.ArrayList;
import java.util.Locale;
import org.xml.sax.AttributeList;
import org.xml.sax.DTDHandler;
import org.xml.sax.DocumentHandler;
import org.xml.sax.EntityResolver;
import org.xml.sax.ErrorHandler;
import org.xml.sax.HandlerBase;
import org.xml.sax.InputSource;
import org.xml.sax.Locator;
import org.xml.sax.Parser;
import org.xml.sax.SAXException;
import org.xml.sax.SAXParseException;

/** The platform's small SAX 1 parser; the character loop is native (doParse). */
public class MinML implements Parser, Locator {
    private DocumentHandler documentHandler;  // 0
    private ErrorHandler errorHandler;        // 1
    private ArrayList elements;               // 2: the open elements' names
    private int bufferIncrement;              // 3: the buffer's growth step
    private int initialBufferSize;            // 4
    private int line;                         // 5
    private int column;                       // 6
    private String systemId, publicId;

    public MinML(int initialBufferSize, int bufferIncrement) {
        this.initialBufferSize = initialBufferSize;
        this.bufferIncrement = bufferIncrement;
        HandlerBase base = new HandlerBase();
        documentHandler = base;
        errorHandler = base;
    }
    public MinML() { this(256, 128); }

    public void setLocale(Locale locale) throws SAXException {
        throw new SAXException("Not supported");
    }
    public void setEntityResolver(EntityResolver resolver) {}
    public void setDTDHandler(DTDHandler handler) {}
    public void setDocumentHandler(DocumentHandler handler) {
        documentHandler = handler == null ? new HandlerBase() : handler;
    }
    public void setErrorHandler(ErrorHandler handler) {
        errorHandler = handler == null ? new HandlerBase() : handler;
    }

    public void parse(String systemId) throws SAXException, IOException {
        throw new IOException("cannot open " + systemId);
    }

    public void parse(InputSource source) throws SAXException, IOException {
        Reader reader = source.getCharacterStream();
        if (reader == null && source.getByteStream() != null) {
            String encoding = source.getEncoding();
            reader = new InputStreamReader(source.getByteStream(), encoding == null ? "UTF-8" : encoding);
        }
        if (reader == null) {
            parse(source.getSystemId());
            return;
        }
        systemId = source.getSystemId();
        publicId = source.getPublicId();
        parse(reader);
    }

    public void parse(Reader reader) throws SAXException, IOException {
        elements = new ArrayList();
        ArrayList names = new ArrayList();
        ArrayList values = new ArrayList();
        MinMLBuffer buffer = new MinMLBuffer(reader, this, documentHandler, initialBufferSize);
        documentHandler.setDocumentLocator(this);
        documentHandler.startDocument();
        doParse(reader, names, values, new Attributes(names, values), buffer);
        documentHandler.endDocument();
    }

    private native void doParse(Reader reader, ArrayList names, ArrayList values, AttributeList attributes,
                                MinMLBuffer buffer) throws SAXException, IOException;

    /** A start tag is complete: the handler sees the attributes, then the lists are emptied. */
    void doParseCase1(String name, AttributeList attributes, ArrayList names, ArrayList values, MinMLBuffer buffer)
            throws SAXException {
        elements.add(name);
        try {
            documentHandler.startElement(name, attributes);
        } finally {
            names.clear();
            values.clear();
        }
    }

    /** An end tag ('/' for an empty element named name); true when the document element ended. */
    boolean doParseCase2(int c, String name, MinMLBuffer buffer) throws SAXException {
        String end = c == '/' ? name : buffer.getString();
        int top = elements.size() - 1;
        if (top < 0 || !elements.get(top).equals(end))
            fatalError("end tag </" + end + "> does not match the open element", line, column);
        elements.remove(top);
        documentHandler.endElement(end);
        return elements.isEmpty();
    }

    void fatalError(String message, int line, int column) throws SAXException {
        SAXParseException e = new SAXParseException(message, publicId, systemId, line, column);
        errorHandler.fatalError(e);
        throw e;
    }

    public String getPublicId() { return publicId; }
    public String getSystemId() { return systemId; }
    public int getLineNumber() { return line; }
    public int getColumnNumber() { return column; }

    /** The attributes of the start tag being reported, over the parser's two lists. */
    private static final class Attributes implements AttributeList {
        private final ArrayList names, values;

        Attributes(ArrayList names, ArrayList values) {
            this.names = names;
            this.values = values;
        }
        public int getLength() { return names.size(); }
        public String getName(int i) { return i >= 0 && i < names.size() ? (String) names.get(i) : null; }
        public String getType(int i) { return i >= 0 && i < names.size() ? "CDATA" : null; }
        public String getValue(int i) { return i >= 0 && i < values.size() ? (String) values.get(i) : null; }
        public String getType(String name) { return names.indexOf(name) >= 0 ? "CDATA" : null; }
        public String getValue(String name) { return getValue(names.indexOf(name)); }
    }
}
