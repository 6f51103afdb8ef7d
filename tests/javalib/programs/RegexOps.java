/**
 * String's regular expressions: matches, replaceFirst, replaceAll and split over a table of
 * expressions and texts (classes, anchors, groups, alternation, greedy and reluctant repeats,
 * back references, look-ahead, quoting), limits of split, replacements with groups, and the
 * refused expressions and replacements.
 */
public class RegexOps {
    static String show(String[] a) {
        StringBuffer b = new StringBuffer().append(a.length).append('[');
        for (int i = 0; i < a.length; i++) b.append(i == 0 ? "" : "|").append(a[i]);
        return b.append(']').toString();
    }

    static String attempt(String what, String regex, String text, String replacement) {
        try {
            if (what.equals("matches")) return String.valueOf(text.matches(regex));
            if (what.equals("first")) return text.replaceFirst(regex, replacement);
            if (what.equals("all")) return text.replaceAll(regex, replacement);
            return show(text.split(regex));
        } catch (java.util.regex.PatternSyntaxException e) {
            return "syntax error in " + e.getPattern();
        } catch (RuntimeException e) {
            return e.getClass().getName();
        }
    }

    public static void main(String[] args) {
        String[] regexes = {
            "a", "a*", "a+b", "a?b", "a{2}", "a{2,}", "a{1,3}?", "[abc]+", "[^abc]+", "[a-z0-9_]+", "[-a]", "[a-]",
            "\\d+", "\\D+", "\\s+", "\\S+", "\\w+", "\\W", "[\\d.]+", "[\\s,;]+", ".", ".*", ".+?", "x.*?y", "^a", "a$", "^$",
            "\\bcat\\b", "\\Bat", "(a|b)+", "(ab|a)(bc|c)", "(?:ab)+", "(a)(b)?", "(\\w+)@(\\w+)\\.com", "(a*)*b", "(a|ab)*c",
            "(.)\\1", "(\\w)(\\w)\\2\\1", "a(?=b)", "a(?!b)", "\\Qa.b\\E+", "\\.", "\\t", "\\x41", "\\u00e9", "\\0101",
            "[\\u00e0-\\u00ff]+", "cat|dog|bird", "", "(", "a)", "[a", "*a", "a{2,1}", "\\k", "a**", "[z-a]",
        };
        String[] texts = { "", "a", "aaa", "ab", "aab", "abc", "b", "cat concat cats", "x1y22z", "a.b.c", "one, two;three  four",
                           "\u00e9t\u00e9 \u00e0", "xaybxcy", "abab", "aabb", "abba", "AaA\tx", "foo@bar.com, baz@qux.com", "line\n", "aaaaac" };
        for (int r = 0; r < regexes.length; r++) {
            StringBuffer line = new StringBuffer("/" + regexes[r] + "/");
            for (int t = 0; t < texts.length; t++) {
                line.append(" {").append(attempt("matches", regexes[r], texts[t], null));
                line.append(' ').append(attempt("first", regexes[r], texts[t], "<$0>"));
                line.append(' ').append(attempt("all", regexes[r], texts[t], "#"));
                // Later JDKs drop a leading empty piece of a match of nothing at the start.
                boolean emptyAtStart;
                try {
                    emptyAtStart = texts[t].length() > 0 && texts[t].replaceFirst(regexes[r], "\u0001").equals("\u0001" + texts[t]);
                } catch (RuntimeException e) {
                    emptyAtStart = false;
                }
                if (!emptyAtStart) line.append(' ').append(attempt("split", regexes[r], texts[t], null));
                line.append('}');
            }
            System.out.println(line);
        }
        String text = "boo:and:foo";
        String[] splits = { ":", "o" };
        int[] limits = { 2, 5, -2, 0, 1 };
        for (int i = 0; i < splits.length; i++)
            for (int j = 0; j < limits.length; j++)
                System.out.println("split " + splits[i] + " " + limits[j] + " " + show(text.split(splits[i], limits[j])));
        String[] replacements = { "[$1-$2]", "\\$1", "$2$1$0", "a\\\\b", "$3", "$", "x\\", "$a" };
        for (int i = 0; i < replacements.length; i++) {
            try {
                System.out.println("replace " + replacements[i] + " " + "foo@bar.com baz@qux.com".replaceAll("(\\w+)@(\\w+)\\.com", replacements[i]));
            } catch (RuntimeException e) {
                System.out.println("replace " + replacements[i] + " " + e.getClass().getName());
            }
        }
        StringBuffer longText = new StringBuffer();
        for (int i = 0; i < 20000; i++) longText.append(i % 7 == 0 ? ' ' : (char) ('a' + i % 26));
        System.out.println("long " + longText.toString().split("\\s+").length + " " + longText.toString().replaceAll("[aeiou]+", "").length()
                           + " " + longText.toString().matches("[a-z ]*"));
    }
}
