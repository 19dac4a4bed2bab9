// The order of the skill list: by the lower-case name, compared by code point as the
// native sort compares UTF-8 bytes; equal names keep the order they were found in.
import { text } from './page_parts.js';

const sortKeys = new WeakMap(); // record -> its lower-case name

function sortKey(skill) {
  let key = sortKeys.get(skill);
  if (key === undefined) {
    // Each character lower-cased alone, as the native order does: a capital sigma is
    // always σ, never the final ς.
    key = Array.from(text(skill.name), (ch) => ch.toLowerCase()).join('');
    sortKeys.set(skill, key);
  }
  return key;
}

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

export const byName = (a, b) => compareKeys(sortKey(a), sortKey(b));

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
