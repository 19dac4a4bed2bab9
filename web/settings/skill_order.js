// The order of the skill list: by the sort key that the core sends with each record
// (the name as the native sort orders it), compared by code point as the native sort
// compares UTF-8 bytes; equal keys keep the order they were found in. A record
// without a key (none from the core) sorts by its name as it stands.
import { text } from './page_parts.js';

const keyOf = (skill) => text(typeof skill.sort_key === 'string' ? skill.sort_key : skill.name);

// Compares by code point, as the native sort compares UTF-8 bytes.
function compareKeys(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = a.codePointAt(i);
    const y = b.codePointAt(i);
    if (x !== y) return x - y;
    if (x > 0xffff) i++;
  }
  return a.length - b.length;
}

export const byName = (a, b) => compareKeys(keyOf(a), keyOf(b));

// Merges sorted `incoming` into sorted `list`; on equal keys what was there first stays first.
export function mergeSorted(list, incoming) {
  const out = new Array(list.length + incoming.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < list.length && j < incoming.length) {
    out[k++] = byName(incoming[j], list[i]) < 0 ? incoming[j++] : list[i++];
  }
  while (i < list.length) out[k++] = list[i++];
  while (j < incoming.length) out[k++] = incoming[j++];
  return out;
}
