package java.lang;

import java.util.ArrayList;
import java.util.regex.PatternSyntaxException;

/**
 * The regular expressions of String.matches, replaceFirst, replaceAll and split: literals and
 * escapes, ".", character classes with ranges, negation and \d \s \w, the anchors ^ $ \b \B \A
 * \z \Z, capturing and non-capturing groups, look-ahead, alternation, greedy and reluctant
 * quantifiers, back references and \Q...\E quoting. Matching backtracks.
 */
final class Regex {
    private final String source;
    private int at;            // the parser's position in source
    private int groupCount;
    private int loopCount;
    private final Node start;

    private Regex(String source) {
        this.source = source;
        Node end = new Accept();
        start = parseAlternation(end);
        if (at < source.length()) throw error(source.charAt(at) == ')' ? "Unmatched closing ')'" : "Unexpected character", at);
    }

    static Regex compile(String regex) { return new Regex(regex); }

    private PatternSyntaxException error(String what, int where) { return new PatternSyntaxException(what, source, where); }

    // ---- matching ----

    /** A match in progress: the text, group bounds and loop counters. */
    static final class State {
        final String text;
        final int[] groups;  // start, end of each group; group 0 the whole match
        final int[] counts, loopStarts;
        boolean whole;       // the match must end at the text's end
        int end;

        State(String text, int groups, int loops) {
            this.text = text;
            this.groups = new int[2 * (groups + 1)];
            counts = new int[loops];
            loopStarts = new int[loops];
        }
    }

    abstract static class Node {
        Node next;
        abstract boolean match(State s, int i);
    }

    /** The end of the expression. */
    static final class Accept extends Node {
        boolean match(State s, int i) {
            if (s.whole && i != s.text.length()) return false;
            s.end = i;
            return true;
        }
    }

    /** Where a branch or a loop body ends; its successor is set once the rest is parsed. */
    static final class Join extends Node {
        boolean match(State s, int i) { return next.match(s, i); }
    }

    /** One character that a test accepts. */
    abstract static class CharNode extends Node {
        abstract boolean accepts(char c);
        boolean match(State s, int i) { return i < s.text.length() && accepts(s.text.charAt(i)) && next.match(s, i + 1); }
    }

    static final class Literal extends CharNode {
        final char c;
        Literal(char c) { this.c = c; }
        boolean accepts(char x) { return x == c; }
    }

    static boolean lineTerminator(char c) { return c == '\n' || c == '\r' || c == '\u0085' || c == '\u2028' || c == '\u2029'; }
    static boolean word(char c) { return c == '_' || c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9'; }
    static boolean space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == 0x0b || c == '\f' || c == '\r'; }

    static final class AnyChar extends CharNode {
        boolean accepts(char c) { return !lineTerminator(c); }
    }

    /** A class: ranges (pairs of bounds), named kinds, possibly negated. */
    static final class CharClass extends CharNode {
        final StringBuffer ranges = new StringBuffer();
        final ArrayList kinds = new ArrayList();  // Character 'd', 'D', 's', 'S', 'w', 'W'
        boolean negated;

        boolean accepts(char c) {
            boolean in = false;
            for (int i = 0; i < ranges.length() && !in; i += 2) in = c >= ranges.charAt(i) && c <= ranges.charAt(i + 1);
            for (int i = 0; i < kinds.size() && !in; i++) in = kind(((Character) kinds.get(i)).charValue(), c);
            return in != negated;
        }
    }

    static boolean kind(char k, char c) {
        switch (k) {
        case 'd': return c >= '0' && c <= '9';
        case 'D': return !(c >= '0' && c <= '9');
        case 's': return space(c);
        case 'S': return !space(c);
        case 'w': return word(c);
        default: return !word(c);
        }
    }

    /** ^ $ \A \z \Z \b \B. */
    static final class Anchor extends Node {
        final char kind;
        Anchor(char kind) { this.kind = kind; }
        boolean match(State s, int i) {
            int n = s.text.length();
            boolean ok;
            switch (kind) {
            case '^': case 'A': ok = i == 0; break;
            case 'z': ok = i == n; break;
            case '$': case 'Z':
                ok = i == n || i == n - 1 && lineTerminator(s.text.charAt(i))
                     || i == n - 2 && s.text.charAt(i) == '\r' && s.text.charAt(i + 1) == '\n';
                break;
            default: {
                boolean before = i > 0 && word(s.text.charAt(i - 1)), after = i < n && word(s.text.charAt(i));
                ok = (before != after) == (kind == 'b');
            }
            }
            return ok && next.match(s, i);
        }
    }

    static final class GroupHead extends Node {
        final int group;
        GroupHead(int group) { this.group = group; }
        boolean match(State s, int i) {
            int old = s.groups[2 * group];
            s.groups[2 * group] = i;
            if (next.match(s, i)) return true;
            s.groups[2 * group] = old;
            return false;
        }
    }

    static final class GroupTail extends Node {
        final int group;
        GroupTail(int group) { this.group = group; }
        boolean match(State s, int i) {
            int old = s.groups[2 * group + 1];
            s.groups[2 * group + 1] = i;
            if (next.match(s, i)) return true;
            s.groups[2 * group + 1] = old;
            return false;
        }
    }

    static final class BackReference extends Node {
        final int group;
        BackReference(int group) { this.group = group; }
        boolean match(State s, int i) {
            int from = s.groups[2 * group], to = s.groups[2 * group + 1];
            if (from < 0 || to < 0) return false;
            int n = to - from;
            return s.text.regionMatches(i, s.text, from, n) && next.match(s, i + n);
        }
    }

    static final class Branch extends Node {
        final ArrayList alternatives = new ArrayList();
        boolean match(State s, int i) {
            for (int k = 0; k < alternatives.size(); k++)
                if (((Node) alternatives.get(k)).match(s, i)) return true;
            return false;
        }
    }

    static final class LookAhead extends Node {
        Node body;
        boolean negative;
        boolean match(State s, int i) {
            boolean whole = s.whole;
            int end = s.end;
            s.whole = false;
            boolean found = body.match(s, i);
            s.whole = whole;
            s.end = end;
            return found != negative && next.match(s, i);
        }
    }

    /** A single-character atom repeated: counted without recursion, then given back one by one. */
    static final class CharRepeat extends Node {
        final CharNode atom;
        final int min, max;
        final boolean greedy;
        CharRepeat(CharNode atom, int min, int max, boolean greedy) {
            this.atom = atom;
            this.min = min;
            this.max = max;
            this.greedy = greedy;
        }
        boolean match(State s, int i) {
            int n = s.text.length(), k = 0;
            if (greedy) {
                while (k < max && i + k < n && atom.accepts(s.text.charAt(i + k))) k++;
                for (; k >= min; k--)
                    if (next.match(s, i + k)) return true;
                return false;
            }
            while (k < min) {
                if (i + k >= n || !atom.accepts(s.text.charAt(i + k))) return false;
                k++;
            }
            for (;;) {
                if (next.match(s, i + k)) return true;
                if (k >= max || i + k >= n || !atom.accepts(s.text.charAt(i + k))) return false;
                k++;
            }
        }
    }

    /** Any atom repeated; the body ends in a LoopTail that comes back here. */
    static final class Loop extends Node {
        Node body;
        final int index, min, max;
        final boolean greedy;
        Loop(int index, int min, int max, boolean greedy) {
            this.index = index;
            this.min = min;
            this.max = max;
            this.greedy = greedy;
        }
        boolean match(State s, int i) {
            int count = s.counts[index], from = s.loopStarts[index];
            s.counts[index] = 0;
            s.loopStarts[index] = -1;
            boolean ok = iterate(s, i);
            s.counts[index] = count;
            s.loopStarts[index] = from;
            return ok;
        }
        /** After count iterations, at i: another one, or on to what follows. */
        boolean iterate(State s, int i) {
            int count = s.counts[index];
            // An iteration that matched nothing ends the loop, once the minimum is reached.
            boolean more = count < max && !(count >= min && s.loopStarts[index] == i);
            if (greedy && more && again(s, i, count)) return true;
            if (count >= min) {
                int from = s.loopStarts[index];
                if (next.match(s, i)) return true;
                s.counts[index] = count;
                s.loopStarts[index] = from;
            }
            return !greedy && more && again(s, i, count);
        }
        private boolean again(State s, int i, int count) {
            int from = s.loopStarts[index];
            s.counts[index] = count + 1;
            s.loopStarts[index] = i;
            if (body.match(s, i)) return true;
            s.counts[index] = count;
            s.loopStarts[index] = from;
            return false;
        }
    }

    static final class LoopTail extends Node {
        final Loop loop;
        LoopTail(Loop loop) { this.loop = loop; }
        boolean match(State s, int i) { return loop.iterate(s, i); }
    }

    // ---- parsing ----

    private boolean more() { return at < source.length(); }
    private char peek() { return source.charAt(at); }

    /** Alternatives up to a ')' or the end, each going on to next. */
    private Node parseAlternation(Node next) {
        Node first = parseSequence(next);
        if (!more() || peek() != '|') return first;
        Branch branch = new Branch();
        branch.alternatives.add(first);
        while (more() && peek() == '|') {
            at++;
            branch.alternatives.add(parseSequence(next));
        }
        return branch;
    }

    /** Atoms with their quantifiers, the last going on to next. */
    private Node parseSequence(Node next) {
        ArrayList parts = new ArrayList();  // each a Node[] { head, tail }
        while (more() && peek() != '|' && peek() != ')') {
            Node[] atom = parseAtom();
            if (atom == null) continue;
            parts.add(parseQuantifier(atom));
        }
        Node head = next;
        for (int k = parts.size() - 1; k >= 0; k--) {
            Node[] p = (Node[]) parts.get(k);
            p[1].next = head;
            head = p[0];
        }
        return head;
    }

    private Node[] single(Node n) { return new Node[] { n, n }; }

    /** One atom as its first and last node; null for a quoting \Q\E with nothing inside. */
    private Node[] parseAtom() {
        int here = at;
        char c = source.charAt(at++);
        switch (c) {
        case '.': return single(new AnyChar());
        case '^': return single(new Anchor('^'));
        case '$': return single(new Anchor('$'));
        case '[': return single(parseClass());
        case '*': case '+': case '?': throw error("Dangling meta character '" + c + "'", here);
        case '{': throw error("Illegal repetition", here);
        case '(': {
            Join tail = new Join();
            if (source.startsWith("?:", at)) {
                at += 2;
                Node body = parseAlternation(tail);
                close(here);
                return new Node[] { body, tail };
            }
            if (source.startsWith("?=", at) || source.startsWith("?!", at)) {
                LookAhead look = new LookAhead();
                look.negative = source.charAt(at + 1) == '!';
                at += 2;
                look.body = parseAlternation(new Accept());
                close(here);
                return single(look);
            }
            if (more() && peek() == '?') throw error("Unknown inline modifier", at);
            int group = ++groupCount;
            GroupTail end = new GroupTail(group);
            Node body = parseAlternation(end);
            close(here);
            GroupHead head = new GroupHead(group);
            head.next = body;
            return new Node[] { head, end };
        }
        case '\\': return parseEscape(here);
        default: return single(new Literal(c));
        }
    }

    private void close(int open) {
        if (!more() || peek() != ')') throw error("Unclosed group", source.length());
        at++;
    }

    private Node[] parseEscape(int here) {
        if (!more()) throw error("Unexpected internal error", here + 1);
        char c = source.charAt(at++);
        switch (c) {
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W': {
            CharClass k = new CharClass();
            k.kinds.add(new Character(c));
            return single(k);
        }
        case 'b': case 'B': case 'A': case 'z': case 'Z': return single(new Anchor(c));
        case 'Q': {
            int end = source.indexOf("\\E", at);
            String quoted = end < 0 ? source.substring(at) : source.substring(at, end);
            at = end < 0 ? source.length() : end + 2;
            if (quoted.length() == 0) return null;
            Node head = new Literal(quoted.charAt(0)), tail = head;
            for (int i = 1; i < quoted.length(); i++) {
                tail.next = new Literal(quoted.charAt(i));
                tail = tail.next;
            }
            return new Node[] { head, tail };
        }
        default:
            if (c >= '1' && c <= '9') {
                int group = c - '0';
                while (more() && Character.isDigit(peek()) && group * 10 + (peek() - '0') <= groupCount) group = group * 10 + (source.charAt(at++) - '0');
                return single(new BackReference(group));
            }
            return single(new Literal(escaped(c, here)));
        }
    }

    /** The character of an escape that stands for one (after the backslash and c). */
    private char escaped(char c, int here) {
        switch (c) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'a': return '\u0007';
        case 'e': return '\u001b';
        case '0': {
            int v = 0, n = 0;
            while (n < 3 && more() && peek() >= '0' && peek() <= '7' && v * 8 + (peek() - '0') <= 0377) {
                v = v * 8 + (source.charAt(at++) - '0');
                n++;
            }
            if (n == 0) throw error("Illegal octal escape sequence", at);
            return (char) v;
        }
        case 'x': return (char) hex(2, here);
        case 'u': return (char) hex(4, here);
        case 'c':
            if (!more()) throw error("Illegal control escape sequence", at);
            return (char) (source.charAt(at++) ^ 64);
        default:
            if (Character.isLetterOrDigit(c)) throw error("Illegal/unsupported escape sequence", at - 1);
            return c;
        }
    }

    private int hex(int digits, int here) {
        int v = 0;
        for (int k = 0; k < digits; k++) {
            int d = more() ? Character.digit(peek(), 16) : -1;
            if (d < 0) throw error(digits == 2 ? "Illegal hexadecimal escape sequence" : "Illegal Unicode escape sequence", at);
            v = v * 16 + d;
            at++;
        }
        return v;
    }

    private CharClass parseClass() {
        int open = at - 1;
        CharClass k = new CharClass();
        if (more() && peek() == '^') {
            k.negated = true;
            at++;
        }
        boolean first = true;
        for (;;) {
            if (!more()) throw error("Unclosed character class", source.length() - 1);
            char c = source.charAt(at++);
            if (c == ']' && !first) return k;
            first = false;
            if (c == '[' || c == '&' && more() && peek() == '&') throw error("Unsupported character class", at - 1);
            if (c == '\\') {
                if (!more()) throw error("Unclosed character class", source.length() - 1);
                char e = source.charAt(at++);
                if ("dDsSwW".indexOf(e) >= 0) {
                    k.kinds.add(new Character(e));
                    continue;
                }
                c = escaped(e, at - 2);
            }
            char hi = c;
            if (more() && peek() == '-' && at + 1 < source.length() && source.charAt(at + 1) != ']') {
                at++;
                hi = source.charAt(at++);
                if (hi == '\\') {
                    if (!more()) throw error("Unclosed character class", source.length() - 1);
                    hi = escaped(source.charAt(at++), at - 2);
                }
                if (hi < c) throw error("Illegal character range", at - 1);
            }
            k.ranges.append(c).append(hi);
        }
    }

    /** Wraps the atom in its quantifier, if one follows. */
    private Node[] parseQuantifier(Node[] atom) {
        if (!more()) return atom;
        int min, max;
        char c = peek();
        int here = at;
        if (c == '*') { min = 0; max = Integer.MAX_VALUE; at++; }
        else if (c == '+') { min = 1; max = Integer.MAX_VALUE; at++; }
        else if (c == '?') { min = 0; max = 1; at++; }
        else if (c == '{') {
            int close = source.indexOf('}', at);
            if (close < 0) throw error("Unclosed counted closure", source.length());
            String inside = source.substring(at + 1, close);
            int comma = inside.indexOf(',');
            try {
                min = Integer.parseInt(comma < 0 ? inside : inside.substring(0, comma));
                max = comma < 0 ? min : comma == inside.length() - 1 ? Integer.MAX_VALUE : Integer.parseInt(inside.substring(comma + 1));
            } catch (NumberFormatException e) {
                throw error("Illegal repetition range", here);
            }
            if (min < 0 || max < min) throw error("Illegal repetition range", here);
            at = close + 1;
        } else {
            return atom;
        }
        boolean greedy = true;
        if (more() && peek() == '?') {
            greedy = false;
            at++;
        } else if (more() && peek() == '+') {
            throw error("Possessive quantifiers are not supported", at);
        }
        if (atom[0] == atom[1] && atom[0] instanceof CharNode) {
            CharRepeat r = new CharRepeat((CharNode) atom[0], min, max, greedy);
            return single(r);
        }
        if (atom[0] instanceof Anchor || atom[0] instanceof LookAhead) return atom;
        Loop loop = new Loop(loopCount++, min, max, greedy);
        loop.body = atom[0];
        atom[1].next = new LoopTail(loop);
        return single(loop);
    }

    // ---- searching ----

    State state(String text) { return new State(text, groupCount, loopCount); }

    /** Whether the expression matches at i, filling s's groups. */
    boolean matchAt(State s, int i) {
        for (int k = 0; k < s.groups.length; k++) s.groups[k] = -1;
        if (!start.match(s, i)) return false;
        s.groups[0] = i;
        s.groups[1] = s.end;
        return true;
    }

    /** The first match at or after from, or false. */
    boolean find(State s, int from) {
        for (int i = from; i <= s.text.length(); i++)
            if (matchAt(s, i)) return true;
        return false;
    }

    boolean matches(String text) {
        State s = state(text);
        s.whole = true;
        return matchAt(s, 0);
    }

    /** The text with the first (or every) match replaced, $n naming groups and \ quoting. */
    String replace(String text, String replacement, boolean all) {
        State s = state(text);
        StringBuffer out = new StringBuffer();
        int copied = 0, from = 0;
        while (from <= text.length() && find(s, from)) {
            out.append(text.substring(copied, s.groups[0]));
            appendReplacement(out, replacement, s);
            copied = s.groups[1];
            from = s.groups[1] == s.groups[0] ? s.groups[1] + 1 : s.groups[1];
            if (!all) break;
        }
        return out.append(text.substring(copied)).toString();
    }

    private void appendReplacement(StringBuffer out, String r, State s) {
        for (int i = 0; i < r.length(); i++) {
            char c = r.charAt(i);
            if (c == '\\') {
                if (++i >= r.length()) throw new IllegalArgumentException("character to be escaped is missing");
                out.append(r.charAt(i));
            } else if (c == '$') {
                if (++i >= r.length()) throw new IllegalArgumentException("Illegal group reference: group index is missing");
                int group = Character.digit(r.charAt(i), 10);
                if (group < 0) throw new IllegalArgumentException("Illegal group reference");
                while (i + 1 < r.length() && Character.digit(r.charAt(i + 1), 10) >= 0
                       && group * 10 + Character.digit(r.charAt(i + 1), 10) <= groupCount)
                    group = group * 10 + Character.digit(r.charAt(++i), 10);
                if (group > groupCount) throw new IndexOutOfBoundsException("No group " + group);
                if (s.groups[2 * group] >= 0 && s.groups[2 * group + 1] >= 0)
                    out.append(s.text.substring(s.groups[2 * group], s.groups[2 * group + 1]));
            } else {
                out.append(c);
            }
        }
    }

    /** The pieces between matches: at most limit of them when limit > 0, trailing empty ones dropped when it is 0. */
    String[] split(String text, int limit) {
        if (text.length() == 0) return new String[] { text };
        State s = state(text);
        ArrayList pieces = new ArrayList();
        int copied = 0, from = 0;
        while (from <= text.length() && (limit <= 0 || pieces.size() < limit - 1) && find(s, from)) {
            pieces.add(text.substring(copied, s.groups[0]));
            copied = s.groups[1];
            from = s.groups[1] == s.groups[0] ? s.groups[1] + 1 : s.groups[1];
        }
        if (copied == 0 && pieces.isEmpty()) return new String[] { text };
        pieces.add(text.substring(copied));
        int n = pieces.size();
        if (limit == 0)
            while (n > 0 && ((String) pieces.get(n - 1)).length() == 0) n--;
        String[] out = new String[n];
        for (int i = 0; i < n; i++) out[i] = (String) pieces.get(i);
        return out;
    }
}
