// Which nodes of a tree are still those of the tree it was loaded as: the two trees'
// top-level nodes, each given as a key of its content, are matched as their common
// prefix and suffix and a longest common subsequence of the stretch between.

// The middle stretch that a full common-subsequence table is built for; beyond it the
// stretch's nodes are matched to loaded blocks by content only.
const MAX_LCS_CELLS = 4_000_000;

// The most edits fewEdits() looks for before it leaves the stretch to the table.
const MAX_EDITS = 400;

// Pairs of a longest common subsequence of the stretches of `a` and `b` from `at`
// (lengths `n` and `m`), found by the shortest edit script (Myers): time grows with
// the length times the number of edits, so a long document with a few scattered edits
// costs little. Null when there are more than MAX_EDITS edits.
function fewEdits(a, b, at, n, m) {
  const max = Math.min(n + m, MAX_EDITS);
  const offset = max + 1;
  const v = new Int32Array(2 * max + 3);
  // The furthest x on each diagonal after each round, kept for the way back.
  const trace = [];
  let found = -1;
  for (let d = 0; d <= max && found < 0; d++) {
    for (let k = -d; k <= d; k += 2) {
      const down = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]);
      let x = down ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[at + x] === b[at + y]) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) found = d;
    }
    trace.push(v.slice(offset - d - 1, offset + d + 2));
  }
  if (found < 0) return null;
  const out = [];
  let x = n;
  let y = m;
  for (let d = found; d > 0; d--) {
    const before = trace[d - 1];
    const xAt = (k) => before[k + d];
    const k = x - y;
    const down = k === -d || (k !== d && xAt(k - 1) < xAt(k + 1));
    const prevK = down ? k + 1 : k - 1;
    const prevX = xAt(prevK);
    const startX = down ? prevX : prevX + 1;
    while (x > startX && y > startX - k) out.push([at + --x, at + --y]);
    x = prevX;
    y = prevX - prevK;
  }
  while (x > 0 && y > 0) out.push([at + --x, at + --y]);
  return out.reverse();
}

// Pairs (current index, loaded index) of a longest common subsequence of two key
// lists, found after their common prefix and suffix.
export function matchKeys(current, loaded) {
  const pairs = [];
  let head = 0;
  while (head < current.length && head < loaded.length && current[head] === loaded[head]) {
    pairs.push([head, head]);
    head++;
  }
  let tail = 0;
  while (tail < current.length - head && tail < loaded.length - head
    && current[current.length - 1 - tail] === loaded[loaded.length - 1 - tail]) tail++;
  const n = current.length - head - tail;
  const m = loaded.length - head - tail;
  const few = n > 0 && m > 0 ? fewEdits(current, loaded, head, n, m) : null;
  if (few) {
    for (const pair of few) pairs.push(pair);
  } else if (n > 0 && m > 0 && n * m <= MAX_LCS_CELLS) {
    const width = m + 1;
    const table = new Uint32Array((n + 1) * width);
    for (let i = n - 1; i >= 0; i--) {
      for (let j = m - 1; j >= 0; j--) {
        table[i * width + j] = current[head + i] === loaded[head + j]
          ? table[(i + 1) * width + j + 1] + 1
          : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
      }
    }
    for (let i = 0, j = 0; i < n && j < m;) {
      if (current[head + i] === loaded[head + j]) {
        pairs.push([head + i, head + j]);
        i++;
        j++;
      } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) i++;
      else j++;
    }
  }
  for (let t = tail; t > 0; t--) pairs.push([current.length - t, loaded.length - t]);
  return pairs;
}
