package java.util;

/** A language, country and variant; names are the ISO codes themselves. */
public final class Locale implements Cloneable, java.io.Serializable {
    public static final Locale ENGLISH = new Locale("en", "");
    public static final Locale FRENCH = new Locale("fr", "");
    public static final Locale GERMAN = new Locale("de", "");
    public static final Locale ITALIAN = new Locale("it", "");
    public static final Locale JAPANESE = new Locale("ja", "");
    public static final Locale KOREAN = new Locale("ko", "");
    public static final Locale CHINESE = new Locale("zh", "");
    public static final Locale SIMPLIFIED_CHINESE = new Locale("zh", "CN");
    public static final Locale TRADITIONAL_CHINESE = new Locale("zh", "TW");
    public static final Locale FRANCE = new Locale("fr", "FR");
    public static final Locale GERMANY = new Locale("de", "DE");
    public static final Locale ITALY = new Locale("it", "IT");
    public static final Locale JAPAN = new Locale("ja", "JP");
    public static final Locale KOREA = new Locale("ko", "KR");
    public static final Locale CHINA = SIMPLIFIED_CHINESE;
    public static final Locale PRC = SIMPLIFIED_CHINESE;
    public static final Locale TAIWAN = TRADITIONAL_CHINESE;
    public static final Locale UK = new Locale("en", "GB");
    public static final Locale US = new Locale("en", "US");
    public static final Locale CANADA = new Locale("en", "CA");
    public static final Locale CANADA_FRENCH = new Locale("fr", "CA");

    private static Locale defaultLocale = US;
    private final String language, country, variant;

    public Locale(String language, String country, String variant) {
        this.language = convertOld(language.toLowerCase());
        this.country = country.toUpperCase();
        this.variant = variant;
    }
    public Locale(String language, String country) { this(language, country, ""); }
    public Locale(String language) { this(language, "", ""); }

    private static String convertOld(String language) {
        if (language.equals("he")) return "iw";
        if (language.equals("yi")) return "ji";
        if (language.equals("id")) return "in";
        return language;
    }

    public static Locale getDefault() { return defaultLocale; }
    public static synchronized void setDefault(Locale locale) {
        if (locale == null) throw new NullPointerException("Can't set default locale to NULL");
        defaultLocale = locale;
    }
    public static Locale[] getAvailableLocales() { return new Locale[] {US}; }
    public static String[] getISOCountries() { return new String[] {"US"}; }
    public static String[] getISOLanguages() { return new String[] {"en"}; }
    public String getLanguage() { return language; }
    public String getCountry() { return country; }
    public String getVariant() { return variant; }
    public String toString() {
        boolean l = language.length() != 0, c = country.length() != 0, v = variant.length() != 0;
        StringBuffer b = new StringBuffer(language);
        if (c || (l && v)) b.append('_').append(country);
        if (v && (l || c)) b.append('_').append(variant);
        return b.toString();
    }
    public String getISO3Language() { return language; }
    public String getISO3Country() { return country; }
    public final String getDisplayLanguage() { return getDisplayLanguage(getDefault()); }
    public String getDisplayLanguage(Locale inLocale) { return language; }
    public final String getDisplayCountry() { return getDisplayCountry(getDefault()); }
    public String getDisplayCountry(Locale inLocale) { return country; }
    public final String getDisplayVariant() { return getDisplayVariant(getDefault()); }
    public String getDisplayVariant(Locale inLocale) { return variant; }
    public final String getDisplayName() { return getDisplayName(getDefault()); }
    public String getDisplayName(Locale inLocale) { return toString(); }
    public Object clone() {
        try {
            return super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }
    public int hashCode() { return toString().hashCode(); }
    public boolean equals(Object o) {
        if (o == this) return true;
        if (!(o instanceof Locale)) return false;
        Locale l = (Locale) o;
        return language.equals(l.language) && country.equals(l.country) && variant.equals(l.variant);
    }
}
