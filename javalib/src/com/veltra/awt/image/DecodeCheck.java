package com.veltra.awt.image;

import java.io.FileInputStream;
import java.io.IOException;
import java.util.zip.CRC32;

/**
 * DecodeCheck FILE [W H [CHUNK]]: decodes a JPEG or PNG picture through the decoder natives, in
 * chunks of CHUNK bytes (default 4096), at its full size or stepped down to W x H, and prints
 * its width and height, the size of the rows decoded and the CRC-32 of their RGB bytes (the
 * target's pixels widened to 8 bits a channel), then the EXIF text fields of a JPEG.
 */
public final class DecodeCheck {
    private DecodeCheck() {}

    public static void main(String[] args) throws IOException {
        if (args.length != 1 && args.length != 3 && args.length != 4 || args[0].equals("--help")) {
            System.out.println("usage: DecodeCheck FILE [W H [CHUNK]]");
            return;
        }
        int w = args.length > 1 ? Integer.parseInt(args[1]) : 0;
        int h = args.length > 1 ? Integer.parseInt(args[2]) : 0;
        int chunk = args.length > 3 ? Integer.parseInt(args[3]) : 4096;
        FileInputStream in = new FileInputStream(args[0]);
        int first = in.read();
        in.close();
        in = new FileInputStream(args[0]);
        if (first == 0xFF) jpeg(in, w, h, chunk);
        else png(in, w, h, chunk);
        in.close();
    }

    private static void jpeg(FileInputStream in, int w, int h, int chunk) throws IOException {
        JpegRowDecoder d = new JpegRowDecoder(w, h);
        boolean ok = d.decode(in, chunk, false);
        if (!ok) {
            System.out.println("error " + d.getError() + " size " + d.getWidth() + " "
                               + d.getHeight());
            System.exit(1);
        }
        int rw = d.getRowLength();
        int rows = w > 0 && h > 0 ? d.getPixels().length / rw - 1 : d.getOutputHeight();
        CRC32 crc = new CRC32();
        byte[] line = new byte[rw * 3];
        short[] p = d.getPixels();
        for (int y = 0; y < rows; y++) {
            for (int x = 0; x < rw; x++) {
                int v = p[y * rw + x] & 0xFFFF;
                int r = v >> 11, g = v >> 5 & 0x3F, b = v & 0x1F;
                line[3 * x] = (byte) (r << 3 | r >> 2);
                line[3 * x + 1] = (byte) (g << 2 | g >> 4);
                line[3 * x + 2] = (byte) (b << 3 | b >> 2);
            }
            crc.update(line, 0, line.length);
        }
        System.out.println("jpeg " + d.getWidth() + " " + d.getHeight() + " output "
                           + d.getOutputWidth() + " " + d.getOutputHeight() + " rows " + rw + " "
                           + rows + " crc32 " + hex(crc.getValue()));
        System.out.println("make '" + d.getMake() + "' model '" + d.getModel() + "' date '"
                           + d.getDateTime() + "' original '" + d.getDateTimeOriginal()
                           + "' digitized '" + d.getDateTimeDigitized() + "' description '"
                           + d.getDescription() + "'");
    }

    private static void png(FileInputStream in, int w, int h, int chunk) throws IOException {
        PngRowDecoder d = new PngRowDecoder(w, h);
        boolean ok = d.decode(in, chunk);
        if (!ok) {
            System.out.println("error " + d.getError() + " size " + d.getWidth() + " "
                               + d.getHeight());
            System.exit(1);
        }
        int rw = d.getRowLength(), rows = d.getRows();
        CRC32 crc = new CRC32();
        byte[] line = new byte[rw * 3];
        int[] palette = d.getPalette();
        for (int y = 0; y < rows; y++) {
            for (int x = 0; x < rw; x++) {
                int v;
                if (d.getFormat() == 3) v = palette[d.getBytes()[y * rw + x] & 0xFF];
                else if (d.getFormat() == 11) v = d.getInts()[y * rw + x];
                else {
                    int s = d.getShorts()[y * rw + x] & 0xFFFF;
                    int r = s >> 11, g = s >> 5 & 0x3F, b = s & 0x1F;
                    v = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                }
                line[3 * x] = (byte) (v >> 16);
                line[3 * x + 1] = (byte) (v >> 8);
                line[3 * x + 2] = (byte) v;
            }
            crc.update(line, 0, line.length);
        }
        CRC32 alpha = new CRC32();
        if (d.getFormat() == 11)
            for (int y = 0; y < rows; y++)
                for (int x = 0; x < rw; x++) alpha.update(d.getInts()[y * rw + x] >>> 24);
        System.out.println("png " + d.getWidth() + " " + d.getHeight() + " format "
                           + d.getFormat() + " rows " + rw + " " + rows + " crc32 "
                           + hex(crc.getValue()) + " alpha " + hex(alpha.getValue())
                           + " transparent " + d.getTransparent() + " background "
                           + d.getBackground());
    }

    private static String hex(long v) {
        String s = Long.toHexString(v);
        while (s.length() < 8) s = "0" + s;
        return s;
    }
}
