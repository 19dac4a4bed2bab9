// Keeps the lines of a changed stretch of blocks that the edit did not touch.
//
// When the user edits inside a block (a word in a list item, a new table row, a line
// of a paragraph), the editor would write the whole block in its own style. Here the
// editor's Markdown of the stretch after the edit is compared, line by line, with its
// Markdown of the stretch as loaded; the loaded lines are matched to the source lines
// they stand for by their letters (or, for lines of signs only, their shape). A line
// the edit left alone is written as its source line, a changed line keeps the
// source's bytes outside the edit, and a new line takes the style of the source lines
// around it (line_style.js). Lines of the source that stand for no line of the editor
// (blank lines between a loose list's items) stay where they are, and a new item
// among them gets them too. The caller checks that the result reads as the editor's
// own text; where it does not, that text is used for the stretch.
import { matchKeys } from './key_matching.js';
import { changeLine, leadOf, signature, styleNewLine } from './line_style.js';

const LINE_BREAK = /\r\n|\n|\r/;
const ROW = /^[ \t]*\|/;
const SEPARATOR = /^[ \t]*\|?(?:[ \t]*:?-+:?[ \t]*\|)*[ \t]*:?-+:?[ \t]*\|?[ \t]*$/;
// How far a new line looks for the source lines whose style it takes.
const LOOK = 400;

/// The source stretch `sourceText`, which the editor writes as `oldText`, after an
/// edit that makes the editor write `newText`; lines joined with `eol`.
export function keepLines(sourceText, oldText, newText, eol) {
  const S = sourceText.split(LINE_BREAK);
  const O = oldText.split(LINE_BREAK);
  const N = newText.split(LINE_BREAK);

  // Each old line's source line, or the run of source lines it shares with its
  // unmatched neighbours; source lines that stand for no old line, by the old line
  // they come before.
  const srcOf = new Int32Array(O.length).fill(-1);
  const matched = matchKeys(O.map(signature), S.map(signature));
  for (const [i, j] of matched) srcOf[i] = j;
  const groupOf = new Int32Array(O.length).fill(-1);
  const groups = [];
  const sourceOnly = new Map();
  let pi = -1;
  let pj = -1;
  for (const [i, j] of [...matched, [O.length, S.length]]) {
    if (i > pi + 1) {
      for (let o = pi + 1; o < i; o++) groupOf[o] = groups.length;
      groups.push({ o0: pi + 1, o1: i, s0: pj + 1, s1: j });
    } else if (j > pj + 1) {
      sourceOnly.set(i, S.slice(pj + 1, j));
    }
    pi = i;
    pj = j;
  }

  const newOf = new Int32Array(O.length).fill(-1);
  // The editor numbers a list's items itself: a number that only follows an added or
  // removed item is no change.
  const unnumbered = (line) => line.replace(/^((?:[ \t]*>[ \t]?)*[ \t]*)\d{1,9}([.)])/, '$1#$2');
  const same = matchKeys(O.map(unnumbered), N.map(unnumbered));
  for (const [i, k] of same) newOf[i] = k;
  const groupKept = (g) => {
    for (let o = groups[g].o0; o < groups[g].o1; o++) if (newOf[o] < 0) return false;
    return true;
  };

  // The leads of the new lines written so far in the current stretch, for the new
  // lines after them.
  let fresh = [];
  const contextAt = (pos, editorLine) => {
    const lead = leadOf(editorLine);
    const depth = lead.indent.replace(/\t/g, '    ').length;
    return {
      near(key) {
        for (let f = fresh.length - 1; f >= 0; f--) {
          if (fresh[f].editor.key !== key) continue;
          const previous = fresh.slice(0, f).reverse().find((x) => x.editor.key === key);
          const before = previous && previous.source;
          return { like: fresh[f].source, previous: before, next: null, after: true, inList: true };
        }
        const sameAt = (o) => srcOf[o] >= 0 && leadOf(O[o]).key === key;
        // A line less deep than the new one between them parts two lists: the other
        // list's style is taken, but not its numbers.
        const parts = (o) => {
          const other = leadOf(O[o]);
          return other.quotes < lead.quotes
            || (other.quotes === lead.quotes && other.indent.replace(/\t/g, '    ').length < depth);
        };
        let next = null;
        let nextInList = true;
        for (let o = pos; o < O.length && o < pos + LOOK && !next; o++) {
          if (sameAt(o)) next = leadOf(S[srcOf[o]]);
          else if (parts(o)) nextInList = false;
        }
        let like = null;
        let inList = true;
        for (let o = pos - 1; o >= 0 && o >= pos - LOOK; o--) {
          if (!sameAt(o)) {
            if (parts(o)) {
              if (like) break;
              inList = false;
            }
            continue;
          }
          const found = leadOf(S[srcOf[o]]);
          if (like) return { like, previous: found, next: nextInList ? next : null, after: true, inList };
          like = found;
        }
        if (like) return { like, previous: null, next: nextInList ? next : null, after: true, inList };
        return next ? { like: next, previous: null, next: null, after: false, inList: nextInList } : null;
      },
      parent: (() => {
        const above = (ed) => ed.kind && ed.quotes === lead.quotes && ed.indent.replace(/\t/g, '    ').length < depth;
        for (let f = fresh.length - 1; f >= 0; f--) if (above(fresh[f].editor)) return fresh[f].source;
        for (let o = pos - 1; o >= 0 && o >= pos - LOOK; o--) {
          if (srcOf[o] >= 0 && above(leadOf(O[o]))) return leadOf(S[srcOf[o]]);
        }
        return null;
      })(),
      row: (() => {
        if (!ROW.test(editorLine)) return null;
        const isRow = (o) => srcOf[o] >= 0 && ROW.test(O[o]) && !SEPARATOR.test(O[o]);
        for (let o = pos - 1; o >= 0 && o >= pos - LOOK; o--) if (isRow(o)) return S[srcOf[o]];
        for (let o = pos; o < O.length && o < pos + LOOK; o++) if (isRow(o)) return S[srcOf[o]];
        return null;
      })(),
    };
  };
  const styled = (line, pos) => {
    const text = line.trim() === '' ? '' : styleNewLine(line, contextAt(pos, line));
    fresh.push({ editor: leadOf(line), source: leadOf(text) });
    return text;
  };

  const out = [];
  const emitKept = (o) => {
    if (o >= O.length) return;
    if (srcOf[o] >= 0) out.push(S[srcOf[o]]);
    else if (!groupKept(groupOf[o])) out.push(O[o]);
    else if (groups[groupOf[o]].o0 === o) out.push(...S.slice(groups[groupOf[o]].s0, groups[groupOf[o]].s1));
  };
  let prevO = -1;
  let prevN = -1;
  for (const [i, k] of [...same, [O.length, N.length]]) {
    const deleted = i - prevO - 1;
    const inserted = N.slice(prevN + 1, k);
    fresh = [];
    if (deleted > 0 && deleted === inserted.length) {
      // Lines changed in place.
      for (let t = 0; t < deleted; t++) {
        const o = prevO + 1 + t;
        if (sourceOnly.has(o)) out.push(...sourceOnly.get(o));
        const line = inserted[t];
        if (srcOf[o] >= 0 && line.trim() !== '') {
          const text = changeLine(S[srcOf[o]], O[o], line, contextAt(o, line));
          fresh.push({ editor: leadOf(line), source: leadOf(text) });
          out.push(text);
        } else {
          out.push(styled(line, o));
        }
      }
      if (sourceOnly.has(i)) out.push(...sourceOnly.get(i));
    } else {
      let gap = null;
      for (let o = prevO + 1; o <= i && !gap; o++) gap = sourceOnly.get(o) || null;
      if (gap) out.push(...gap);
      const blankGap = gap && gap.every((l) => l.trim() === '');
      let lines = inserted;
      if (blankGap && lines.length) {
        // Between items parted by blank lines, a new one is parted from both alike.
        let a = 0;
        let b = lines.length;
        while (a < b && lines[a].trim() === '') a++;
        while (b > a && lines[b - 1].trim() === '') b--;
        lines = lines.slice(a, b);
      }
      for (const line of lines) out.push(styled(line, i));
      if (blankGap && lines.length && i < O.length) out.push(...gap);
    }
    emitKept(i);
    prevO = i;
    prevN = k;
  }
  return out.join(eol);
}
