package com.veltra.nih.minml;

import java.io.Reader;
import org.xml.sax.DocumentHandler;
import org.xml.sax.SAXException;

/** The parser's characters: input and saved characters share one array; the natives read the words. */
public class MinMLBuffer {
    private DocumentHandler handler;  // 0
    private int initialSize;          // 1
    private int reserved;             // 2
    private int nextIn;               // 3: next index to read
    private int lastIn;               // 4: end of the valid input
    private char[] chars;             // 5
    private Reader in;                // 6
    private MinML owner;              // 7: word 3 is the growth step
    private int count;                // 8: saved characters at the front
    private int mark;                 // 9
    private int reserved2;            // 10
    private boolean written;          // 11: the last saved character was character data

    MinMLBuffer(Reader in, MinML owner, DocumentHandler handler, int size) {
        this.in = in;
        this.owner = owner;
        this.handler = handler;
        this.initialSize = size;
        this.chars = new char[size];
    }

    public native int read();
    public native void write(int c);
    public native void saveChar(char c);
    public native String getString();
    public native void reset();
    public native int getMark();

    /** Delivers the pending character data. */
    public void flush() throws SAXException {
        if (count > 0) {
            int n = count;
            count = 0;
            handler.characters(chars, 0, n);
        }
    }

    /** Makes room when the array is full of character data. */
    public void _flush() throws SAXException { flush(); }
}
