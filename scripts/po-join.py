#!/usr/bin/env python3
"""Joins gettext templates into one: the first file's header, and each text once, with
the places (#:), notes (#.) and flags (#,) of every file that has it.

    po-join.py OUT.pot IN.pot...
"""
import sys

sys.path.insert(0, __import__('os').path.dirname(__file__))
import po_file  # noqa: E402


def main():
    out, inputs = sys.argv[1], sys.argv[2:]
    joined = {}
    header = None
    for path in inputs:
        for e in po_file.read(path):
            if not e['msgid']:
                header = header or e
                continue
            key = (e.get('msgctxt'), e['msgid'], e.get('msgid_plural'))
            if key not in joined:
                joined[key] = e
                continue
            kept = joined[key]
            notes = [c for c in kept['comments'] if c.startswith('#.')]
            notes += [c for c in e['comments'] if c.startswith('#.') and c not in notes]
            places = [c for c in kept['comments'] + e['comments'] if c.startswith('#:')]
            flags = sorted({f.strip() for c in kept['comments'] + e['comments'] if c.startswith('#,')
                            for f in c[2:].split(',')})
            kept['comments'] = notes + places + (['#, ' + ', '.join(flags)] if flags else [])
    # The header stays marked fuzzy, as xgettext writes a template's.
    header['comments'] = [c for c in header['comments'] if not c.startswith('#,')]
    po_file.write(out, [header] + list(joined.values()), keep_fuzzy_header=True)


main()
