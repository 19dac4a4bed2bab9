#!/usr/bin/env python3
"""Makes the catalogue of the pseudo-language en@pseudo from the template: every text
about 40% longer, each ASCII letter replaced by an accented one, so that a layout test
sees any text that would clip in a longer language, and any text left in plain English
was never translated. Placeholders ({name}, %s, %d, %'lld) and escapes stay as they are.

    make-pseudo-po.py po/penrook.pot OUT.po
"""
import re
import sys

sys.path.insert(0, __import__('os').path.dirname(__file__))
import po_file  # noqa: E402

ACCENTED = dict(zip(
    'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ',
    'áƀçðéƒĝĥíĵķĺɱñóþʠŕšţúṽŵẋýžÁƁÇÐÉƑĜĤÍĴĶĹṀÑÓÞǪŔŠŢÚṼŴẊÝŽ'))
PLACEHOLDER = re.compile(r"\{[a-z_]+\}|%'?[-0-9.]*(?:l{0,2}|z)[sdiuxf]|\n")
VOWELS = set('aeiouAEIOU')


def pseudo(text):
    letters = sum(c.isascii() and c.isalpha() for c in PLACEHOLDER.sub('', text))
    extra = round(letters * 0.4)
    out = []
    at = 0
    for m in list(PLACEHOLDER.finditer(text)) + [None]:
        end = m.start() if m else len(text)
        for c in text[at:end]:
            out.append(ACCENTED.get(c, c))
            # A longer word, not only a longer line: vowels are stretched.
            if extra > 0 and c in VOWELS:
                out.append(ACCENTED[c.lower()])
                extra -= 1
        if m:
            out.append(m.group(0))
            at = m.end()
    # Texts short of vowels are made long at the end.
    shown = ''.join(out)
    tail = len(shown) - len(shown.rstrip('\n'))
    return shown[: len(shown) - tail] + '·' * max(extra, 0) + shown[len(shown) - tail:]


def main():
    pot, out = sys.argv[1], sys.argv[2]
    entries = po_file.read(pot)
    for e in entries:
        if not e['msgid']:
            e['msgstr'] = ('Project-Id-Version: PenRook\nPO-Revision-Date: 2027-01-01 00:00+0000\n'
                           'Last-Translator: scripts/make-pseudo-po.py\nLanguage-Team: none\n'
                           'Language: en@pseudo\nMIME-Version: 1.0\n'
                           'Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n'
                           'Plural-Forms: nplurals=2; plural=(n != 1);\n')
            e['comments'] = []
        elif 'msgid_plural' in e:
            e['msgstr_plural'] = [pseudo(e['msgid']), pseudo(e['msgid_plural'])]
        else:
            e['msgstr'] = pseudo(e['msgid'])
    po_file.write(out, entries)


main()
