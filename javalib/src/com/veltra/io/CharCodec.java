package com.veltra.io;

import java.io.UnsupportedEncodingException;

/**
 * The character sets of the library: ISO-8859-1, US-ASCII, UTF-8 and UTF-16 (with its big and
 * little endian forms). A codec keeps the state of one stream: a sequence cut between two calls
 * continues in the next. Malformed input decodes to U+FFFD; characters a set cannot hold encode
 * to '?'.
 */
public abstract class CharCodec {
    public static final String DEFAULT = "UTF8";
    static final char REPLACEMENT = '\ufffd';

    private static final int LATIN1 = 0, ASCII = 1, UTF8 = 2, UTF16 = 3, UTF16BE = 4, UTF16LE = 5;
    /** Each set's names, its historical name first; a set ends with null. */
    private static final String[] NAMES = {
        "ISO8859_1", "ISO-8859-1", "ISO_8859_1", "ISO8859-1", "8859_1", "latin1", "l1", "ISO_8859-1", "ISO-LATIN-1", "cp819", "IBM819", null,
        "ASCII", "US-ASCII", "US_ASCII", "ASCII7", "646", "iso-ir-6", "ANSI_X3.4-1968", "ISO646-US", "us", null,
        "UTF8", "UTF-8", null,
        "UTF-16", "UTF16", "UTF_16", null,
        "UnicodeBigUnmarked", "UTF-16BE", "UTF_16BE", "X-UTF-16BE", null,
        "UnicodeLittleUnmarked", "UTF-16LE", "UTF_16LE", "X-UTF-16LE", null,
    };

    /** The codec of a character set name (any case, any of its aliases). */
    public static CharCodec forName(String name) throws UnsupportedEncodingException {
        if (name == null) throw new NullPointerException("charsetName");
        for (int i = 0, set = 0, first = 0; i < NAMES.length; i++) {
            if (NAMES[i] == null) {
                set++;
                first = i + 1;
            } else if (NAMES[i].equalsIgnoreCase(name)) {
                String historical = NAMES[first];
                switch (set) {
                case LATIN1: return new SingleByte(historical, 0xff);
                case ASCII: return new SingleByte(historical, 0x7f);
                case UTF8: return new Utf8();
                case UTF16: return new Utf16(historical, true, true);
                case UTF16BE: return new Utf16(historical, true, false);
                default: return new Utf16(historical, false, false);
                }
            }
        }
        throw new UnsupportedEncodingException(name);
    }

    /** The codec of the platform's default set. */
    public static CharCodec standard() {
        try {
            return forName(DEFAULT);
        } catch (UnsupportedEncodingException e) {
            throw new InternalError(DEFAULT);
        }
    }

    private final String name;
    protected int pendingHigh = -1;   // a high surrogate waiting for its low one (encoding)

    protected CharCodec(String name) { this.name = name; }

    /** The historical name of the set, as InputStreamReader.getEncoding gives it. */
    public String name() { return name; }

    /** At most this many chars come out of one byte of input (plus what flush gives). */
    public int maxCharsPerByte() { return 1; }
    /** At most this many bytes come out of one char of input. */
    public abstract int maxBytesPerChar();

    /** Decodes in[off, off+len) into out from at; returns the number of chars written. */
    public abstract int decode(byte[] in, int off, int len, char[] out, int at);
    /** Ends the input: an incomplete sequence becomes U+FFFD. Returns the chars written (0-2). */
    public int endDecode(char[] out, int at) { return 0; }

    /** Encodes in[off, off+len) into out from at; returns the number of bytes written. */
    public int encode(char[] in, int off, int len, byte[] out, int at) {
        int start = at;
        for (int i = off; i < off + len; i++) {
            char c = in[i];
            if (pendingHigh >= 0) {
                int high = pendingHigh;
                pendingHigh = -1;
                if (c >= '\udc00' && c <= '\udfff') {
                    at = encodePair((char) high, c, out, at);
                    continue;
                }
                at = encodeUnmappable(out, at);
            }
            if (c >= '\ud800' && c <= '\udbff') pendingHigh = c;
            else if (c >= '\udc00' && c <= '\udfff') at = encodeUnmappable(out, at);
            else at = encodeChar(c, out, at);
        }
        return at - start;
    }
    /** Ends the output: a high surrogate left over becomes '?'. Returns the bytes written. */
    public int endEncode(byte[] out, int at) {
        if (pendingHigh < 0) return 0;
        pendingHigh = -1;
        return encodeUnmappable(out, at) - at;
    }

    protected abstract int encodeChar(char c, byte[] out, int at);
    protected abstract int encodePair(char high, char low, byte[] out, int at);
    protected int encodeUnmappable(byte[] out, int at) {
        out[at] = '?';
        return at + 1;
    }

    /** All of in[off, off+len) as chars. */
    public char[] decodeAll(byte[] in, int off, int len) {
        char[] out = new char[len * maxCharsPerByte() + 2];
        int n = decode(in, off, len, out, 0);
        n += endDecode(out, n);
        if (n == out.length) return out;
        char[] exact = new char[n];
        System.arraycopy(out, 0, exact, 0, n);
        return exact;
    }

    /** All of in[off, off+len) as bytes. */
    public byte[] encodeAll(char[] in, int off, int len) {
        byte[] out = new byte[len * maxBytesPerChar() + 4];
        int n = encode(in, off, len, out, 0);
        n += endEncode(out, n);
        byte[] exact = new byte[n];
        System.arraycopy(out, 0, exact, 0, n);
        return exact;
    }

    private static final class SingleByte extends CharCodec {
        private final int top;
        SingleByte(String name, int top) { super(name); this.top = top; }
        public int maxBytesPerChar() { return 1; }
        public int decode(byte[] in, int off, int len, char[] out, int at) {
            for (int i = 0; i < len; i++) {
                int b = in[off + i] & 0xff;
                out[at + i] = b <= top ? (char) b : REPLACEMENT;
            }
            return len;
        }
        protected int encodeChar(char c, byte[] out, int at) {
            out[at] = c <= top ? (byte) c : (byte) '?';
            return at + 1;
        }
        protected int encodePair(char high, char low, byte[] out, int at) { return encodeUnmappable(out, at); }
    }

    private static final class Utf8 extends CharCodec {
        private int partial, need, seen, min;   // a sequence cut between calls
        Utf8() { super("UTF8"); }
        public int maxBytesPerChar() { return 3; }
        public int maxCharsPerByte() { return 2; }

        public int decode(byte[] in, int off, int len, char[] out, int at) {
            int start = at;
            for (int i = off; i < off + len; i++) {
                int b = in[i] & 0xff;
                if (need > 0) {
                    if ((b & 0xc0) != 0x80 || (seen == 1 && !secondOk(b))) {
                        out[at++] = REPLACEMENT;
                        need = 0;
                        // the byte starts anew below
                    } else {
                        partial = (partial << 6) | (b & 0x3f);
                        seen++;
                        if (--need == 0) {
                            // an encoded surrogate is one malformed sequence
                            if (partial >= 0xd800 && partial <= 0xdfff) out[at++] = REPLACEMENT;
                            else at = emit(partial, out, at);
                        }
                        continue;
                    }
                }
                if (b < 0x80) {
                    out[at++] = (char) b;
                } else if (b >= 0xc2 && b <= 0xdf) {
                    partial = b & 0x1f; need = 1; seen = 1; min = 0x80;
                } else if (b >= 0xe0 && b <= 0xef) {
                    partial = b & 0x0f; need = 2; seen = 1; min = b;
                } else if (b >= 0xf0 && b <= 0xf4) {
                    partial = b & 0x07; need = 3; seen = 1; min = b;
                } else {
                    out[at++] = REPLACEMENT;
                }
            }
            return at - start;
        }
        /** Whether b may follow the lead byte (kept in min): no overlong forms or values past U+10FFFF. */
        private boolean secondOk(int b) {
            switch (min) {
            case 0xe0: return b >= 0xa0;
            case 0xf0: return b >= 0x90;
            case 0xf4: return b <= 0x8f;
            default: return true;
            }
        }
        private static int emit(int cp, char[] out, int at) {
            if (cp < 0x10000) {
                out[at++] = (char) cp;
            } else {
                cp -= 0x10000;
                out[at++] = (char) (0xd800 + (cp >> 10));
                out[at++] = (char) (0xdc00 + (cp & 0x3ff));
            }
            return at;
        }
        public int endDecode(char[] out, int at) {
            if (need == 0) return 0;
            need = 0;
            out[at] = REPLACEMENT;
            return 1;
        }
        protected int encodeChar(char c, byte[] out, int at) {
            if (c < 0x80) {
                out[at++] = (byte) c;
            } else if (c < 0x800) {
                out[at++] = (byte) (0xc0 | (c >> 6));
                out[at++] = (byte) (0x80 | (c & 0x3f));
            } else {
                out[at++] = (byte) (0xe0 | (c >> 12));
                out[at++] = (byte) (0x80 | ((c >> 6) & 0x3f));
                out[at++] = (byte) (0x80 | (c & 0x3f));
            }
            return at;
        }
        protected int encodePair(char high, char low, byte[] out, int at) {
            int cp = 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00);
            out[at++] = (byte) (0xf0 | (cp >> 18));
            out[at++] = (byte) (0x80 | ((cp >> 12) & 0x3f));
            out[at++] = (byte) (0x80 | ((cp >> 6) & 0x3f));
            out[at++] = (byte) (0x80 | (cp & 0x3f));
            return at;
        }
    }

    private static final class Utf16 extends CharCodec {
        private boolean big;
        private final boolean marked;
        private boolean started;       // the mark has been read or written
        private int odd = -1;          // the first byte of a unit cut between calls
        private int high = -1;         // a decoded high surrogate waiting for its low one

        Utf16(String name, boolean big, boolean marked) {
            super(name);
            this.big = big;
            this.marked = marked;
        }
        public int maxBytesPerChar() { return 4; }

        public int decode(byte[] in, int off, int len, char[] out, int at) {
            int start = at;
            for (int i = off; i < off + len; i++) {
                int b = in[i] & 0xff;
                if (odd < 0) { odd = b; continue; }
                int unit = big ? (odd << 8) | b : (b << 8) | odd;
                odd = -1;
                if (marked && !started) {
                    started = true;
                    if (unit == 0xfeff) continue;
                    if (unit == 0xfffe) { big = !big; continue; }
                }
                started = true;
                if (high >= 0) {
                    if (unit >= 0xdc00 && unit <= 0xdfff) {
                        out[at++] = (char) high;
                        out[at++] = (char) unit;
                        high = -1;
                        continue;
                    }
                    out[at++] = REPLACEMENT;
                    high = -1;
                }
                if (unit >= 0xd800 && unit <= 0xdbff) high = unit;
                else if (unit >= 0xdc00 && unit <= 0xdfff) out[at++] = REPLACEMENT;
                else out[at++] = (char) unit;
            }
            return at - start;
        }
        public int endDecode(char[] out, int at) {
            int n = 0;
            if (high >= 0) { out[at + n++] = REPLACEMENT; high = -1; }
            if (odd >= 0) { out[at + n++] = REPLACEMENT; odd = -1; }
            return n;
        }
        private int unit(int u, byte[] out, int at) {
            if (marked && !started) {
                started = true;
                at = unit(0xfeff, out, at);
            }
            if (big) { out[at++] = (byte) (u >> 8); out[at++] = (byte) u; }
            else { out[at++] = (byte) u; out[at++] = (byte) (u >> 8); }
            return at;
        }
        protected int encodeChar(char c, byte[] out, int at) { return unit(c, out, at); }
        protected int encodePair(char h, char l, byte[] out, int at) { return unit(l, out, unit(h, out, at)); }
        protected int encodeUnmappable(byte[] out, int at) { return unit(0xfffd, out, at); }
    }
}
