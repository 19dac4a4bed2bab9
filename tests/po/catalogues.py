#!/usr/bin/env python3
"""The catalogues of po/: each compiles with `msgfmt --check`, fully translated with no
fuzzy entries; the template holds every text the sources mark (it is what
scripts/update-po.sh makes of them now); and xgettext, reading every string of the
native sources and the pages' scripts, finds no text for the user outside the
catalogue, except those po/untranslated.txt lists with their reason.

    catalogues.py SOURCE_TREE
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
import po_file  # noqa: E402

PO = os.path.join(ROOT, 'po')


def lines(path):
    with open(path, encoding='utf-8') as f:
        return [line.rstrip('\n') for line in f]


LINGUAS = [line.strip() for line in lines(os.path.join(PO, 'LINGUAS')) if line.strip() and not line.startswith('#')]


def keys(entries):
    return {(e.get('msgctxt'), e['msgid'], e.get('msgid_plural')) for e in entries if e['msgid']}


def template():
    return po_file.read(os.path.join(PO, 'penrook.pot'))


# A text for the user: words beginning with a capital (a menu item, a button, a
# sentence), or a sentence of lower-case words after a capital.
WORDS = re.compile(r"^[A-Z][a-z]+(?:[ ,’'…:.!?\u2014-]+[A-Za-z…]*)*[.…:!?]?\s*$")
SENTENCE = re.compile(r'^[A-Z].*[a-z]{2,} [a-z]{2,}')


class Catalogues(unittest.TestCase):
    maxDiff = None

    def test_each_language_compiles_complete(self):
        total = len(keys(template()))
        for lang in LINGUAS:
            with self.subTest(lang=lang):
                run = subprocess.run(['msgfmt', '--check', '--statistics', '-o', os.devnull,
                                      os.path.join(PO, lang + '.po')], capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr.strip(), '%d translated messages.' % total)

    def test_each_language_has_the_plural_forms_of_its_language(self):
        rules = {'zh_CN': 'nplurals=1; plural=0;', 'ja': 'nplurals=1; plural=0;'}
        for lang in LINGUAS:
            with self.subTest(lang=lang):
                entries = po_file.read(os.path.join(PO, lang + '.po'))
                header = next(e['msgstr'] for e in entries if not e['msgid'])
                if lang in rules:
                    self.assertIn('Plural-Forms: %s\n' % rules[lang], header)
                forms = int(re.search(r'nplurals=(\d+)', header).group(1))
                for e in entries:
                    if 'msgid_plural' in e:
                        self.assertEqual(len(e['msgstr_plural']), forms, e['msgid'])
                    # Every {name} of the source is in the translation, and no other.
                    if not e['msgid']:
                        continue
                    source = set(re.findall(r'\{[a-z_]+\}', e['msgid'] + e.get('msgid_plural', '')))
                    for form in filter(None, e.get('msgstr_plural', [e.get('msgstr', '')])):
                        self.assertEqual(set(re.findall(r'\{[a-z_]+\}', form)), source,
                                         '%s: %r' % (lang, e['msgid']))

    def test_the_template_is_current_and_every_catalogue_follows_it(self):
        with tempfile.TemporaryDirectory() as tmp:
            fresh = os.path.join(tmp, 'penrook.pot')
            subprocess.run([os.path.join(ROOT, 'scripts', 'update-po.sh'), '--pot-only', fresh],
                           check=True, capture_output=True)
            now = keys(po_file.read(fresh))
        kept = keys(template())
        self.assertEqual(sorted(now - kept, key=str), [], 'texts marked but not in po/penrook.pot: '
                         'run scripts/update-po.sh')
        self.assertEqual(sorted(kept - now, key=str), [], 'texts of po/penrook.pot no longer in the sources')
        for lang in LINGUAS:
            with self.subTest(lang=lang):
                self.assertEqual(keys(po_file.read(os.path.join(PO, lang + '.po'))), kept)

    def test_no_text_for_the_user_is_left_outside_the_catalogue(self):
        files = [line.strip() for line in lines(os.path.join(PO, 'POTFILES'))]
        # Compared without the white space at their ends, which an editor may trim.
        listed = {line.replace('\\n', '\n').strip() for line in lines(os.path.join(PO, 'untranslated.txt'))
                  if line.strip() and not line.startswith('#')}
        known = {text for _, msgid, plural in keys(template()) for text in (msgid, plural) if text}
        left = []
        with tempfile.TemporaryDirectory() as tmp:
            for language, pattern in (('C++', r'\.(cpp|h)$'), ('JavaScript', r'\.js$')):
                chosen = os.path.join(tmp, language)
                with open(chosen, 'w', encoding='utf-8') as f:
                    f.write(''.join(p + '\n' for p in files if re.search(pattern, p)))
                out = os.path.join(tmp, language + '.pot')
                subprocess.run(['xgettext', '--extract-all', '--no-wrap', '--from-code=UTF-8', '-L', language,
                                '-D', ROOT, '-f', chosen, '-o', out], check=True, capture_output=True)
                for e in po_file.read(out):
                    text = e['msgid']
                    shown = text.strip(' \u00b7\u2014:;,.(')  # a piece put after another: " (made on …)"
                    if text and text not in known and text.strip() not in listed and (WORDS.match(shown) or SENTENCE.match(shown)):
                        left.append('%s  (%s)' % (text, ' '.join(po_file.references(e)[:2])))
        self.assertEqual(left, [], 'texts for the user outside the catalogue: mark them, or list them '
                         'with a reason in po/untranslated.txt')

    def test_potfiles_lists_every_source(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([os.path.join(ROOT, 'scripts', 'update-po.sh'), '--pot-only',
                            os.path.join(tmp, 'p.pot'), '--list', os.path.join(tmp, 'POTFILES')],
                           check=True, capture_output=True)
            with open(os.path.join(tmp, 'POTFILES'), encoding='utf-8') as f:
                fresh = f.read()
        with open(os.path.join(PO, 'POTFILES'), encoding='utf-8') as f:
            self.assertEqual(f.read(), fresh, 'po/POTFILES is stale: run scripts/update-po.sh')


if __name__ == '__main__':
    unittest.main(verbosity=2)
