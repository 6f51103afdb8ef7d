package java.util;

/**
 * An ISO 4217 currency, one object per code. The handset knows the currencies of its table
 * below and the currency of each country there; the symbol is the code except in a locale of
 * the currency's own country, where it is the country's usual sign.
 */
public final class Currency implements java.io.Serializable {
    // code, fraction digits, local symbol (or "" for the code), then the countries that use it
    private static final String[][] TABLE = {
        { "USD", "2", "$", "US", "EC", "SV", "PR", "PA", "GU", "AS", "VI", "MH", "FM", "PW", "TL" },
        { "EUR", "2", "\u20ac", "DE", "FR", "IT", "ES", "NL", "BE", "AT", "FI", "IE", "PT", "GR", "LU", "SK", "SI", "EE", "LV", "LT", "MT", "CY", "MC", "SM", "VA", "AD", "ME", "HR" },
        { "GBP", "2", "\u00a3", "GB", "IM", "JE", "GG" }, { "JPY", "0", "\uffe5", "JP" }, { "CNY", "2", "\uffe5", "CN" },
        { "CHF", "2", "SFr.", "CH", "LI" }, { "CAD", "2", "$", "CA" }, { "AUD", "2", "$", "AU", "KI", "NR", "TV" },
        { "NZD", "2", "$", "NZ" }, { "SEK", "2", "kr", "SE" }, { "NOK", "2", "kr", "NO" }, { "DKK", "2", "kr", "DK", "GL", "FO" },
        { "ISK", "0", "kr.", "IS" }, { "PLN", "2", "z\u0142", "PL" }, { "CZK", "2", "K\u010d", "CZ" }, { "HUF", "2", "Ft", "HU" },
        { "RUB", "2", "\u0440\u0443\u0431.", "RU" }, { "TRY", "2", "TL", "TR" }, { "INR", "2", "Rs.", "IN" },
        { "KRW", "0", "\uffe6", "KR" }, { "TWD", "2", "NT$", "TW" }, { "HKD", "2", "HK$", "HK" }, { "SGD", "2", "S$", "SG" },
        { "MYR", "2", "RM", "MY" }, { "THB", "2", "\u0e3f", "TH" }, { "IDR", "2", "Rp", "ID" }, { "PHP", "2", "Php", "PH" },
        { "VND", "0", "\u20ab", "VN" }, { "BRL", "2", "R$", "BR" }, { "MXN", "2", "$", "MX" }, { "ARS", "2", "$", "AR" },
        { "CLP", "0", "$", "CL" }, { "COP", "2", "$", "CO" }, { "PEN", "2", "S/.", "PE" }, { "ZAR", "2", "R", "ZA" },
        { "EGP", "2", "\u062c.\u0645.\u200f", "EG" }, { "ILS", "2", "\u20aa", "IL" }, { "SAR", "2", "\u0631.\u0633.\u200f", "SA" },
        { "AED", "2", "\u062f.\u0625.\u200f", "AE" }, { "KWD", "3", "\u062f.\u0643.\u200f", "KW" }, { "BHD", "3", "\u062f.\u0628.\u200f", "BH" },
        { "JOD", "3", "\u062f.\u0623.\u200f", "JO" }, { "TND", "3", "\u062f.\u062a.\u200f", "TN" }, { "UAH", "2", "\u0433\u0440\u043d.", "UA" },
        { "RON", "2", "LEI", "RO" }, { "BGN", "2", "\u043b\u0432.", "BG" }, { "XAF", "0", "", "CM", "CF", "TD", "CG", "GQ", "GA" },
        { "XOF", "0", "", "BJ", "BF", "CI", "GW", "ML", "NE", "SN", "TG" }, { "XPF", "0", "", "PF", "NC", "WF" },
        { "XAU", "-1", "" }, { "XAG", "-1", "" }, { "XXX", "-1", "" },
    };
    private static final HashMap byCode = new HashMap(), byCountry = new HashMap();

    static {
        for (int i = 0; i < TABLE.length; i++) {
            Currency c = new Currency(TABLE[i][0], Integer.parseInt(TABLE[i][1]), TABLE[i][2], TABLE[i]);
            byCode.put(c.code, c);
            for (int j = 3; j < TABLE[i].length; j++) byCountry.put(TABLE[i][j], c);
        }
    }

    private final String code;
    private final transient int digits;
    private final transient String symbol;
    private final transient String[] countries;

    private Currency(String code, int digits, String symbol, String[] row) {
        this.code = code;
        this.digits = digits;
        this.symbol = symbol;
        countries = row;
    }

    /** The currency of an ISO 4217 code; IllegalArgumentException for a code the handset does not know. */
    public static Currency getInstance(String currencyCode) {
        if (currencyCode == null) throw new NullPointerException();
        Currency c = (Currency) byCode.get(currencyCode);
        if (c == null) throw new IllegalArgumentException();
        return c;
    }

    /** The currency of the locale's country; IllegalArgumentException for a country the handset does not know. */
    public static Currency getInstance(Locale locale) {
        String country = locale.getCountry();
        Currency c = (Currency) byCountry.get(country);
        if (c == null) throw new IllegalArgumentException();
        return c;
    }

    public String getCurrencyCode() { return code; }
    public String getSymbol() { return getSymbol(Locale.getDefault()); }
    public String getSymbol(Locale locale) {
        if (symbol.length() > 0)
            for (int i = 3; i < countries.length; i++)
                if (countries[i].equals(locale.getCountry())) return symbol;
        return code;
    }
    /** The places of the currency's minor unit, -1 for one without (gold, silver, no currency). */
    public int getDefaultFractionDigits() { return digits; }
    public String toString() { return code; }

    private Object readResolve() { return getInstance(code); }
}
