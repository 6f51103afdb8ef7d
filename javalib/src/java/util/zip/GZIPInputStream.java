package java.util.zip;

import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;

public class GZIPInputStream extends InflaterInputStream {
    public static final int GZIP_MAGIC = 0x8b1f;
    private static final int FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16;

    protected CRC32 crc = new CRC32();
    protected boolean eos;
    private boolean closed;

    public GZIPInputStream(InputStream in, int size) throws IOException {
        super(in, new Inflater(true), size);
        readHeader();
        crc.reset();
    }
    public GZIPInputStream(InputStream in) throws IOException { this(in, 512); }

    public int read(byte[] b, int off, int len) throws IOException {
        if (closed) throw new IOException("Stream closed");
        if (eos) return -1;
        len = super.read(b, off, len);
        if (len == -1) {
            readTrailer();
            eos = true;
        } else {
            crc.update(b, off, len);
        }
        return len;
    }

    public void close() throws IOException {
        if (!closed) {
            inf.end();
            in.close();
            closed = true;
            eos = true;
        }
    }

    private void readHeader() throws IOException {
        CheckedHeader h = new CheckedHeader();
        if (h.readUShort() != GZIP_MAGIC) throw new IOException("Not in GZIP format");
        if (h.readUByte() != 8) throw new IOException("Unsupported compression method");
        int flags = h.readUByte();
        h.skip(6);
        if ((flags & FEXTRA) != 0) h.skip(h.readUShort());
        if ((flags & FNAME) != 0) while (h.readUByte() != 0) {}
        if ((flags & FCOMMENT) != 0) while (h.readUByte() != 0) {}
        if ((flags & FHCRC) != 0) {
            int v = (int) h.crc.getValue() & 0xffff;
            if (h.readUShort() != v) throw new IOException("Corrupt GZIP header");
        }
    }

    private void readTrailer() throws IOException {
        int n = inf.getRemaining();
        byte[] rest = new byte[8];
        int have = Math.min(n, 8);
        System.arraycopy(buf, len - n, rest, 0, have);
        while (have < 8) {
            int k = in.read(rest, have, 8 - have);
            if (k < 0) throw new EOFException("Unexpected end of ZLIB input stream");
            have += k;
        }
        long v = (rest[0] & 0xff) | (rest[1] & 0xff) << 8 | (rest[2] & 0xff) << 16 | (long) (rest[3] & 0xff) << 24;
        long size = (rest[4] & 0xff) | (rest[5] & 0xff) << 8 | (rest[6] & 0xff) << 16 | (long) (rest[7] & 0xff) << 24;
        if (v != crc.getValue() || size != (inf.getTotalOut() & 0xffffffffL))
            throw new IOException("Corrupt GZIP trailer");
    }

    /** The header's bytes straight from the underlying stream, summed for the header CRC. */
    private final class CheckedHeader {
        final CRC32 crc = new CRC32();

        int readUByte() throws IOException {
            int b = in.read();
            if (b == -1) throw new EOFException();
            crc.update(b);
            return b;
        }
        int readUShort() throws IOException {
            int b = readUByte();
            return readUByte() << 8 | b;
        }
        void skip(int n) throws IOException {
            while (n-- > 0) readUByte();
        }
    }
}
