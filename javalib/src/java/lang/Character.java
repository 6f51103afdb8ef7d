package java.lang;

/** A boxed char (instance word 0), and the classification of UTF-16 code units. */
public final class Character implements java.io.Serializable, Comparable {
    public static final Class TYPE = Class.getPrimitiveClass("char");
    public static final char MIN_VALUE = '\u0000';
    public static final char MAX_VALUE = '\uffff';
    public static final int MIN_RADIX = 2;
    public static final int MAX_RADIX = 36;

    public static final byte UNASSIGNED = 0, UPPERCASE_LETTER = 1, LOWERCASE_LETTER = 2,
            TITLECASE_LETTER = 3, MODIFIER_LETTER = 4, OTHER_LETTER = 5, NON_SPACING_MARK = 6,
            ENCLOSING_MARK = 7, COMBINING_SPACING_MARK = 8, DECIMAL_DIGIT_NUMBER = 9,
            LETTER_NUMBER = 10, OTHER_NUMBER = 11, SPACE_SEPARATOR = 12, LINE_SEPARATOR = 13,
            PARAGRAPH_SEPARATOR = 14, CONTROL = 15, FORMAT = 16, PRIVATE_USE = 18, SURROGATE = 19,
            DASH_PUNCTUATION = 20, START_PUNCTUATION = 21, END_PUNCTUATION = 22,
            CONNECTOR_PUNCTUATION = 23, OTHER_PUNCTUATION = 24, MATH_SYMBOL = 25,
            CURRENCY_SYMBOL = 26, MODIFIER_SYMBOL = 27, OTHER_SYMBOL = 28,
            INITIAL_QUOTE_PUNCTUATION = 29, FINAL_QUOTE_PUNCTUATION = 30;
    public static final byte DIRECTIONALITY_UNDEFINED = -1, DIRECTIONALITY_LEFT_TO_RIGHT = 0,
            DIRECTIONALITY_RIGHT_TO_LEFT = 1, DIRECTIONALITY_RIGHT_TO_LEFT_ARABIC = 2,
            DIRECTIONALITY_EUROPEAN_NUMBER = 3, DIRECTIONALITY_EUROPEAN_NUMBER_SEPARATOR = 4,
            DIRECTIONALITY_EUROPEAN_NUMBER_TERMINATOR = 5, DIRECTIONALITY_ARABIC_NUMBER = 6,
            DIRECTIONALITY_COMMON_NUMBER_SEPARATOR = 7, DIRECTIONALITY_NONSPACING_MARK = 8,
            DIRECTIONALITY_BOUNDARY_NEUTRAL = 9, DIRECTIONALITY_PARAGRAPH_SEPARATOR = 10,
            DIRECTIONALITY_SEGMENT_SEPARATOR = 11, DIRECTIONALITY_WHITESPACE = 12,
            DIRECTIONALITY_OTHER_NEUTRALS = 13, DIRECTIONALITY_LEFT_TO_RIGHT_EMBEDDING = 14,
            DIRECTIONALITY_LEFT_TO_RIGHT_OVERRIDE = 15, DIRECTIONALITY_RIGHT_TO_LEFT_EMBEDDING = 16,
            DIRECTIONALITY_RIGHT_TO_LEFT_OVERRIDE = 17, DIRECTIONALITY_POP_DIRECTIONAL_FORMAT = 18;

    private final char value;

    public Character(char value) { this.value = value; }
    public char charValue() { return value; }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Character && ((Character) o).value == value; }
    public int compareTo(Character other) { return value - other.value; }
    public int compareTo(Object other) { return compareTo((Character) other); }
    public String toString() { return String.valueOf(value); }
    public static String toString(char c) { return String.valueOf(c); }

    public static native boolean isLowerCase(char ch);
    public static native boolean isUpperCase(char ch);
    public static native boolean isTitleCase(char ch);
    public static native boolean isDigit(char ch);
    public static native boolean isDefined(char ch);
    public static native boolean isLetter(char ch);
    public static native boolean isLetterOrDigit(char ch);
    public static native boolean isJavaIdentifierStart(char ch);
    public static native boolean isJavaIdentifierPart(char ch);
    public static native boolean isUnicodeIdentifierStart(char ch);
    public static native boolean isUnicodeIdentifierPart(char ch);
    public static native boolean isIdentifierIgnorable(char ch);
    public static native char toLowerCase(char ch);
    public static native char toUpperCase(char ch);
    public static native char toTitleCase(char ch);
    public static native int digit(char ch, int radix);
    public static native int getNumericValue(char ch);
    /** @deprecated as in the platform: only the five ASCII blanks. */
    public static native boolean isSpace(char ch);
    public static native boolean isSpaceChar(char ch);
    public static native boolean isWhitespace(char ch);
    public static native boolean isISOControl(char ch);
    public static native int getType(char ch);
    public static native char forDigit(int digit, int radix);
    public static native byte getDirectionality(char ch);
    public static native boolean isMirrored(char ch);
    /** The upper case, or U+FFFF when it is more than one character. */
    static native char toUpperCaseEx(char ch);
    public static boolean isJavaLetter(char ch) { return isJavaIdentifierStart(ch); }
    public static boolean isJavaLetterOrDigit(char ch) { return isJavaIdentifierPart(ch); }
}
