#!/usr/bin/env python3
"""Writes, as a gettext template, the texts that xgettext cannot read itself: the
words of the pages' HTML (text and the title, placeholder, aria-label and alt
attributes, with white space collapsed as web/shared/i18n.js looks them up) and the
skill checks' texts of a JSON rule table ({"rule": {"text": ...}}).

    po-extract-pages.py OUT.pot FILE...    (paths relative to the source tree)
"""
import html.parser
import json
import re
import sys

ATTRIBUTES = ('title', 'placeholder', 'aria-label', 'alt')
SKIPPED = {'script', 'style', 'code'}
VOID = {'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr'}


def words(text):
    return re.sub(r'\s+', ' ', text).strip()


def visible(text):
    return re.search(r'[A-Za-z]', text) is not None


# A value in lower case with hyphens (an example such as "skill-name") is not a word.
def word_attribute(text):
    return visible(text) and re.fullmatch(r'[a-z0-9-]+', text) is None


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []
        self.open = []  # (tag, skipped) of each open element

    @property
    def skipping(self):
        return any(skipped for _, skipped in self.open)

    def handle_starttag(self, tag, attrs):
        # translate="no" keeps a name, a path or a code as it is, here and on the page.
        skipped = tag in SKIPPED or dict(attrs).get('translate') == 'no'
        if not skipped and not self.skipping:
            for name, value in attrs:
                if name in ATTRIBUTES and value and word_attribute(value):
                    self.found.append((self.getpos()[0], words(value)))
        if tag not in VOID:
            self.open.append((tag, skipped))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        for at in range(len(self.open) - 1, -1, -1):
            if self.open[at][0] == tag:
                del self.open[at:]
                break

    def handle_data(self, data):
        if not self.skipping and visible(data):
            self.found.append((self.getpos()[0] + data[: len(data) - len(data.lstrip())].count('\n'),
                               words(data)))


def html_texts(path):
    page = Page()
    with open(path, encoding='utf-8') as f:
        page.feed(f.read())
    return page.found


# The dialogs that scripts build from a fixed piece of HTML (`x.innerHTML = `...``,
# with nothing put in), which the script hands to translatePage().
def script_html_texts(path):
    with open(path, encoding='utf-8') as f:
        source = f.read()
    found = []
    for m in re.finditer(r'\.innerHTML = `([^`$]*)`', source):
        page = Page()
        page.feed(m.group(1))
        first = source[: m.start(1)].count('\n')
        found += [(first + line, text) for line, text in page.found]
    return found


def rule_texts(path):
    with open(path, encoding='utf-8') as f:
        source = f.read()
    found = []
    for rule in json.loads(source).values():
        text = rule.get('text') if isinstance(rule, dict) else None
        if text:
            line = source[: source.find(json.dumps(text)[1:-1].split('\\')[0])].count('\n') + 1
            found.append((line, text))
    return found


def po_quote(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') + '"'


def main():
    out, files = sys.argv[1], sys.argv[2:]
    entries = {}
    for path in files:
        found = (rule_texts(path) if path.endswith('.json') else
                 script_html_texts(path) if path.endswith('.js') else html_texts(path))
        for line, text in found:
            entries.setdefault(text, []).append('%s:%d' % (path, line))
    with open(out, 'w', encoding='utf-8') as f:
        f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
        for text, places in entries.items():
            f.write('#: %s\n' % ' '.join(places))
            if re.search(r'\{[a-z]+\}', text):
                f.write('#. {name} stands for a value put in when the text is shown.\n')
            f.write('msgid %s\nmsgstr ""\n\n' % po_quote(text))


main()
