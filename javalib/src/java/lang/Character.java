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

    /** A named set of characters. */
    public static class Subset {
        private final String name;

        protected Subset(String name) {
            if (name == null) throw new NullPointerException("name");
            this.name = name;
        }
        public final boolean equals(Object obj) { return this == obj; }
        public final int hashCode() { return super.hashCode(); }
        public final String toString() { return name; }
    }

    /** The blocks of the Unicode 3.0 character set. */
    public static final class UnicodeBlock extends Subset {
        private UnicodeBlock(String name) { super(name); }

        public static final UnicodeBlock BASIC_LATIN = new UnicodeBlock("BASIC_LATIN");
        public static final UnicodeBlock LATIN_1_SUPPLEMENT = new UnicodeBlock("LATIN_1_SUPPLEMENT");
        public static final UnicodeBlock LATIN_EXTENDED_A = new UnicodeBlock("LATIN_EXTENDED_A");
        public static final UnicodeBlock LATIN_EXTENDED_B = new UnicodeBlock("LATIN_EXTENDED_B");
        public static final UnicodeBlock IPA_EXTENSIONS = new UnicodeBlock("IPA_EXTENSIONS");
        public static final UnicodeBlock SPACING_MODIFIER_LETTERS = new UnicodeBlock("SPACING_MODIFIER_LETTERS");
        public static final UnicodeBlock COMBINING_DIACRITICAL_MARKS = new UnicodeBlock("COMBINING_DIACRITICAL_MARKS");
        public static final UnicodeBlock GREEK = new UnicodeBlock("GREEK");
        public static final UnicodeBlock CYRILLIC = new UnicodeBlock("CYRILLIC");
        public static final UnicodeBlock ARMENIAN = new UnicodeBlock("ARMENIAN");
        public static final UnicodeBlock HEBREW = new UnicodeBlock("HEBREW");
        public static final UnicodeBlock ARABIC = new UnicodeBlock("ARABIC");
        public static final UnicodeBlock SYRIAC = new UnicodeBlock("SYRIAC");
        public static final UnicodeBlock THAANA = new UnicodeBlock("THAANA");
        public static final UnicodeBlock DEVANAGARI = new UnicodeBlock("DEVANAGARI");
        public static final UnicodeBlock BENGALI = new UnicodeBlock("BENGALI");
        public static final UnicodeBlock GURMUKHI = new UnicodeBlock("GURMUKHI");
        public static final UnicodeBlock GUJARATI = new UnicodeBlock("GUJARATI");
        public static final UnicodeBlock ORIYA = new UnicodeBlock("ORIYA");
        public static final UnicodeBlock TAMIL = new UnicodeBlock("TAMIL");
        public static final UnicodeBlock TELUGU = new UnicodeBlock("TELUGU");
        public static final UnicodeBlock KANNADA = new UnicodeBlock("KANNADA");
        public static final UnicodeBlock MALAYALAM = new UnicodeBlock("MALAYALAM");
        public static final UnicodeBlock SINHALA = new UnicodeBlock("SINHALA");
        public static final UnicodeBlock THAI = new UnicodeBlock("THAI");
        public static final UnicodeBlock LAO = new UnicodeBlock("LAO");
        public static final UnicodeBlock TIBETAN = new UnicodeBlock("TIBETAN");
        public static final UnicodeBlock MYANMAR = new UnicodeBlock("MYANMAR");
        public static final UnicodeBlock GEORGIAN = new UnicodeBlock("GEORGIAN");
        public static final UnicodeBlock HANGUL_JAMO = new UnicodeBlock("HANGUL_JAMO");
        public static final UnicodeBlock ETHIOPIC = new UnicodeBlock("ETHIOPIC");
        public static final UnicodeBlock CHEROKEE = new UnicodeBlock("CHEROKEE");
        public static final UnicodeBlock UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS = new UnicodeBlock("UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS");
        public static final UnicodeBlock OGHAM = new UnicodeBlock("OGHAM");
        public static final UnicodeBlock RUNIC = new UnicodeBlock("RUNIC");
        public static final UnicodeBlock KHMER = new UnicodeBlock("KHMER");
        public static final UnicodeBlock MONGOLIAN = new UnicodeBlock("MONGOLIAN");
        public static final UnicodeBlock LATIN_EXTENDED_ADDITIONAL = new UnicodeBlock("LATIN_EXTENDED_ADDITIONAL");
        public static final UnicodeBlock GREEK_EXTENDED = new UnicodeBlock("GREEK_EXTENDED");
        public static final UnicodeBlock GENERAL_PUNCTUATION = new UnicodeBlock("GENERAL_PUNCTUATION");
        public static final UnicodeBlock SUPERSCRIPTS_AND_SUBSCRIPTS = new UnicodeBlock("SUPERSCRIPTS_AND_SUBSCRIPTS");
        public static final UnicodeBlock CURRENCY_SYMBOLS = new UnicodeBlock("CURRENCY_SYMBOLS");
        public static final UnicodeBlock COMBINING_MARKS_FOR_SYMBOLS = new UnicodeBlock("COMBINING_MARKS_FOR_SYMBOLS");
        public static final UnicodeBlock LETTERLIKE_SYMBOLS = new UnicodeBlock("LETTERLIKE_SYMBOLS");
        public static final UnicodeBlock NUMBER_FORMS = new UnicodeBlock("NUMBER_FORMS");
        public static final UnicodeBlock ARROWS = new UnicodeBlock("ARROWS");
        public static final UnicodeBlock MATHEMATICAL_OPERATORS = new UnicodeBlock("MATHEMATICAL_OPERATORS");
        public static final UnicodeBlock MISCELLANEOUS_TECHNICAL = new UnicodeBlock("MISCELLANEOUS_TECHNICAL");
        public static final UnicodeBlock CONTROL_PICTURES = new UnicodeBlock("CONTROL_PICTURES");
        public static final UnicodeBlock OPTICAL_CHARACTER_RECOGNITION = new UnicodeBlock("OPTICAL_CHARACTER_RECOGNITION");
        public static final UnicodeBlock ENCLOSED_ALPHANUMERICS = new UnicodeBlock("ENCLOSED_ALPHANUMERICS");
        public static final UnicodeBlock BOX_DRAWING = new UnicodeBlock("BOX_DRAWING");
        public static final UnicodeBlock BLOCK_ELEMENTS = new UnicodeBlock("BLOCK_ELEMENTS");
        public static final UnicodeBlock GEOMETRIC_SHAPES = new UnicodeBlock("GEOMETRIC_SHAPES");
        public static final UnicodeBlock MISCELLANEOUS_SYMBOLS = new UnicodeBlock("MISCELLANEOUS_SYMBOLS");
        public static final UnicodeBlock DINGBATS = new UnicodeBlock("DINGBATS");
        public static final UnicodeBlock BRAILLE_PATTERNS = new UnicodeBlock("BRAILLE_PATTERNS");
        public static final UnicodeBlock CJK_RADICALS_SUPPLEMENT = new UnicodeBlock("CJK_RADICALS_SUPPLEMENT");
        public static final UnicodeBlock KANGXI_RADICALS = new UnicodeBlock("KANGXI_RADICALS");
        public static final UnicodeBlock IDEOGRAPHIC_DESCRIPTION_CHARACTERS = new UnicodeBlock("IDEOGRAPHIC_DESCRIPTION_CHARACTERS");
        public static final UnicodeBlock CJK_SYMBOLS_AND_PUNCTUATION = new UnicodeBlock("CJK_SYMBOLS_AND_PUNCTUATION");
        public static final UnicodeBlock HIRAGANA = new UnicodeBlock("HIRAGANA");
        public static final UnicodeBlock KATAKANA = new UnicodeBlock("KATAKANA");
        public static final UnicodeBlock BOPOMOFO = new UnicodeBlock("BOPOMOFO");
        public static final UnicodeBlock HANGUL_COMPATIBILITY_JAMO = new UnicodeBlock("HANGUL_COMPATIBILITY_JAMO");
        public static final UnicodeBlock KANBUN = new UnicodeBlock("KANBUN");
        public static final UnicodeBlock BOPOMOFO_EXTENDED = new UnicodeBlock("BOPOMOFO_EXTENDED");
        public static final UnicodeBlock ENCLOSED_CJK_LETTERS_AND_MONTHS = new UnicodeBlock("ENCLOSED_CJK_LETTERS_AND_MONTHS");
        public static final UnicodeBlock CJK_COMPATIBILITY = new UnicodeBlock("CJK_COMPATIBILITY");
        public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A");
        public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS");
        public static final UnicodeBlock YI_SYLLABLES = new UnicodeBlock("YI_SYLLABLES");
        public static final UnicodeBlock YI_RADICALS = new UnicodeBlock("YI_RADICALS");
        public static final UnicodeBlock HANGUL_SYLLABLES = new UnicodeBlock("HANGUL_SYLLABLES");
        public static final UnicodeBlock SURROGATES_AREA = new UnicodeBlock("SURROGATES_AREA");
        public static final UnicodeBlock PRIVATE_USE_AREA = new UnicodeBlock("PRIVATE_USE_AREA");
        public static final UnicodeBlock CJK_COMPATIBILITY_IDEOGRAPHS = new UnicodeBlock("CJK_COMPATIBILITY_IDEOGRAPHS");
        public static final UnicodeBlock ALPHABETIC_PRESENTATION_FORMS = new UnicodeBlock("ALPHABETIC_PRESENTATION_FORMS");
        public static final UnicodeBlock ARABIC_PRESENTATION_FORMS_A = new UnicodeBlock("ARABIC_PRESENTATION_FORMS_A");
        public static final UnicodeBlock COMBINING_HALF_MARKS = new UnicodeBlock("COMBINING_HALF_MARKS");
        public static final UnicodeBlock CJK_COMPATIBILITY_FORMS = new UnicodeBlock("CJK_COMPATIBILITY_FORMS");
        public static final UnicodeBlock SMALL_FORM_VARIANTS = new UnicodeBlock("SMALL_FORM_VARIANTS");
        public static final UnicodeBlock ARABIC_PRESENTATION_FORMS_B = new UnicodeBlock("ARABIC_PRESENTATION_FORMS_B");
        public static final UnicodeBlock SPECIALS = new UnicodeBlock("SPECIALS");
        public static final UnicodeBlock HALFWIDTH_AND_FULLWIDTH_FORMS = new UnicodeBlock("HALFWIDTH_AND_FULLWIDTH_FORMS");

        /** First and last character of each block, in order, and the block. */
        private static final char[] RANGES = {
            '\u0000', '\u007F', '\u0080', '\u00FF', '\u0100', '\u017F', '\u0180', '\u024F',
            '\u0250', '\u02AF', '\u02B0', '\u02FF', '\u0300', '\u036F', '\u0370', '\u03FF',
            '\u0400', '\u04FF', '\u0530', '\u058F', '\u0590', '\u05FF', '\u0600', '\u06FF',
            '\u0700', '\u074F', '\u0780', '\u07BF', '\u0900', '\u097F', '\u0980', '\u09FF',
            '\u0A00', '\u0A7F', '\u0A80', '\u0AFF', '\u0B00', '\u0B7F', '\u0B80', '\u0BFF',
            '\u0C00', '\u0C7F', '\u0C80', '\u0CFF', '\u0D00', '\u0D7F', '\u0D80', '\u0DFF',
            '\u0E00', '\u0E7F', '\u0E80', '\u0EFF', '\u0F00', '\u0FFF', '\u1000', '\u109F',
            '\u10A0', '\u10FF', '\u1100', '\u11FF', '\u1200', '\u137F', '\u13A0', '\u13FF',
            '\u1400', '\u167F', '\u1680', '\u169F', '\u16A0', '\u16FF', '\u1780', '\u17FF',
            '\u1800', '\u18AF', '\u1E00', '\u1EFF', '\u1F00', '\u1FFF', '\u2000', '\u206F',
            '\u2070', '\u209F', '\u20A0', '\u20CF', '\u20D0', '\u20FF', '\u2100', '\u214F',
            '\u2150', '\u218F', '\u2190', '\u21FF', '\u2200', '\u22FF', '\u2300', '\u23FF',
            '\u2400', '\u243F', '\u2440', '\u245F', '\u2460', '\u24FF', '\u2500', '\u257F',
            '\u2580', '\u259F', '\u25A0', '\u25FF', '\u2600', '\u26FF', '\u2700', '\u27BF',
            '\u2800', '\u28FF', '\u2E80', '\u2EFF', '\u2F00', '\u2FDF', '\u2FF0', '\u2FFF',
            '\u3000', '\u303F', '\u3040', '\u309F', '\u30A0', '\u30FF', '\u3100', '\u312F',
            '\u3130', '\u318F', '\u3190', '\u319F', '\u31A0', '\u31BF', '\u3200', '\u32FF',
            '\u3300', '\u33FF', '\u3400', '\u4DB5', '\u4E00', '\u9FFF', '\uA000', '\uA48F',
            '\uA490', '\uA4CF', '\uAC00', '\uD7A3', '\uD800', '\uDFFF', '\uE000', '\uF8FF',
            '\uF900', '\uFAFF', '\uFB00', '\uFB4F', '\uFB50', '\uFDFF', '\uFE20', '\uFE2F',
            '\uFE30', '\uFE4F', '\uFE50', '\uFE6F', '\uFE70', '\uFEFE', '\uFEFF', '\uFEFF',
            '\uFF00', '\uFFEF', '\uFFF0', '\uFFFD',
        };
        private static final UnicodeBlock[] BLOCKS = {
            BASIC_LATIN, LATIN_1_SUPPLEMENT, LATIN_EXTENDED_A,
            LATIN_EXTENDED_B, IPA_EXTENSIONS, SPACING_MODIFIER_LETTERS,
            COMBINING_DIACRITICAL_MARKS, GREEK, CYRILLIC,
            ARMENIAN, HEBREW, ARABIC,
            SYRIAC, THAANA, DEVANAGARI,
            BENGALI, GURMUKHI, GUJARATI,
            ORIYA, TAMIL, TELUGU,
            KANNADA, MALAYALAM, SINHALA,
            THAI, LAO, TIBETAN,
            MYANMAR, GEORGIAN, HANGUL_JAMO,
            ETHIOPIC, CHEROKEE, UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS,
            OGHAM, RUNIC, KHMER,
            MONGOLIAN, LATIN_EXTENDED_ADDITIONAL, GREEK_EXTENDED,
            GENERAL_PUNCTUATION, SUPERSCRIPTS_AND_SUBSCRIPTS, CURRENCY_SYMBOLS,
            COMBINING_MARKS_FOR_SYMBOLS, LETTERLIKE_SYMBOLS, NUMBER_FORMS,
            ARROWS, MATHEMATICAL_OPERATORS, MISCELLANEOUS_TECHNICAL,
            CONTROL_PICTURES, OPTICAL_CHARACTER_RECOGNITION, ENCLOSED_ALPHANUMERICS,
            BOX_DRAWING, BLOCK_ELEMENTS, GEOMETRIC_SHAPES,
            MISCELLANEOUS_SYMBOLS, DINGBATS, BRAILLE_PATTERNS,
            CJK_RADICALS_SUPPLEMENT, KANGXI_RADICALS, IDEOGRAPHIC_DESCRIPTION_CHARACTERS,
            CJK_SYMBOLS_AND_PUNCTUATION, HIRAGANA, KATAKANA,
            BOPOMOFO, HANGUL_COMPATIBILITY_JAMO, KANBUN,
            BOPOMOFO_EXTENDED, ENCLOSED_CJK_LETTERS_AND_MONTHS, CJK_COMPATIBILITY,
            CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A, CJK_UNIFIED_IDEOGRAPHS, YI_SYLLABLES,
            YI_RADICALS, HANGUL_SYLLABLES, SURROGATES_AREA,
            PRIVATE_USE_AREA, CJK_COMPATIBILITY_IDEOGRAPHS, ALPHABETIC_PRESENTATION_FORMS,
            ARABIC_PRESENTATION_FORMS_A, COMBINING_HALF_MARKS, CJK_COMPATIBILITY_FORMS,
            SMALL_FORM_VARIANTS, ARABIC_PRESENTATION_FORMS_B, SPECIALS,
            HALFWIDTH_AND_FULLWIDTH_FORMS, SPECIALS,
        };

        /** The block holding the character, or null when no block does. */
        public static UnicodeBlock of(char c) {
            int lo = 0, hi = BLOCKS.length - 1;
            while (lo <= hi) {
                int mid = (lo + hi) >>> 1;
                if (c < RANGES[2 * mid]) hi = mid - 1;
                else if (c > RANGES[2 * mid + 1]) lo = mid + 1;
                else return BLOCKS[mid];
            }
            return null;
        }
    }
}
