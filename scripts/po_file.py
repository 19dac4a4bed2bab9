"""Reads and writes gettext catalogues (.po, .pot) for the po scripts: each entry as a
dict with comments (list of lines as written), msgctxt, msgid, msgid_plural, msgstr
(text) or msgstr_plural (list), fuzzy."""
import ast
import re


def _text(parts):
    return ''.join(ast.literal_eval(p) for p in parts)


def read(path):
    entries = []
    entry = None
    key = None
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    for line in lines + ['']:
        if not line.strip():
            if entry and 'msgid' in entry:
                entries.append(entry)
            entry, key = None, None
            continue
        if entry is None:
            entry = {'comments': [], 'parts': {}}
        if line.startswith('#'):
            entry['comments'].append(line)
            if line.startswith('#,') and 'fuzzy' in line:
                entry['fuzzy'] = True
            continue
        m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+(".*")$', line)
        if m:
            key = m.group(1)
            entry['parts'][key] = [m.group(3)]
        elif line.startswith('"') and key:
            entry['parts'][key].append(line)
        for k, parts in entry['parts'].items():
            entry[k] = _text(parts)
    for e in entries:
        forms = sorted((int(k[7:-1]), v) for k, v in e.items() if k.startswith('msgstr['))
        if forms:
            e['msgstr_plural'] = [v for _, v in forms]
        del e['parts']
    return entries


def references(entry):
    return [r for c in entry['comments'] if c.startswith('#:') for r in c[2:].split()]


def quote(text):
    text = text.replace('\\', '\\\\').replace('"', '\\"').replace('\t', '\\t')
    if '\n' in text[:-1]:
        pieces = text.split('\n')
        lines = [p + '\\n' for p in pieces[:-1]] + ([pieces[-1]] if pieces[-1] else [])
        return '""\n' + '\n'.join('"%s"' % p for p in lines)
    return '"%s"' % text.replace('\n', '\\n')


def write(path, entries, keep_fuzzy_header=False):
    with open(path, 'w', encoding='utf-8') as f:
        for e in entries:
            for c in e.get('comments', []):
                if not (c.startswith('#,') and 'fuzzy' in c):
                    f.write(c + '\n')
            if keep_fuzzy_header and not e['msgid']:
                f.write('#, fuzzy\n')
            if 'msgctxt' in e:
                f.write('msgctxt %s\n' % quote(e['msgctxt']))
            f.write('msgid %s\n' % quote(e['msgid']))
            if 'msgid_plural' in e:
                f.write('msgid_plural %s\n' % quote(e['msgid_plural']))
                for i, form in enumerate(e['msgstr_plural']):
                    f.write('msgstr[%d] %s\n' % (i, quote(form)))
            else:
                f.write('msgstr %s\n' % quote(e.get('msgstr', '')))
            f.write('\n')
