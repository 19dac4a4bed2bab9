// The relative links of a skill's body, read as the native skill checks read them:
// Markdown links and images and reference definitions outside code, each as written
// and as a path below the skill's folder. This module touches no page element.

// The path below the skill folder that a relative target names; null when it climbs out.
function resolveBelow(target) {
  const parts = [];
  for (const part of target.split('/')) {
    if (part === '..') {
      if (!parts.length) return null;
      parts.pop();
    } else if (part && part !== '.') {
      parts.push(part);
    }
  }
  return parts.join('/');
}

function relativeLink(written) {
  let t = written;
  if (t.length >= 2 && t[0] === '<' && t[t.length - 1] === '>') t = t.slice(1, -1);
  if (!t || t[0] === '#' || t[0] === '/' || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(t)) return null;
  t = t.split(/[#?]/)[0];
  if (!t) return null;
  // Each run of "%XX" escapes is decoded and a stray "%" stays as written, as the
  // native check reads it ("my%20notes%.md" is "my notes%.md").
  const decoded = t.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch (_) {
      return run;
    }
  });
  const path = resolveBelow(decoded);
  if (path === '') return null;
  return { target: written, path };
}

const fenceOf = (line) => {
  const m = /^ {0,3}(```|~~~)/.exec(line);
  return m ? m[1][0] : '';
};

function withoutCodeSpans(line) {
  let out = '';
  for (let i = 0; i < line.length; i += 1) {
    if (line[i] === '`') {
      const close = line.indexOf('`', i + 1);
      if (close >= 0) {
        i = close;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

function destinations(line) {
  const out = [];
  const ref = /^ {0,3}\[[^\]]+\]:[ \t]*([^ \t]+)/.exec(line);
  if (ref) out.push(ref[1]);
  for (let at = line.indexOf(']('); at >= 0; at = line.indexOf('](', at + 2)) {
    let s = at + 2;
    while (s < line.length && (line[s] === ' ' || line[s] === '\t')) s += 1;
    let e = s;
    if (line[s] === '<') {
      e = line.indexOf('>', s);
      if (e < 0) continue;
      e += 1;
    } else {
      while (e < line.length && line[e] !== ' ' && line[e] !== '\t' && line[e] !== ')') e += 1;
    }
    if (e > s) out.push(line.slice(s, e));
  }
  return out;
}

// The distinct relative links and images of a Markdown body, outside code: each as
// written (`target`) and as a path below the skill folder (`path`, null when it climbs
// out of it).
export function skillLinks(body) {
  const links = [];
  const seen = new Set();
  let fence = '';
  for (const raw of body.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    const f = fenceOf(line);
    if (f) {
      if (!fence) fence = f;
      else if (fence === f) fence = '';
      continue;
    }
    if (fence) continue;
    for (const written of destinations(withoutCodeSpans(line))) {
      const link = relativeLink(written);
      if (link && !seen.has(link.target)) {
        seen.add(link.target);
        links.push(link);
      }
    }
  }
  return links;
}
