#!/usr/bin/env python3
"""Writes the C++ table of the texts the pages show (the entries of the template that a
file in web/ uses), so that the native side can hand each page their translations.

    po-page-messages.py po/penrook.pot OUT.cpp
"""
import sys

sys.path.insert(0, __import__('os').path.dirname(__file__))
import po_file  # noqa: E402


def c_string(text):
    return '"' + ''.join(
        c if c.isascii() and c.isprintable() and c not in '"\\?' else
        ''.join('\\%03o' % b for b in c.encode('utf-8')) for c in text) + '"'


def main():
    pot, out = sys.argv[1], sys.argv[2]
    rows = []
    for e in po_file.read(pot):
        if not e['msgid'] or not any(r.startswith('web/') for r in po_file.references(e)):
            continue
        rows.append('    {%s, %s, %s},' % (
            c_string(e['msgctxt']) if 'msgctxt' in e else 'nullptr', c_string(e['msgid']),
            c_string(e['msgid_plural']) if 'msgid_plural' in e else 'nullptr'))
    with open(out, 'w', encoding='utf-8') as f:
        f.write('// Made by scripts/po-page-messages.py from po/penrook.pot.\n'
                '#include "core/app/page_strings.h"\n\n'
                'namespace penrook {\n\n'
                'extern const PageMessage kPageMessages[] = {\n%s\n    {nullptr, nullptr, nullptr}};\n\n'
                '}  // namespace penrook\n' % '\n'.join(rows))


main()
