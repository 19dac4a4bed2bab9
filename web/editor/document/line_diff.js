// The differences between two texts, line by line: the shortest edit script (Myers'
// algorithm) between their lines, after the lines they share at the start and the end
// are set aside, as those are most of a file that another program edited. Past a
// bound on the number of differences the rest of the middle counts as replaced, so
// that two unrelated large texts cost no more than that bound.

const MAX_EDITS = 1000;

// The lines of `text`, without their line breaks (CR LF, LF or CR).
export function linesOf(text) {
  if (text === '') return [];
  const lines = text.split(/\r\n|\n|\r/);
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The edit script of the middle parts a[0..n) and b[0..m) as operations in order:
// ['same', i, j], ['del', i], ['add', j]; null when it needs more than MAX_EDITS edits.
function myers(a, b) {
  const n = a.length;
  const m = b.length;
  const max = Math.min(n + m, MAX_EDITS);
  const offset = max + 1;
  let v = new Int32Array(2 * max + 3);
  const trace = [];
  for (let d = 0; d <= max; d++) {
    trace.push(v.slice());
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1])
        ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) return backtrack(trace, v, offset, n, m, d);
    }
  }
  return null;
}

function backtrack(trace, last, offset, n, m, dEnd) {
  const ops = [];
  let x = n;
  let y = m;
  for (let d = dEnd; d > 0; d--) {
    const v = trace[d];
    const k = x - y;
    const down = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]);
    const prevK = down ? k + 1 : k - 1;
    const prevX = v[offset + prevK];
    const prevY = prevX - prevK;
    while (x > prevX && y > prevY) ops.push(['same', --x, --y]);
    if (down) ops.push(['add', --y]);
    else ops.push(['del', --x]);
  }
  while (x > 0 && y > 0) ops.push(['same', --x, --y]);
  return ops.reverse();
}

// The differences of `before` and `after` (arrays of lines) as rows in reading order:
// { kind: 'same' | 'del' | 'add', a, b } with the line numbers (from 1) on each side
// that holds the line, and its text.
export function diffLines(before, after) {
  let start = 0;
  while (start < before.length && start < after.length && before[start] === after[start]) start++;
  let endA = before.length;
  let endB = after.length;
  while (endA > start && endB > start && before[endA - 1] === after[endB - 1]) {
    endA--;
    endB--;
  }
  const rows = [];
  for (let i = 0; i < start; i++) rows.push({ kind: 'same', a: i + 1, b: i + 1, text: before[i] });
  const midA = before.slice(start, endA);
  const midB = after.slice(start, endB);
  const ops = myers(midA, midB) || [...midA.map((_, i) => ['del', i]), ...midB.map((_, j) => ['add', j])];
  for (const [kind, i, j] of ops) {
    if (kind === 'same') rows.push({ kind, a: start + i + 1, b: start + j + 1, text: midA[i] });
    else if (kind === 'del') rows.push({ kind, a: start + i + 1, b: null, text: midA[i] });
    else rows.push({ kind, a: null, b: start + i + 1, text: midB[i] });
  }
  for (let i = endA, j = endB; i < before.length; i++, j++) {
    rows.push({ kind: 'same', a: i + 1, b: j + 1, text: before[i] });
  }
  return rows;
}

// The rows grouped into hunks: the changed rows with up to `context` unchanged rows
// around each, as a unified diff shows them.
export function hunks(rows, context = 3) {
  const shown = new Uint8Array(rows.length);
  rows.forEach((row, i) => {
    if (row.kind === 'same') return;
    for (let k = Math.max(0, i - context); k <= Math.min(rows.length - 1, i + context); k++) shown[k] = 1;
  });
  const out = [];
  let current = null;
  rows.forEach((row, i) => {
    if (!shown[i]) {
      current = null;
      return;
    }
    if (!current) out.push((current = { rows: [] }));
    current.rows.push(row);
  });
  return out;
}
