#!/usr/bin/env python3
"""Compares the suite's XML parser and read-only DOM (through nqxml) with Python's expat and
xml.etree on a corpus: the suite's own documents, the hand-written cases beside this script and
seeded generated documents (entities, character references, CR LF, comments, DOCTYPE subsets).

- Documents both accept: `nqxml events` gives expat's call sequence (adjacent texts merged).
- Documents expat refuses: nqxml refuses them too.
- Documents only nqxml refuses: only the reader's stated differences (CDATA sections and
  processing instructions inside elements).
- The tree of every accepted document: `nqxml dump` of the text and of its compiled form, trimmed
  and untrimmed, gives the tree xml.etree builds."""

import argparse
import concurrent.futures
import glob
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import xml.parsers.expat


def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')


def merge_texts(lines):
    out = []
    for line in lines:
        if line.startswith('text ') and out and out[-1].startswith('text '):
            out[-1] += line[5:]
        else:
            out.append(line)
    return out


def expat_events(data):
    p = xml.parsers.expat.ParserCreate()
    p.ordered_attributes = True
    p.specified_attributes = True
    ev = []

    def start(name, attrs):
        ev.append('start ' + esc(name))
        for i in range(0, len(attrs), 2):
            ev.append('attr ' + esc(attrs[i]) + '=' + esc(attrs[i + 1]))

    p.StartElementHandler = start
    p.EndElementHandler = lambda name: ev.append('end ' + esc(name))
    p.CharacterDataHandler = lambda text: ev.append('text ' + esc(text))
    try:
        p.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return None
    return merge_texts(ev)


def etree_dump(data, trim):
    root = ET.fromstring(data)
    lines = []

    def text(t, depth):
        if t is None:
            return
        if trim:
            t = t.strip(' \t\n\r')
        if t:
            lines.append('  ' * depth + 'text ' + esc(t))

    def walk(e, depth):
        lines.append('  ' * depth + 'elem ' + esc(e.tag))
        for k, v in e.attrib.items():
            lines.append('  ' * (depth + 1) + 'attr ' + esc(k) + '=' + esc(v))
        text(e.text, depth + 1)
        for c in e:
            walk(c, depth + 1)
            text(c.tail, depth + 1)

    walk(root, 0)
    return lines


# Leak checks at exit would triple nqxml's time per document; the host tests check leaks.
ENV = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')


def run(nqxml, *args):
    r = subprocess.run([nqxml] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=ENV)
    if r.returncode not in (0, 1):
        raise RuntimeError('nqxml %s failed: %s' % (' '.join(args), r.stderr.decode()))
    return r.returncode, r.stdout.decode('utf-8', 'surrogateescape').split('\n')[:-1]


# ---- the generator ----

NAME_START = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_'
NAME_CHARS = NAME_START + '0123456789.-'
WORDS = ['soft', 'key', 'view', 'menu', 'caf\u00e9', '\u65e5\u672c', 'x>y', '\U0001F600', 'a\'b',
         'q"r', 'tab\there']


class Gen:
    def __init__(self, rnd):
        self.r = rnd
        self.entities = {}
        self.external = False

    def name(self):
        r = self.r
        n = r.choice(NAME_START) + ''.join(r.choice(NAME_CHARS) for _ in range(r.randint(0, 6)))
        return n

    def charref(self):
        r = self.r
        cp = r.choice([0x41, 0x9, 0xA, 0xD, 0x20, 0xE9, 0x3B1, 0x20AC, 0xFFFD, 0x10000, 0x1F600,
                       0x10FFFF, r.randint(0x20, 0xD7FF)])
        return '&#%d;' % cp if r.random() < 0.5 else '&#x%s;' % (
            '%x' % cp if r.random() < 0.5 else '%X' % cp)

    def ref(self):
        r = self.r
        k = r.random()
        if k < 0.4:
            return self.charref()
        if k < 0.7 or not self.entities:
            return '&%s;' % r.choice(['amp', 'lt', 'gt', 'apos', 'quot'])
        return '&%s;' % r.choice(sorted(self.entities))

    def text(self):
        r = self.r
        parts = []
        for _ in range(r.randint(1, 4)):
            k = r.random()
            if k < 0.35:
                parts.append(r.choice(WORDS))
            elif k < 0.55:
                parts.append(self.ref())
            elif k < 0.7:
                parts.append(r.choice(['\r\n', '\r', '\n', ' ', '  \t', '\r\r\n']))
            elif k < 0.8:
                parts.append('<!-- %s -->' % r.choice(['c', 'a-b', '<x>', '']))
            else:
                parts.append(r.choice([' ', 'plain text', '>', ']x', '0']))
        return ''.join(parts)

    def attr_value(self, quote):
        r = self.r
        parts = []
        for _ in range(r.randint(0, 3)):
            k = r.random()
            if k < 0.5:
                w = r.choice(WORDS).replace('\t', ' ').replace(quote, '')
                parts.append(w)
            elif k < 0.8:
                parts.append(self.ref())
            else:
                parts.append(r.choice(['', ' ', '1,2,3', 'res:12', '$(v)']))
        return ''.join(parts)

    def element(self, depth):
        r = self.r
        name = self.name()
        s = '<' + name
        used = set()
        for _ in range(r.randint(0, 4)):
            a = self.name()
            if a in used:
                continue
            used.add(a)
            q = r.choice('"\'')
            s += r.choice([' ', '\n  ', ' \t']) + a + r.choice(['=', ' = ', '=\n']) + q + \
                self.attr_value(q) + q
        s += r.choice(['', ' ', '\n'])
        if r.random() < 0.2:
            return s + '/>'
        s += '>'
        for _ in range(r.randint(0, 4) if depth < 5 else 0):
            if r.random() < 0.5:
                s += self.text()
            else:
                s += self.element(depth + 1)
        if r.random() < 0.5:
            s += self.text()
        return s + '</' + name + r.choice(['', ' ', '\n']) + '>'

    def doctype(self, root):
        r = self.r
        s = '<!DOCTYPE ' + root
        k = r.random()
        if k < 0.25:
            s += ' SYSTEM "suite.dtd"'
            self.external = True
        elif k < 0.4:
            s += " PUBLIC '-//Suite//DTD View 1.0//EN' 'view.dtd'"
            self.external = True
        if r.random() < 0.8:
            s += ' [\n'
            for _ in range(r.randint(1, 5)):
                k = r.random()
                if k < 0.2:
                    s += '  <!ELEMENT %s ANY>\n' % root
                elif k < 0.35:
                    s += '  <!ATTLIST %s id CDATA #IMPLIED>\n' % root
                elif k < 0.45:
                    s += '  <!ENTITY %% p%d "param">\n' % r.randint(0, 9)
                else:
                    n = 'e' + self.name()
                    v = r.choice(['value', 'caf\u00e9 au lait', '', 'a > b', 'x y z', "it's"])
                    q = '"' if "'" in v else r.choice('"\'')
                    s += '  <!ENTITY %s %s%s%s>\n' % (n, q, v, q)
                    self.entities.setdefault(n, v)
            s += ']'
        return s + r.choice(['', ' ']) + '>\n'

    def document(self):
        r = self.r
        s = ''
        if r.random() < 0.6:
            s += '<?xml version="1.0" encoding="UTF-8"?>' + r.choice(['\n', '\r\n', ''])
        if r.random() < 0.3:
            s += '<!-- prolog comment -->\n'
        if r.random() < 0.15:
            s += '<?xml-stylesheet href="a.css" type="text/css"?>\n'
        root = self.name()
        if r.random() < 0.5:
            s += self.doctype(root)
        # The root element with its own name (the DOCTYPE names it).
        body = self.element(0)
        first = body[1:].split('>', 1)[0]
        rest = body[len(first) + 1:]
        oldname = ''
        for ch in body[1:]:
            if ch in NAME_CHARS + ':':
                oldname += ch
            else:
                break
        body = '<' + root + body[1 + len(oldname):]
        if body.endswith('/>'):
            pass
        else:
            body = body[:body.rindex('</' + oldname)] + '</' + root + '>'
        s += body
        s += r.choice(['', '\n', '\n<!-- after -->\n', '  '])
        return s


def mutations(doc, gen, rnd):
    """Documents made from a sound one that expat refuses (and the reader must refuse)."""
    out = []
    end = doc.rindex('>')
    root_start = doc_root(doc)
    # Truncation inside the root element.
    cut = rnd.randint(root_start, end)
    out.append(('truncated', doc[:cut]))
    # A bad reference in the root's content or an attribute.
    bad = rnd.choice(['&#0;', '&#x110000;', '&#xD800;', '&#X41;', '&amp', '&#65', '&#;', '&#x;',
                      '&#99999999999;', '& ;'] + ([] if gen.external else ['&undefined;']))
    gt = start_tag_end(doc, root_start)
    if doc[gt - 1] != '/':
        # Inside the root's content.
        out.append(('bad reference ' + bad, doc[:gt + 1] + bad + doc[gt + 1:]))
        out.append(('stray <', doc[:gt + 1] + 'a < b' + doc[gt + 1:]))
        out.append(('unclosed comment', doc[:gt + 1] + '<!-- open' +
                    doc[gt + 1:].replace('-->', '')))
    # A mismatched end tag.
    i = doc.rfind('</')
    if i > 0:
        out.append(('wrong end tag', doc[:i + 2] + 'Z' + doc[i + 2:]))
        out.append(('extended end tag', doc[:i] + doc[i:].replace('>', 'x>', 1)))
    return out


def start_tag_end(doc, i):
    """The offset of the ">" that ends the start tag at i (quotes respected)."""
    quote = None
    while True:
        c = doc[i]
        if quote:
            if c == quote:
                quote = None
        elif c in '"\'':
            quote = c
        elif c == '>':
            return i
        i += 1


def doc_root(doc):
    """The offset of the root element's start tag."""
    i = 0
    while True:
        i = doc.index('<', i)
        if doc.startswith('<?', i) or doc.startswith('<!', i):
            i += 2
            continue
        return i


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--nqxml', required=True)
    ap.add_argument('--docs', nargs='*', default=[], help='documents of the suite')
    ap.add_argument('--count', type=int, default=60)
    ap.add_argument('--seed', type=int, default=70)
    ap.add_argument('--jobs', type=int, default=3)
    a = ap.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    cases = []  # (label, bytes, expected: None | 'refuse' | 'reader-refuses')
    for path in a.docs + sorted(glob.glob(os.path.join(here, 'corpus', '*.xml'))):
        with open(path, 'rb') as f:
            cases.append((os.path.basename(path), f.read(), None))
    for path in sorted(glob.glob(os.path.join(here, 'corpus', 'refused', '*.xml'))):
        with open(path, 'rb') as f:
            cases.append((os.path.basename(path), f.read(), 'refuse'))
    for path in sorted(glob.glob(os.path.join(here, 'corpus', 'differences', '*.xml'))):
        with open(path, 'rb') as f:
            cases.append((os.path.basename(path), f.read(), 'reader-refuses'))
    rnd = random.Random(a.seed)
    for n in range(a.count):
        g = Gen(rnd)
        doc = g.document()
        cases.append(('generated %d' % n, doc.encode('utf-8'), None))
        if n % 3 == 0:
            for label, bad in mutations(doc, g, rnd):
                cases.append(('generated %d %s' % (n, label), bad.encode('utf-8'), 'refuse'))

    with tempfile.TemporaryDirectory() as tmp:
        jobs = [(i, c, tmp) for i, c in enumerate(cases)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            results = list(pool.map(lambda j: check(a.nqxml, *j), jobs))
    checked = {'same events': 0, 'both refuse': 0, 'stated difference': 0, 'trees': 0}
    failures = 0
    for kind, messages in results:
        for m in messages:
            print(m)
        failures += len(messages)
        for k in kind:
            checked[k] += 1
    print(', '.join('%s %d' % kv for kv in checked.items()))
    if failures:
        print('%d failures' % failures)
        return 1
    return 0


def check(nqxml, index, case, tmp):
    """Checks one document; (the checks it passed, failure messages)."""
    label, data, expected = case
    src = os.path.join(tmp, '%d.xml' % index)
    out = os.path.join(tmp, '%d.cxml' % index)
    with open(src, 'wb') as f:
        f.write(data)
    passed, failed = [], []

    def fail(why):
        failed.append('FAIL %s: %s\n--- document ---\n%r' % (label, why, data[:2000]))
        return passed, failed

    want = expat_events(data)
    rc, got = run(nqxml, 'events', src)
    got = merge_texts(got)
    if expected == 'refuse' and want is not None:
        return fail('expat accepts a document the corpus says it refuses')
    if expected == 'reader-refuses':
        if want is None or rc != 1:
            return fail('expected expat to accept and the reader to refuse (rc %d)' % rc)
        passed.append('stated difference')
        return passed, failed
    if want is None:
        if rc != 1:
            return fail('expat refuses, the reader accepts')
        passed.append('both refuse')
        return passed, failed
    if rc != 0:
        return fail('expat accepts, the reader refuses')
    if got != want:
        diff = next(i for i in range(max(len(got), len(want)))
                    if i >= len(got) or i >= len(want) or got[i] != want[i])
        return fail('events differ at %d: reader %r, expat %r' %
                    (diff, got[diff:diff + 3], want[diff:diff + 3]))
    passed.append('same events')
    for trim in (True, False):
        opt = [] if trim else ['--no-trim']
        tree = etree_dump(data, trim)
        rc, text_dump = run(nqxml, 'dump', *opt, src)
        rc2, _ = run(nqxml, 'compile', *opt, src, out)
        rc3, compiled_dump = run(nqxml, 'dump', out)
        if rc or rc2 or rc3:
            return fail('dump or compile refused (trim %s)' % trim)
        if text_dump != tree:
            return fail('text DOM differs from etree (trim %s):\n%s\n%s' %
                        (trim, '\n'.join(text_dump), '\n'.join(tree)))
        if compiled_dump != tree:
            return fail('compiled DOM differs from etree (trim %s)' % trim)
        passed.append('trees')
    return passed, failed


if __name__ == '__main__':
    sys.exit(main())
