import java.util.*;

/**
 * Resource bundles: classes found by locale, a bundle read from properties, narrower bundles falling
 * back on wider ones, the default locale as the second try, keys of a bundle and its parents,
 * missing bundles and keys, and the random generator's normal values.
 */
public class BundleOps {
    public static class Words extends ListResourceBundle {
        protected Object[][] getContents() {
            return new Object[][] { { "hello", "hello" }, { "bye", "goodbye" }, { "list", new String[] { "a", "b" } } };
        }
    }
    public static class Words_fr extends ListResourceBundle {
        protected Object[][] getContents() { return new Object[][] { { "hello", "bonjour" } }; }
    }
    public static class Words_fr_CA extends ListResourceBundle {
        protected Object[][] getContents() { return new Object[][] { { "bye", "bye-bye" } }; }
    }
    public static class Words_de extends ListResourceBundle {
        protected Object[][] getContents() { return new Object[][] { { "hello", "hallo" }, { "extra", null } }; }
    }

    static String keys(ResourceBundle b) {
        TreeSet s = new TreeSet();
        for (Enumeration e = b.getKeys(); e.hasMoreElements();) s.add(e.nextElement());
        return s.toString();
    }

    static void show(String base, Locale locale) {
        try {
            ResourceBundle b = ResourceBundle.getBundle(base, locale);
            StringBuffer line = new StringBuffer(base + " " + locale + " -> " + b.getLocale() + " " + keys(b));
            String[] wanted = { "hello", "bye", "colour", "missing" };
            for (int i = 0; i < wanted.length; i++) {
                try {
                    line.append(' ').append(wanted[i]).append('=').append(b.getString(wanted[i]));
                } catch (MissingResourceException e) {
                    line.append(" [" + e.getMessage() + " | " + e.getClassName() + " | " + e.getKey() + "]");
                }
            }
            System.out.println(line);
        } catch (MissingResourceException e) {
            System.out.println(base + " " + locale + ": " + e.getMessage() + " | " + e.getClassName() + " | " + e.getKey());
        } catch (RuntimeException e) {
            System.out.println(base + " " + locale + ": " + e);
        }
    }

    public static void main(String[] args) {
        Locale.setDefault(Locale.US);
        String words = "BundleOps$Words";
        Locale[] locales = { Locale.FRENCH, Locale.CANADA_FRENCH, new Locale("fr", "CA", "X"), Locale.GERMAN, Locale.JAPAN, new Locale("", "") };
        for (int i = 0; i < locales.length; i++) show(words, locales[i]);
        try {
            String text = "# a comment\nhello=hi there\ncolour = grey\\\n  ish\n";
            PropertyResourceBundle p = new PropertyResourceBundle(new java.io.ByteArrayInputStream(text.getBytes("ISO-8859-1")));
            System.out.println("properties " + keys(p) + " " + p.getString("hello") + "|" + p.getString("colour") + "|" + p.getLocale());
            p.getString("bye");
        } catch (Exception e) {
            System.out.println(e);
        }
        show("NoSuchBundle", Locale.FRANCE);
        Locale.setDefault(Locale.FRENCH);
        show(words, Locale.JAPAN);
        Locale.setDefault(Locale.US);
        ResourceBundle b = ResourceBundle.getBundle(words);
        System.out.println(Arrays.asList(b.getStringArray("list")) + " " + b.getObject("bye"));
        try {
            b.getString("list");
        } catch (ClassCastException e) {
            System.out.println("not a string");
        }
        try {
            ResourceBundle.getBundle(words, Locale.GERMAN).getKeys();
            ResourceBundle.getBundle(words, Locale.GERMAN).getString("hello");
        } catch (NullPointerException e) {
            System.out.println("null value refused");
        }
        try {
            ResourceBundle.getBundle(words, Locale.US, null);
        } catch (NullPointerException e) {
            System.out.println("null loader refused");
        }

        Random r = new Random(42);
        StringBuffer g = new StringBuffer("gaussian");
        double sum = 0;
        for (int i = 0; i < 2000; i++) {
            double x = r.nextGaussian();
            sum += x;
            // StrictMath here is the system's math library, within one unit in the last place of
            // the exact logarithm: the values are compared to twelve places.
            if (i < 6) g.append(' ').append(Math.round(x * 1e12));
            if (i == 3) g.append(' ').append(r.nextInt());
        }
        System.out.println(g + " sum " + Math.round(sum * 1e9));
    }
}
