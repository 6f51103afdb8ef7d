package java.math;

/**
 * An immutable decimal: an unscaled BigInteger and a scale of zero or more, the value
 * unscaled / 10^scale. Results that need rounding take one of the eight rounding modes.
 */
public class BigDecimal extends Number implements Comparable {
    public static final int ROUND_UP = 0;
    public static final int ROUND_DOWN = 1;
    public static final int ROUND_CEILING = 2;
    public static final int ROUND_FLOOR = 3;
    public static final int ROUND_HALF_UP = 4;
    public static final int ROUND_HALF_DOWN = 5;
    public static final int ROUND_HALF_EVEN = 6;
    public static final int ROUND_UNNECESSARY = 7;

    private static final BigInteger TEN = BigInteger.valueOf(10);

    private final BigInteger intVal;
    private final int scale;

    public BigDecimal(BigInteger unscaledVal, int scale) {
        if (scale < 0) throw new NumberFormatException("Negative scale");
        intVal = unscaledVal;
        this.scale = scale;
    }
    public BigDecimal(BigInteger val) { this(val, 0); }

    /**
     * The value of a decimal text: an optional minus sign, digits with an optional point among
     * or after them, an optional exponent ("e" or "E" and a signed integer). An exponent that
     * leaves a negative scale is carried into the unscaled value.
     */
    public BigDecimal(String val) {
        int length = val.length();
        int exp = val.indexOf('e');
        if (exp < 0) exp = val.indexOf('E');
        long exponent = 0;
        if (exp >= 0) {
            String e = val.substring(exp + 1);
            if (e.startsWith("+")) e = e.substring(1);
            if (e.length() == 0 || e.startsWith("+") || e.startsWith("-") && e.length() == 1) throw new NumberFormatException();
            exponent = Integer.parseInt(e);
            length = exp;
        }
        String mantissa = val.substring(0, length);
        int start = mantissa.startsWith("-") ? 1 : 0;
        int point = mantissa.indexOf('.');
        String digits;
        int fraction;
        if (point < 0) {
            digits = mantissa.substring(start);
            fraction = 0;
        } else {
            if (mantissa.indexOf('.', point + 1) >= 0) throw new NumberFormatException();
            digits = mantissa.substring(start, point) + mantissa.substring(point + 1);
            fraction = mantissa.length() - point - 1;
        }
        if (digits.length() == 0) throw new NumberFormatException();
        for (int i = 0; i < digits.length(); i++)
            if (Character.digit(digits.charAt(i), 10) < 0) throw new NumberFormatException();
        BigInteger unscaled = new BigInteger(digits);
        if (start == 1) unscaled = unscaled.negate();
        long s = fraction - exponent;
        if (s > Integer.MAX_VALUE || s < -Integer.MAX_VALUE) throw new NumberFormatException("Scale out of range");
        if (s < 0) {
            unscaled = unscaled.multiply(TEN.pow((int) -s));
            s = 0;
        }
        intVal = unscaled;
        scale = (int) s;
    }

    /** The exact value of the double: scale 0 for an integer, else as many places as its binary fraction needs. */
    public BigDecimal(double val) {
        if (Double.isInfinite(val) || Double.isNaN(val)) throw new NumberFormatException("Infinite or NaN");
        long bits = Double.doubleToLongBits(val);
        int sign = bits < 0 ? -1 : 1;
        int exponent = (int) ((bits >> 52) & 0x7ff);
        long significand = exponent == 0 ? (bits & ((1L << 52) - 1)) << 1 : (bits & ((1L << 52) - 1)) | (1L << 52);
        exponent -= 1075;
        if (significand == 0) {
            intVal = BigInteger.ZERO;
            scale = 0;
            return;
        }
        while ((significand & 1) == 0) {
            significand >>= 1;
            exponent++;
        }
        BigInteger m = BigInteger.valueOf(sign * significand);
        if (exponent >= 0) {
            intVal = m.shiftLeft(exponent);
            scale = 0;
        } else {
            // m / 2^-e = m * 5^-e / 10^-e
            intVal = m.multiply(BigInteger.valueOf(5).pow(-exponent));
            scale = -exponent;
        }
    }

    public static BigDecimal valueOf(long unscaledVal, int scale) { return new BigDecimal(BigInteger.valueOf(unscaledVal), scale); }
    public static BigDecimal valueOf(long val) { return valueOf(val, 0); }

    /** The unscaled value at a larger scale. */
    private BigInteger at(int newScale) {
        return newScale == scale ? intVal : intVal.multiply(TEN.pow(newScale - scale));
    }

    public BigDecimal add(BigDecimal val) {
        int s = Math.max(scale, val.scale);
        return new BigDecimal(at(s).add(val.at(s)), s);
    }
    public BigDecimal subtract(BigDecimal val) {
        int s = Math.max(scale, val.scale);
        return new BigDecimal(at(s).subtract(val.at(s)), s);
    }
    public BigDecimal multiply(BigDecimal val) {
        long s = (long) scale + val.scale;
        if (s > Integer.MAX_VALUE) throw new ArithmeticException("Scale out of range");
        return new BigDecimal(intVal.multiply(val.intVal), (int) s);
    }

    /** This / val at the given scale, rounded as roundingMode says. */
    public BigDecimal divide(BigDecimal val, int scale, int roundingMode) {
        if (roundingMode < ROUND_UP || roundingMode > ROUND_UNNECESSARY) throw new IllegalArgumentException("Invalid rounding mode");
        if (scale < 0) throw new ArithmeticException("Negative scale");
        if (val.signum() == 0) throw new ArithmeticException("Division by zero");
        // this / val * 10^scale = intVal * 10^(scale + val.scale - this.scale) / val.intVal
        long shift = (long) scale + val.scale - this.scale;
        BigInteger dividend = intVal, divisor = val.intVal;
        if (shift > 0) dividend = dividend.multiply(TEN.pow((int) shift));
        else if (shift < 0) divisor = divisor.multiply(TEN.pow((int) -shift));
        return new BigDecimal(divideRounded(dividend, divisor, roundingMode), scale);
    }
    public BigDecimal divide(BigDecimal val, int roundingMode) { return divide(val, scale, roundingMode); }

    /** The quotient rounded by the mode; ArithmeticException for a remainder under ROUND_UNNECESSARY. */
    private static BigInteger divideRounded(BigInteger dividend, BigInteger divisor, int mode) {
        BigInteger[] qr = dividend.divideAndRemainder(divisor);
        BigInteger q = qr[0], r = qr[1];
        if (r.signum() == 0) return q;
        int sign = dividend.signum() * divisor.signum();
        boolean away;
        switch (mode) {
        case ROUND_UP: away = true; break;
        case ROUND_DOWN: away = false; break;
        case ROUND_CEILING: away = sign > 0; break;
        case ROUND_FLOOR: away = sign < 0; break;
        case ROUND_UNNECESSARY: throw new ArithmeticException("Rounding necessary");
        default: {
            int half = r.abs().shiftLeft(1).compareTo(divisor.abs());
            if (half != 0) away = half > 0;
            else away = mode == ROUND_HALF_UP || mode == ROUND_HALF_EVEN && q.testBit(0);
        }
        }
        return away ? q.add(BigInteger.valueOf(sign)) : q;
    }

    public BigDecimal abs() { return signum() < 0 ? negate() : this; }
    public BigDecimal negate() { return new BigDecimal(intVal.negate(), scale); }
    public int signum() { return intVal.signum(); }
    public int scale() { return scale; }
    public BigInteger unscaledValue() { return intVal; }

    public BigDecimal setScale(int scale, int roundingMode) {
        if (roundingMode < ROUND_UP || roundingMode > ROUND_UNNECESSARY) throw new IllegalArgumentException("Invalid rounding mode");
        if (scale < 0) throw new ArithmeticException("Negative scale");
        if (scale >= this.scale) return new BigDecimal(at(scale), scale);
        return new BigDecimal(divideRounded(intVal, TEN.pow(this.scale - scale), roundingMode), scale);
    }
    public BigDecimal setScale(int scale) { return setScale(scale, ROUND_UNNECESSARY); }

    /** This times 10^-n, at the scale max(scale + n, 0). */
    public BigDecimal movePointLeft(int n) {
        long s = (long) scale + n;
        if (s >= 0) return new BigDecimal(intVal, (int) s);
        return new BigDecimal(intVal.multiply(TEN.pow((int) -s)), 0);
    }
    public BigDecimal movePointRight(int n) {
        long s = (long) scale - n;
        if (s >= 0) return new BigDecimal(intVal, (int) s);
        return new BigDecimal(intVal.multiply(TEN.pow((int) -s)), 0);
    }

    public int compareTo(BigDecimal val) {
        int s = Math.max(scale, val.scale);
        return at(s).compareTo(val.at(s));
    }
    public int compareTo(Object o) { return compareTo((BigDecimal) o); }

    /** Equal in value and in scale (2.0 is not 2.00). */
    public boolean equals(Object x) {
        if (!(x instanceof BigDecimal)) return false;
        BigDecimal d = (BigDecimal) x;
        return scale == d.scale && intVal.equals(d.intVal);
    }
    public int hashCode() { return 31 * intVal.hashCode() + scale; }

    public BigDecimal min(BigDecimal val) { return compareTo(val) <= 0 ? this : val; }
    public BigDecimal max(BigDecimal val) { return compareTo(val) >= 0 ? this : val; }

    /** The digits of the unscaled value with a point before the last scale of them. */
    public String toString() {
        if (scale == 0) return intVal.toString();
        String digits = intVal.abs().toString();
        StringBuffer b = new StringBuffer(digits.length() + scale + 3);
        if (intVal.signum() < 0) b.append('-');
        int point = digits.length() - scale;
        if (point <= 0) {
            b.append("0.");
            for (int i = point; i < 0; i++) b.append('0');
            b.append(digits);
        } else {
            b.append(digits.substring(0, point)).append('.').append(digits.substring(point));
        }
        return b.toString();
    }

    public BigInteger toBigInteger() { return scale == 0 ? intVal : intVal.divide(TEN.pow(scale)); }
    public int intValue() { return toBigInteger().intValue(); }
    public long longValue() { return toBigInteger().longValue(); }
    public float floatValue() { return Float.parseFloat(toString()); }
    public double doubleValue() { return Double.parseDouble(toString()); }
}
