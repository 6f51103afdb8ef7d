/**
 * Character natives: the edge cases below, then one line for every UTF-16 code unit with what
 * each native answers for it, which tests/native/character_expect.py compares with what the
 * Unicode character database says.
 */
public class CharacterTest {
    static void edges() {
        Check.eq("isLetter('A')", Character.isLetter('A'), true);
        Check.eq("isDigit('0')", Character.isDigit('0'), true);
        Check.eq("isJavaIdentifierStart('$')", Character.isJavaIdentifierStart('$'), true);
        Check.eq("isJavaIdentifierStart('_')", Character.isJavaIdentifierStart('_'), true);
        Check.eq("isUnicodeIdentifierStart('$')", Character.isUnicodeIdentifierStart('$'), false);
        Check.eq("isUnicodeIdentifierStart('_')", Character.isUnicodeIdentifierStart('_'), false);
        Check.eq("isJavaIdentifierPart(U+0000)", Character.isJavaIdentifierPart('\u0000'), true);
        Check.eq("toUpperCase(U+00B5)", Character.toUpperCase('\u00b5'), 0x039c);
        Check.eq("toUpperCase(U+00FF)", Character.toUpperCase('\u00ff'), 0x0178);
        Check.eq("toLowerCase(U+0130)", Character.toLowerCase('\u0130'), 0x0069);
        Check.eq("toLowerCase(U+212A)", Character.toLowerCase('\u212a'), 0x006b);
        Check.eq("toUpperCase(U+00DF)", Character.toUpperCase('\u00df'), 0x00df);
        Check.eq("toUpperCase(U+1F80)", Character.toUpperCase('\u1f80'), 0x1f88);
        Check.eq("toTitleCase(U+01C4)", Character.toTitleCase('\u01c4'), 0x01c5);
        Check.eq("toTitleCase(U+01C6)", Character.toTitleCase('\u01c6'), 0x01c5);
        Check.eq("toTitleCase(U+01C5)", Character.toTitleCase('\u01c5'), 0x01c5);
        Check.eq("toTitleCase('a')", Character.toTitleCase('a'), 'A');
        Check.eq("digit('7', 10)", Character.digit('7', 10), 7);
        Check.eq("digit('a', 16)", Character.digit('a', 16), 10);
        Check.eq("digit('z', 36)", Character.digit('z', 36), 35);
        Check.eq("digit('a', 10)", Character.digit('a', 10), -1);
        Check.eq("digit('1', 37)", Character.digit('1', 37), -1);
        Check.eq("digit('1', 1)", Character.digit('1', 1), -1);
        Check.eq("digit('0', 2)", Character.digit('0', 2), 0);
        Check.eq("digit(U+0663, 10)", Character.digit('\u0663', 10), 3);
        Check.eq("getNumericValue(U+216F)", Character.getNumericValue('\u216f'), 1000);
        Check.eq("getNumericValue(U+00BD)", Character.getNumericValue('\u00bd'), -2);
        Check.eq("getNumericValue('Z')", Character.getNumericValue('Z'), 35);
        Check.eq("getNumericValue('%')", Character.getNumericValue('%'), -1);
        Check.eq("forDigit(11, 16)", Character.forDigit(11, 16), 'b');
        Check.eq("forDigit(10, 10)", Character.forDigit(10, 10), 0);
        Check.eq("forDigit(5, 1)", Character.forDigit(5, 1), 0);
        Check.eq("forDigit(-1, 10)", Character.forDigit(-1, 10), 0);
        Check.eq("forDigit(35, 36)", Character.forDigit(35, 36), 'z');
        Check.eq("forDigit(0, 37)", Character.forDigit(0, 37), 0);
        Check.eq("getDirectionality(U+202B)", Character.getDirectionality('\u202b'), 16);
        Check.eq("getDirectionality(U+202A)", Character.getDirectionality('\u202a'), 14);
        Check.eq("getDirectionality(U+0378)", Character.getDirectionality('\u0378'), -1);
        Check.eq("isMirrored('(')", Character.isMirrored('('), true);
        Check.eq("isSpace(U+00A0)", Character.isSpace('\u00a0'), false);
        Check.eq("isSpaceChar(U+00A0)", Character.isSpaceChar('\u00a0'), true);
        Check.eq("isWhitespace(U+00A0)", Character.isWhitespace('\u00a0'), false);
        Check.eq("U+0220 undefined", Character.isDefined('\u0220'), false);
        Check.eq("U+03F4 undefined", Character.isDefined('\u03f4'), false);
        Check.eq("U+4E00 defined", Character.isDefined('\u4e00'), true);
        Check.eq("U+9FA5 defined", Character.isDefined('\u9fa5'), true);
        Check.eq("U+9FA6 undefined", Character.isDefined('\u9fa6'), false);
        Check.eq("U+FFFF undefined", Character.isDefined('\uffff'), false);
        Check.eq("surrogate type", Character.getType('\ud800'), Character.SURROGATE);
        Check.eq("private use type", Character.getType('\ue000'), Character.PRIVATE_USE);
    }

    static final String HEX = "0123456789abcdef";

    static void hex4(StringBuffer b, int v) {
        for (int shift = 12; shift >= 0; shift -= 4) b.append(HEX.charAt((v >> shift) & 15));
    }

    static void dump() {
        StringBuffer b = new StringBuffer(96);
        for (int i = 0; i <= 0xffff; i++) {
            char c = (char) i;
            b.setLength(0);
            b.append("U+");
            hex4(b, i);
            b.append(' ').append(Character.getType(c));
            b.append(' ').append(Character.digit(c, 36));
            b.append(' ').append(Character.getNumericValue(c));
            b.append(' ').append(Character.getDirectionality(c));
            b.append(' ');
            hex4(b, Character.toUpperCase(c));
            b.append(' ');
            hex4(b, Character.toLowerCase(c));
            b.append(' ');
            hex4(b, Character.toTitleCase(c));
            b.append(' ');
            boolean[] flags = {Character.isLowerCase(c), Character.isUpperCase(c), Character.isTitleCase(c),
                               Character.isDigit(c), Character.isDefined(c), Character.isLetter(c),
                               Character.isLetterOrDigit(c), Character.isJavaIdentifierStart(c),
                               Character.isJavaIdentifierPart(c), Character.isUnicodeIdentifierStart(c),
                               Character.isUnicodeIdentifierPart(c), Character.isIdentifierIgnorable(c),
                               Character.isSpaceChar(c), Character.isWhitespace(c), Character.isISOControl(c),
                               Character.isSpace(c), Character.isMirrored(c)};
            for (int f = 0; f < flags.length; f++) b.append(flags[f] ? '1' : '0');
            System.out.println(b.toString());
        }
    }

    public static void main(String[] args) {
        edges();
        dump();
        Check.done();
    }
}
