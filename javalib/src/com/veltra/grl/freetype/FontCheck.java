package com.veltra.grl.freetype;

/**
 * FontCheck FONT SIZE TEXT [FALLBACK_SIZE]: opens FONT (a path on the volume holding /jre) at SIZE
 * pixels and prints the size's metrics and the face's bitmap strikes, then per character of TEXT
 * its advance and left side bearing and its cached one-bit glyph
 * (advance, left, top, width, rows and the bitmap in hex, a row per line group) and its grey
 * glyph, then the number of records in the size's two caches. With FALLBACK_SIZE the size falls
 * back on the same face at that size. \\uXXXX in TEXT stands for that character.
 */
public class FontCheck {
    private static native int glyph(FreeTypeSize size, char c, boolean grey, int[] info, byte[] bits);

    private static final char[] HEX = "0123456789abcdef".toCharArray();

    public static void main(String[] args) {
        if (args.length < 3 || args[0].equals("--help")) {
            System.out.println("usage: FontCheck FONT SIZE TEXT [FALLBACK_SIZE]");
            System.out.println("prints the metrics and, per character of TEXT, the one-bit and grey glyphs");
            System.exit(args.length > 0 && args[0].equals("--help") ? 0 : 2);
        }
        FreeTypeLibrary library = new FreeTypeLibrary();
        FreeTypeFace face = new FreeTypeFace(library, args[0]);
        FreeTypeSize size = new FreeTypeSize(face, Integer.parseInt(args[1]));
        if (args.length > 3) size.setFallback(new FreeTypeSize(face, Integer.parseInt(args[3])));
        String text = decode(args[2]);
        System.out.println("metrics " + size.getAscender() + " " + size.getDescender() + " "
                + size.getMaxAdvance() + " " + size.getLeading() + " width "
                + size.getStringWidth(text, 0, text.length()) + " array "
                + size.getCharArrayWidth(text.toCharArray(), -3, text.length() + 5) + " strikes "
                + face.getBitmapSizeCount() + " " + face.getBitmapSize(0));
        int[] info = new int[7];
        byte[] bits = new byte[65536];
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            System.out.println("measure " + Integer.toHexString(c) + " " + size.getAdvanceWidth(c) + " "
                    + size.getLeftSideBearing(c));
            for (int grey = 0; grey < 2; grey++) {
                int n = glyph(size, c, grey == 1, info, bits);
                StringBuffer line = new StringBuffer(grey == 1 ? "grey " : "mono ");
                line.append(Integer.toHexString(c));
                if (n < 0) {
                    line.append(" none");
                } else {
                    for (int k = 0; k < 7; k++) line.append(' ').append(info[k]);
                    line.append(' ');
                    for (int k = 0; k < n; k++) {
                        line.append(HEX[(bits[k] >> 4) & 15]).append(HEX[bits[k] & 15]);
                    }
                    if (n == 0) line.append('-');
                }
                System.out.println(line.toString());
            }
        }
        System.out.println("cache mono " + size.monoCount + " grey " + size.greyCount);
    }

    // \\uXXXX in the text stands for that character.
    private static String decode(String s) {
        StringBuffer out = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '\\' && i + 5 < s.length() && s.charAt(i + 1) == 'u') {
                out.append((char) Integer.parseInt(s.substring(i + 2, i + 6), 16));
                i += 5;
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }
}
