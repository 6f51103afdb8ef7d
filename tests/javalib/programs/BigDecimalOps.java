import java.math.BigDecimal;
import java.math.BigInteger;

/**
 * Seeded random operations of java.math.BigDecimal with its non-negative scales: texts and
 * doubles read, the arithmetic, division and rescaling under every rounding mode, the point
 * moves, order, equality, hashes and the conversions, and the refused cases. Argument: rounds.
 */
public class BigDecimalOps {
    private static long state = 0x9e3779b97f4a7c15L;

    static long next() {
        state ^= state << 13;
        state ^= state >>> 7;
        state ^= state << 17;
        return state;
    }

    static int below(int n) { return (int) ((next() >>> 33) % n); }

    static String digits(int n) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) b.append((char) ('0' + below(10)));
        return b.toString();
    }

    /** A decimal of up to 40 digits and up to 25 places, now and then small, zero or with trailing zeros. */
    static BigDecimal operand() {
        int kind = below(8);
        if (kind == 0) return BigDecimal.valueOf(below(7) - 3, below(3));
        String text = (below(2) == 0 ? "-" : "") + digits(1 + below(kind == 1 ? 3 : 40));
        BigDecimal d = new BigDecimal(new BigInteger(text), below(26));
        return kind == 2 ? d.setScale(d.scale() + below(5)) : d;
    }

    /** Unscaled value and scale, and the text where later JDKs print it the same way. */
    static String show(BigDecimal d) {
        String s = d.unscaledValue() + "/" + d.scale();
        int adjusted = -d.scale() + (d.unscaledValue().abs().toString().length() - 1);
        return adjusted >= -6 ? s + " " + d : s;
    }

    static StringBuffer line;

    static void op(String name, BigDecimal a, BigDecimal b, int scale, int mode) {
        try {
            BigDecimal r;
            if (name.equals("div3")) r = a.divide(b, scale, mode);
            else if (name.equals("div2")) r = a.divide(b, mode);
            else r = a.setScale(scale, mode);
            line.append(' ').append(show(r));
        } catch (ArithmeticException e) {
            // Later JDKs word division by zero in several ways; 1.4 said "Division by zero".
            line.append(" [").append(b != null && b.signum() == 0 ? "zero" : e.getMessage()).append(']');
        }
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 200;
        for (int round = 0; round < rounds; round++) {
            BigDecimal a = operand(), b = operand();
            line = new StringBuffer(round + ": " + show(a) + " " + show(b));
            line.append(" | ").append(show(a.add(b))).append(' ').append(show(a.subtract(b))).append(' ').append(show(a.multiply(b)));
            line.append(" | ").append(a.compareTo(b)).append(' ').append(a.equals(b)).append(' ').append(a.hashCode())
                .append(' ').append(show(a.min(b))).append(' ').append(show(a.max(b))).append(' ').append(a.signum())
                .append(' ').append(show(a.negate())).append(' ').append(show(a.abs()));
            line.append(" | ").append(a.toBigInteger()).append(' ').append(a.intValue()).append(' ').append(a.longValue())
                .append(' ').append(Long.toHexString(Double.doubleToLongBits(a.doubleValue())))
                .append(' ').append(Integer.toHexString(Float.floatToIntBits(a.floatValue())));
            int n = below(30);
            line.append(" | ").append(show(a.movePointLeft(n))).append(' ').append(show(a.movePointRight(n)));
            int scale = below(30);
            for (int mode = 0; mode < 8; mode++) {
                line.append(" |").append(mode);
                op("div3", a, b, scale, mode);
                op("div2", a, b, 0, mode);
                op("scale", a, null, below(a.scale() + 3), mode);
            }
            System.out.println(line);

            // Texts: digits with a point anywhere, and exponents that keep the scale at zero or more.
            String d = digits(1 + below(30));
            int point = below(d.length() + 1);
            String text = (below(3) == 0 ? "-" : "") + d.substring(0, point) + (below(4) == 0 ? "" : ".") + d.substring(point);
            if (below(3) == 0) {
                int places = text.indexOf('.') < 0 ? 0 : text.length() - text.indexOf('.') - 1;
                text += (below(2) == 0 ? "e" : "E") + (below(2) == 0 ? "-" : "") + below(places + 1);
            }
            double x = Double.longBitsToDouble(next());
            if (Double.isNaN(x) || Double.isInfinite(x) || below(3) == 0) x = (below(2000) - 1000) / 64.0;
            StringBuffer t = new StringBuffer("text " + text);
            try {
                t.append(" -> ").append(show(new BigDecimal(text)));
            } catch (NumberFormatException e) {
                t.append(" refused");
            }
            t.append(" double ").append(Long.toHexString(Double.doubleToLongBits(x))).append(" -> ").append(show(new BigDecimal(x)));
            System.out.println(t);
        }

        String[] bad = { "", "-", ".", "1.2.3", "12a", "1e", "e5", "--1", "1e+", "1e--2" };
        for (int i = 0; i < bad.length; i++) {
            try {
                System.out.println("'" + bad[i] + "' -> " + show(new BigDecimal(bad[i])));
            } catch (NumberFormatException e) {
                System.out.println("'" + bad[i] + "' refused");
            }
        }
        double[] odd = { Double.NaN, Double.POSITIVE_INFINITY, 0.1, -0.0, 100.0, Double.MIN_VALUE };
        for (int i = 0; i < odd.length; i++) {
            try {
                System.out.println(odd[i] + " -> " + show(new BigDecimal(odd[i])));
            } catch (NumberFormatException e) {
                System.out.println(odd[i] + ": " + e.getMessage());
            }
        }
        BigDecimal one = BigDecimal.valueOf(1);
        try {
            one.divide(BigDecimal.valueOf(0), 2, BigDecimal.ROUND_UP);
        } catch (ArithmeticException e) {
            System.out.println("divide: " + e.getClass().getName());
        }
        try {
            one.divide(one, 2, 8);
        } catch (IllegalArgumentException e) {
            System.out.println("mode: " + e.getMessage());
        }
        try {
            one.compareTo((Object) "1");
        } catch (ClassCastException e) {
            System.out.println("compared with a string");
        }
        System.out.println(new BigDecimal("2.0").equals(new BigDecimal("2.00")) + " " + new BigDecimal("2.0").compareTo(new BigDecimal("2.00")));
    }
}
