/** Hex text and the sample data the peer scripts make the same way. */
public class Hex {
    static String text(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) {
            s.append(Character.forDigit((b[i] >> 4) & 15, 16));
            s.append(Character.forDigit(b[i] & 15, 16));
        }
        return s.toString();
    }

    static byte[] parse(String s) {
        if (s.equals("-")) return new byte[0];
        byte[] b = new byte[s.length() / 2];
        for (int i = 0; i < b.length; i++)
            b[i] = (byte) Integer.parseInt(s.substring(2 * i, 2 * i + 2), 16);
        return b;
    }

    /** Text-like bytes from a linear congruential generator: words from a small alphabet. */
    static byte[] sample(int size, int seed) {
        byte[] b = new byte[size];
        long x = seed;
        for (int i = 0; i < size; i++) {
            x = (x * 6364136223846793005L + 1442695040888963407L);
            int r = (int) (x >>> 33);
            b[i] = (byte) (r % 7 == 0 ? ' ' : 'a' + r % 11);
        }
        return b;
    }
}
