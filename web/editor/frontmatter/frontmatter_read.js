// A skill file's frontmatter as the core reads it (the bridge command frontmatter_read):
// the block exactly as it stands in the text (`block`, markers included, and its
// `content` between them), the `body` after it, the name and description, the
// description as its field shows it, and how the block reads: `yaml` true (valid YAML),
// false (not; `error` holds the file line and the reason) or null (no block), and
// `lenient` when lenient readers accept a block that is not valid YAML. This module
// touches no page element.
import { hasBridge, invoke } from '../../shared/bridge_client.js';

function record(text, read) {
  if (!read || !read.block) {
    return { had: false, yaml: null, lenient: false, error: null, name: '', description: '',
      fieldDescription: '', otherKeys: 0, block: '', content: '', contentAt: 0, eol: '\n', body: text };
  }
  const block = read.block_text;
  // The content begins on the line after the opening marker.
  const contentAt = block.indexOf('\n') + 1;
  return {
    had: true, yaml: read.valid_yaml, lenient: read.lenient, error: read.error, name: read.name,
    description: read.description, fieldDescription: read.field_description, otherKeys: read.other_keys,
    block, content: read.content, contentAt, eol: block[contentAt - 2] === '\r' ? '\r\n' : '\n',
    body: text.slice(block.length),
  };
}

/// The record of a new document, and of a text taken whole as the body.
export const NO_FRONTMATTER = Object.freeze(record('', null));
export const bodyOnly = (text) => record(text, null);

/// The promise of the frontmatter record of `text`. Without the bridge (a page loaded
/// on its own) the whole text is the body.
export async function readFrontmatter(text) {
  if (!hasBridge()) return record(text, null);
  return record(text, await invoke('frontmatter_read', { text }));
}
