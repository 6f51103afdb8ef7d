import java.util.Random;

/** Seeded floats and doubles in both directions: "D"/"F" lines carry number text, "P" lines parse results as bits. */
public class NumberText {
    public static void main(String[] args) {
        int n = args.length > 0 ? Integer.parseInt(args[0]) : 20000;
        Random r = new Random(90);
        for (int i = 0; i < n; i++) {
            long bits = r.nextLong();
            double d = Double.longBitsToDouble(bits);
            if (d != d) d = i;
            float f = Float.intBitsToFloat((int) bits);
            if (f != f) f = i;
            double scaled = r.nextDouble() * power(r.nextInt(40) - 20);
            System.out.println("D " + Double.toString(d));
            System.out.println("D " + scaled);
            System.out.println("F " + Float.toString(f));
            System.out.println("F " + (float) scaled);
            String text = r.nextInt(1000000) + "." + r.nextInt(1000000) + "e" + (r.nextInt(660) - 330);
            System.out.println("P " + text + " " + Long.toHexString(Double.doubleToLongBits(Double.parseDouble(text)))
                + " " + Integer.toHexString(Float.floatToIntBits(Float.parseFloat(text))));
            String round = Double.toString(d);
            if (Double.doubleToLongBits(Double.parseDouble(round)) != Double.doubleToLongBits(d))
                System.out.println("X double text does not read back: " + round);
            String fround = Float.toString(f);
            if (Float.floatToIntBits(Float.parseFloat(fround)) != Float.floatToIntBits(f))
                System.out.println("X float text does not read back: " + fround);
        }
        String[] edges = {"0", "-0", "1e23", "4.9E-324", "2.4703282292062327E-324", "2.4703282292062328E-324",
            "1.7976931348623157E308", "1.7976931348623158E308", "1.7976931348623159E308", "0.001", "1.0E7",
            "9999999.0", "00.00100", "1.", ".5", "1.4E-45", "3.4028235E38", "3.4028236E38", "7.006492321624085e-46",
            "7.006492321624086e-46", "2.2250738585072012e-308", "2.2250738585072011e-308", " 12.5f ", "-Infinity",
            "NaN", "+3.25D", "123456789012345678901234567890e-40"};
        for (int i = 0; i < edges.length; i++) {
            double d = Double.parseDouble(edges[i]);
            float f = Float.parseFloat(edges[i]);
            System.out.println("E " + edges[i] + " " + Long.toHexString(Double.doubleToLongBits(d)) + " "
                + Integer.toHexString(Float.floatToIntBits(f)));
            System.out.println("D " + d);
            System.out.println("F " + f);
        }
        String[] bad = {"", "e5", ".", "1e", "--1", "1.5x", "0x10"};
        for (int i = 0; i < bad.length; i++) {
            try {
                System.out.println("parsed " + Double.parseDouble(bad[i]));
            } catch (NumberFormatException e) {
                System.out.println("NFE " + e.getMessage());
            }
        }
        long[] longs = {0, 1, -1, Long.MAX_VALUE, Long.MIN_VALUE, 1234567890123L};
        for (int i = 0; i < longs.length; i++) {
            long l = longs[i];
            System.out.println(l + " " + Long.toString(l, 36) + " " + Long.toString(l, 2) + " " + Long.toHexString(l)
                + " " + Long.toOctalString(l) + " " + Long.parseLong(Long.toString(l, 7), 7));
            int k = (int) l;
            System.out.println(k + " " + Integer.toString(k, 36) + " " + Integer.toBinaryString(k) + " "
                + Integer.toHexString(k) + " " + Integer.toOctalString(k) + " " + Integer.parseInt(Integer.toString(k, 5), 5));
        }
        System.out.println(Integer.decode("0x7f") + " " + Integer.decode("-#10") + " " + Integer.decode("010")
            + " " + Short.parseShort("-32768") + " " + Byte.parseByte("7f", 16) + " " + Long.decode("-0X8000000000000000"));
        System.out.println(Math.sqrt(2) + " " + Math.sqrt(1e-310) + " " + Math.floor(-0.5) + " " + Math.ceil(-0.5)
            + " " + Math.rint(2.5) + " " + Math.round(-2.5) + " " + Math.round(2.5f) + " " + Math.max(-0.0, 0.0)
            + " " + Math.min(-0.0, 0.0) + " " + Math.abs(-7.25f));
        for (int i = 0; i < 2000; i++) {
            double x = r.nextDouble() * power(r.nextInt(600) - 300);
            System.out.println("Q " + Long.toHexString(Double.doubleToLongBits(Math.sqrt(x))));
        }
    }
    private static double power(int e) {
        double p = 1;
        for (int i = 0; i < Math.abs(e); i++) p *= 10;
        return e < 0 ? 1 / p : p;
    }
}
