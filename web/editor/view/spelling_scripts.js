// Which text the spell checker may look at, by writing system. The checker has one
// dictionary, of one language; a word in another script (Chinese, Japanese and Korean,
// which no dictionary splits into words; Thai; Cyrillic beside an English dictionary)
// is never in it, and would be marked however well it is written. Such runs of text
// are left out of the check; punctuation, digits and marks go with their neighbours.

// The script of a dictionary's language, by its code ("ru_RU" → Cyrillic); Latin for
// every language not listed, which is most of them.
const LANGUAGE_SCRIPTS = {
  Cyrillic: ['ru', 'uk', 'be', 'bg', 'mk', 'sr', 'kk', 'ky', 'mn', 'tg', 'tt', 'ba', 'cv'],
  Greek: ['el'],
  Hebrew: ['he', 'yi'],
  Arabic: ['ar', 'fa', 'ur', 'ps', 'ug', 'ckb'],
  Devanagari: ['hi', 'mr', 'ne', 'sa'],
  Armenian: ['hy'],
  Georgian: ['ka'],
  Bengali: ['bn', 'as'],
  Tamil: ['ta'],
  Telugu: ['te'],
  Kannada: ['kn'],
  Malayalam: ['ml'],
  Gujarati: ['gu'],
  Gurmukhi: ['pa'],
  Sinhala: ['si'],
};

export function scriptOfLanguage(language) {
  const code = String(language || '').toLowerCase().split(/[_\-.@]/)[0];
  for (const [script, codes] of Object.entries(LANGUAGE_SCRIPTS)) {
    if (codes.includes(code)) return script;
  }
  return 'Latin';
}

let outside = null;

// The runs that lie outside the checked script: letters of any other script, with the
// characters of no script of their own (spaces, digits, punctuation, marks) between
// them.
function outsidePattern(script) {
  const own = `\\p{Script=${script}}\\p{Script=Common}\\p{Script=Inherited}`;
  return new RegExp(`[^${own}](?:[^${own}]|[\\p{Script=Common}\\p{Script=Inherited}]+(?=[^${own}]))*`, 'gu');
}

export function checkScriptOf(language) {
  outside = outsidePattern(scriptOfLanguage(language));
}

checkScriptOf('');

// The [start, end) offsets of the runs of `text` that the checker must not look at.
export function uncheckedRuns(text) {
  const runs = [];
  outside.lastIndex = 0;
  for (let m = outside.exec(text); m; m = outside.exec(text)) runs.push([m.index, m.index + m[0].length]);
  return runs;
}

// A text field cannot leave part of its text out of the check: a field holding text of
// another script is left out whole, and checked again once it holds none.
export function followFieldScripts(field) {
  const update = () => {
    const mixed = uncheckedRuns(field.value).length > 0;
    if (mixed) field.setAttribute('spellcheck', 'false');
    else field.removeAttribute('spellcheck');
  };
  field.addEventListener('input', update);
  return update;
}
