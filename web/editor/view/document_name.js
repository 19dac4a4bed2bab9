// How PenRook's own questions and messages name a document. Every skill's file is
// called SKILL.md, so the name alone does not say which skill is meant: a SKILL.md is
// named with its folder ("SKILL.md" in pdf-tools). The title keeps the file's name.
import { fill, t } from '../../shared/i18n.js';

function parts(path) {
  const pieces = String(path).split(/[/\\]/);
  return { name: pieces[pieces.length - 1], folder: pieces.length > 1 ? pieces[pieces.length - 2] : '' };
}

// The folder of a SKILL.md at `path` (its skill, whose name the skill's must equal and
// where its links are looked up); null for any other document.
export function skillFolderOf(path) {
  if (!path) return null;
  const cut = path.lastIndexOf('/');
  // ASCII letters in any case, as the core reads the name (toLowerCase() would also
  // take a Kelvin sign for a k).
  if (cut <= 0 || !/^skill\.md$/i.test(path.slice(cut + 1))) return null;
  return path.slice(0, cut);
}

// The folder that names a SKILL.md at `path`; '' for any other document.
export function skillFolderName(path) {
  return skillFolderOf(path) === null ? '' : parts(path).folder;
}

// The document's name in quotes, with its folder for a SKILL.md.
export function quotedName(path) {
  if (!path) return `\u201C${t('Untitled')}\u201D`;
  const folder = skillFolderName(path);
  return folder ? fill(t('\u201C{name}\u201D in {folder}'), { name: parts(path).name, folder }) : `\u201C${parts(path).name}\u201D`;
}
