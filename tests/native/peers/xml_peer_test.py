#!/usr/bin/env python3
"""MinML under jrun against Python's xml.sax: the edge cases and a few hundred generated documents
give the same start, end and character events; malformed documents give MinML's message, line and
column. usage: xml_peer_test.py JRUN CLASSES"""
import random
import sys
import xml.sax

from peer_run import Checks, Runner

jrun = Runner([sys.argv[1]], sys.argv[2])
ok = Checks()


class Events(xml.sax.ContentHandler):
    def __init__(self):
        super().__init__()
        self.out, self.text = [], []

    def flush(self):
        s = "".join(self.text)
        self.text = []
        if s.strip():
            self.out.append("C " + s.encode().hex())

    def startElement(self, name, attrs):
        self.flush()
        self.out.append(" ".join(["S " + name.encode().hex()] +
                                 ["%s=%s" % (k.encode().hex(), v.encode().hex()) for k, v in attrs.items()]))

    def endElement(self, name):
        self.flush()
        self.out.append("E " + name.encode().hex())

    def characters(self, content):
        self.text.append(content)


def python_events(doc):
    h = Events()
    xml.sax.parseString(doc.encode(), h)
    return h.out


def minml(docs, size=64, step=32):
    out = jrun.run("XmlCheck", size, step, *[d.encode().hex() for d in docs]).splitlines()
    results, current = [], None
    for line in out:
        if line == "doc":
            current = []
            results.append(current)
        elif line != "end":
            current.append(line)
    return results


edge = [
    "<a x='1'/>",
    "<a>x &lt; y</a>",
    "<a>&#65;&#x41;&amp;&apos;&quot;&gt;</a>",
    "<a>\r\n<b>line\r\nnext\rlast</b>\n</a>",
    "<a><!-- c --></a>",
    "<a>before<!-- c -->after</a>",
    "<a><![CDATA[a]]b]]></a>",
    "<a><![CDATA[x<y>&z]]]></a>",
    "<?xml version='1.0'?>\n<!DOCTYPE a>\n<a>t</a>",
    "<a b=\"q'uote\" c='d\"q' e='&lt;&#x3c;'>t</a>",
    "<r><a/><b></b>tail</r>",
    "<r>x<b/> <c/>y</r>",
    "<h\u00e9>\u00e9\u4e2d\u00ff~^_</h\u00e9>",
    "<a>" + "long text " * 500 + "</a>",
    "<a v='" + "w" * 3000 + "'>" + "&amp;" * 300 + "</a>",
]
for size, step in ((64, 32), (4, 0), (1, 1)):
    for doc, got in zip(edge, minml(edge, size, step)):
        ok.equal("edge %r (%d, %d)" % (doc[:40], size, step), got, python_events(doc))

# Generated documents of the forms both parsers read alike.
rnd = random.Random(41)
NAME0 = "abcdefghxyzABZ_\u00e9"
NAME = NAME0 + "0189.-"
TEXT = "abc xyz 019 >'\"\u00e9\u4e2d;:=/?!-[]"


def name():
    return rnd.choice(NAME0) + "".join(rnd.choice(NAME) for _ in range(rnd.randrange(6)))


def text(quote=None):
    parts = []
    for _ in range(rnd.randrange(1, 6)):
        k = rnd.randrange(10)
        if k == 0:
            parts.append(rnd.choice(["&amp;", "&lt;", "&gt;", "&quot;", "&apos;"]))
        elif k == 1:
            v = rnd.choice([65, 0x20ac, 0x4e2d, 233, 0xfffd])
            parts.append("&#%d;" % v if rnd.randrange(2) else "&#x%x;" % v)
        else:
            s = "".join(rnd.choice(TEXT) for _ in range(rnd.randrange(1, 12)))
            if quote:
                s = s.replace(quote, "")
            parts.append(s)
    return "".join(parts)


def element(depth):
    n = name()
    attrs, used = [], set()
    for _ in range(rnd.randrange(3)):
        a = name()
        if a in used:
            continue
        used.add(a)
        q = rnd.choice("'\"")
        attrs.append(" %s%s=%s%s%s%s" % (a, rnd.choice(["", " "]), rnd.choice(["", " "]), q, text(q), q))
    head = "<" + n + "".join(attrs) + rnd.choice(["", " "])
    if depth > 3 or rnd.randrange(4) == 0:
        return head + "/>"
    body = []
    for _ in range(rnd.randrange(4)):
        k = rnd.randrange(6)
        if k < 2:
            body.append(element(depth + 1))
        elif k == 2:
            body.append("<![CDATA[" + text().replace("]]>", "") + "]]>")
        elif k == 3:
            body.append("<!-- " + text().replace("--", "") + " -->")
        else:
            body.append(text().replace("]]>", ""))
    return head + ">" + "".join(body) + "</" + n + ">"


generated = [rnd.choice(["", "<?xml version='1.0'?>", " \n"]) + element(0) for _ in range(300)]
for doc, got in zip(generated, minml(generated, 16, 8)):
    ok.equal("generated %r" % doc[:60], got, python_events(doc))

# Malformed documents: MinML's messages, lines and columns (Python refuses each too).
bad = [
    ("<>", 1, 2, "empty tag"),
    ("<a", 1, 2, "unexpected end of file found"),
    ("x", 1, 1, "expected Element"),
    ("<a b></a>", 1, 5, "attribute namenot followed by="),
    ("<a b=c/>", 1, 6, "invalid attribute value"),
    ("<a><!]></a>", 1, 6, "unexpected charactdr after <!"),
    ("<a>x<?p?></a>", 1, 6, "expecting end tag"),
    ("<a =1/>", 1, 4, "unexpected charactdr in tag"),
    ("<a>\r\n&#65</a>", 2, 6, "invalid Character Entity"),
    ("<a>&#x10000;</a>", 1, 12, "invalid Character Entity"),
    ("<a>&#65536;</a>", 1, 11, "invalid Character Entity"),
    ("<a>&bogus;</a>", 1, 5, "invalid Character Entity"),
    ("<a>&#;</a>", 1, 6, "invalid Character Entity"),
    ("<a>\x01</a>", 1, 4, "Document contains illegal control character with value  1"),
    ("<a>\n\n  <b>\x08", 3, 7, "Document contains illegal control character with value  8"),
    ("<a></b>", 1, 7, "end tag </b> does not match the open element"),
    ("<a><b>t</a>", 1, 11, "end tag </a> does not match the open element"),
    ("<a>text", 1, 7, "unexpected end of file found"),
]
for (doc, line, column, message), got in zip(bad, minml([d for d, *_ in bad])):
    ok.equal("malformed %r" % doc, got[-1:], ["X %d %d %s" % (line, column, message)])
    if "&#x10000;" in doc or "&#65536;" in doc or "<?" in doc:
        continue  # well formed: a character beyond 16 bits (no Java char holds it), or an
        # instruction inside the element, which MinML's table does not take
    try:
        python_events(doc)
        ok.equal("python refuses %r" % doc, False, True)
    except xml.sax.SAXParseException:
        pass
ok.finish()
