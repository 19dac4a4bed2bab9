// Which nodes of a tree are still those of the tree it was loaded as: the two trees'
// top-level nodes, each given as a key of its content, are matched as their common
// prefix and suffix and a longest common subsequence of the stretch between.

// The middle stretch that a full common-subsequence table is built for; beyond it the
// stretch's nodes are matched to loaded blocks by content only.
const MAX_LCS_CELLS = 4_000_000;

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
  if (n > 0 && m > 0 && n * m <= MAX_LCS_CELLS) {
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
