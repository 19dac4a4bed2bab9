// The native commands as the pages reach them: through the real bridge of the built
// program, with HOME and XDG_CONFIG_HOME in a temporary folder, checking the files and
// links that each call leaves behind.
import assert from 'node:assert/strict';
import {
  chmodSync, closeSync, existsSync, lstatSync, mkdirSync, openSync, readFileSync, readlinkSync, rmSync, symlinkSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launch, makeHome, sleep, until } from './lib/app.mjs';
import { fakeOpener } from './lib/desktop.mjs';

const INVALID_UTF8 = 'stream did not contain valid UTF-8';
const ENOENT = 'No such file or directory (os error 2)';

// Whether file modes bind this process (and the program it starts): a file without any
// permission cannot be opened. Root with its powers over files opens it all the same.
function permissionsBind(dir) {
  const probe = join(dir, 'mode-probe');
  writeFileSync(probe, '');
  chmodSync(probe, 0o000);
  try {
    closeSync(openSync(probe, 'r'));
    return false;
  } catch (e) {
    return e.code === 'EACCES';
  } finally {
    rmSync(probe, { force: true });
  }
}

function skill(dir, name, description) {
  mkdirSync(dir, { recursive: true });
  const lines = ['---'];
  if (name !== undefined) lines.push(`name: ${name}`);
  if (description !== undefined) lines.push(`description: ${description}`);
  lines.push('---', '', '# Body', '');
  writeFileSync(join(dir, 'SKILL.md'), lines.join('\n'));
}

describe('native commands through the page bridge', () => {
  let home;
  let opener;
  let session;
  let work;

  before(async () => {
    home = makeHome();
    opener = fakeOpener(home);
    work = join(home.home, 'work');
    mkdirSync(work);
    session = await launch({ home, env: opener.env });
  });
  after(async () => {
    await session?.close();
    home.remove();
  });

  describe('read_file and write_file', () => {
    const cases = [
      ['byte order mark, CR LF and no final newline', '\uFEFF# Title\r\nsecond line\r\nno newline at the end'],
      ['characters beyond ASCII', 'Grüße — naïve café, 日本語, emoji 🎉 and 𝄞\n'],
      ['a lone carriage return and tabs', 'a\rb\tc\r'],
      ['quotes, backslashes and a NUL character', 'say "hi" \\ back\u0000slash\n'],
      ['the empty text', ''],
    ];
    for (const [what, contents] of cases) {
      test(`round trip, byte for byte: ${what}`, async () => {
        const path = join(work, 'round-trip.md');
        assert.deepEqual(await invoke(session, 'write_file', { path, contents }), { ok: null });
        assert.deepEqual(readFileSync(path), Buffer.from(contents, 'utf8'));
        assert.deepEqual(await invoke(session, 'read_file', { path }), { ok: contents });
      });
    }

    test('an existing file is truncated, not appended to', async () => {
      const path = join(work, 'shrink.md');
      writeFileSync(path, 'a much longer text that was there before\n');
      assert.deepEqual(await invoke(session, 'write_file', { path, contents: 'short' }), { ok: null });
      assert.equal(readFileSync(path, 'utf8'), 'short');
    });

    test('a file written by another program is read exactly as stored', async () => {
      const path = join(work, 'outside.md');
      const bytes = Buffer.from('\xEF\xBB\xBFname: x\r\n\r\n\xC3\xA9t\xC3\xA9', 'latin1');
      writeFileSync(path, bytes);
      const r = await invoke(session, 'read_file', { path });
      assert.equal(r.ok, '\uFEFFname: x\r\n\r\nété');
    });

    const invalid = [
      ['a stray 0xFF byte', [0x61, 0xff, 0x62]],
      ['a lone continuation byte', [0x80]],
      ['an overlong encoding of "/"', [0xc0, 0xaf]],
      ['an encoded surrogate', [0xed, 0xa0, 0x80]],
      ['a code point above U+10FFFF', [0xf4, 0x90, 0x80, 0x80]],
      ['a sequence cut off at the end', [0x41, 0xe2, 0x82]],
      ['Latin-1 text', [...Buffer.from('caf\xE9 na\xEFve\n', 'latin1')]],
    ];
    for (const [what, bytes] of invalid) {
      test(`read_file refuses text that is not UTF-8: ${what}`, async () => {
        const path = join(work, 'invalid.txt');
        writeFileSync(path, Buffer.from(bytes));
        assert.deepEqual(await invoke(session, 'read_file', { path }), { err: INVALID_UTF8 });
      });
    }

    test('I/O failures come back as the system message with its number', async () => {
      const missingFolder = join(work, 'no-such-folder');
      writeFileSync(join(work, 'plain.txt'), 'a file, not a folder');
      const cases = [
        ['read_file', { path: join(work, 'missing.md') }, ENOENT],
        ['read_file', { path: work }, 'Is a directory (os error 21)'],
        ['write_file', { path: join(missingFolder, 'new.md'), contents: 'x' }, ENOENT],
        ['write_binary', { path: join(missingFolder, 'new.pdf'), data: [1, 2] }, ENOENT],
        ['write_file', { path: work, contents: 'x' }, 'Is a directory (os error 21)'],
        ['read_file', { path: join(work, 'plain.txt', 'child.md') }, 'Not a directory (os error 20)'],
        ['read_file', { path: join(work, 'nul\u0000name.md') }, 'file name contained an unexpected NUL byte'],
        ['write_file', { path: join(work, 'nul\u0000name.md'), contents: 'x' }, 'file name contained an unexpected NUL byte'],
      ];
      for (const [command, args, text] of cases)
        assert.deepEqual(await invoke(session, command, args), { err: text }, `${command} ${JSON.stringify(args)}`);
      assert.equal(existsSync(missingFolder), false, 'folders on the way are not created');
      assert.equal(existsSync(join(work, 'nul')), false);
    });

    test('a write to a file without write permission fails and leaves it alone', async () => {
      assert.ok(permissionsBind(work), 'file permissions do not bind for this user; run the tests through scripts/test.sh');
      const path = join(work, 'read-only.md');
      writeFileSync(path, 'keep me');
      chmodSync(path, 0o444);
      const r = await invoke(session, 'write_file', { path, contents: 'changed' });
      assert.deepEqual(r, { err: 'Permission denied (os error 13)' });
      assert.equal(readFileSync(path, 'utf8'), 'keep me');
    });
  });

  describe('write_binary', () => {
    test('every byte value 0 to 255 lands in the file in order', async () => {
      const path = join(work, 'all-bytes.bin');
      const data = Array.from({ length: 256 }, (_, i) => i);
      assert.deepEqual(await invoke(session, 'write_binary', { path, data }), { ok: null });
      assert.deepEqual([...readFileSync(path)], data);
    });

    test('an empty list leaves an existing file empty', async () => {
      const path = join(work, 'emptied.bin');
      writeFileSync(path, 'old contents');
      assert.deepEqual(await invoke(session, 'write_binary', { path, data: [] }), { ok: null });
      assert.equal(readFileSync(path).length, 0);
    });

    const rejected = [
      ['256', [0, 1, 256]],
      ['-1', [-1]],
      ['1.5', [7, 1.5]],
      ['a string', ['1']],
      ['null', [null]],
      ['a nested list', [[1]]],
    ];
    for (const [what, data] of rejected) {
      test(`an element of ${what} is refused before anything is written`, async () => {
        const path = join(work, 'kept.bin');
        writeFileSync(path, Buffer.from([9, 8, 7]));
        const r = await invoke(session, 'write_binary', { path, data });
        assert.ok(r.err, `expected a refusal, got ${JSON.stringify(r)}`);
        assert.match(r.err, /write_binary/);
        assert.match(r.err, /\bdata\b/);
        assert.deepEqual([...readFileSync(path)], [9, 8, 7], 'the file is untouched, not truncated');
      });
    }
  });

  describe('the call itself', () => {
    test('a command name that no command has is refused and does nothing', async () => {
      const path = join(work, 'unknown.md');
      for (const name of ['delete_everything', 'Read_File', 'write_file ', ''])  {
        const r = await invoke(session, name, { path, contents: 'x' });
        assert.ok(r.err, `"${name}" should be refused`);
      }
      assert.equal(existsSync(path), false);
    });

    const malformed = [
      ['read_file', {}, 'path'],
      ['read_file', { path: 5 }, 'path'],
      ['read_file', { file: '/etc/hostname' }, 'path'],
      ['write_file', { path: '/tmp/penrook-never-written.md' }, 'contents'],
      ['write_file', { path: '/tmp/penrook-never-written.md', contents: null }, 'contents'],
      ['write_file', { path: ['/tmp/penrook-never-written.md'], contents: 'x' }, 'path'],
      ['write_binary', { path: '/tmp/penrook-never-written.bin', data: 'AAEC' }, 'data'],
      ['open_external', { url: 42 }, 'url'],
      ['add_recent', { path: true }, 'path'],
      ['scan_skills', { roots: ['/tmp', 1] }, 'roots'],
      ['scan_skills', { roots: '/tmp' }, 'roots'],
      ['install_skill', { dir: '/tmp' }, 'name'],
      ['uninstall_skill', { name: { n: 'x' } }, 'name'],
      ['set_settings', { settings: { sources: 'not a list' } }, 'settings'],
      ['set_settings', { settings: { show_frontmatter: 'yes' } }, 'settings'],
      ['set_settings', {}, 'settings'],
    ];
    for (const [command, args, key] of malformed) {
      test(`${command} with ${JSON.stringify(args)} is refused, naming "${key}"`, async () => {
        const before = existsSync(home.settingsFile) ? readFileSync(home.settingsFile, 'utf8') : null;
        const r = await invoke(session, command, args);
        assert.ok(r.err, `expected a refusal, got ${JSON.stringify(r)}`);
        assert.ok(r.err.includes(command), `names the command: ${r.err}`);
        assert.ok(r.err.includes(key), `names the key: ${r.err}`);
        assert.equal(existsSync('/tmp/penrook-never-written.md'), false);
        assert.equal(existsSync('/tmp/penrook-never-written.bin'), false);
        const now = existsSync(home.settingsFile) ? readFileSync(home.settingsFile, 'utf8') : null;
        assert.equal(now, before, 'the settings file is unchanged');
      });
    }

    test('keys that a command does not declare are passed over', async () => {
      const path = join(work, 'extra-keys.md');
      const r = await invoke(session, 'write_file', { path, contents: 'ok', mode: 'append', extra: [1, { a: 2 }] });
      assert.deepEqual(r, { ok: null });
      assert.equal(readFileSync(path, 'utf8'), 'ok');
    });

    test('take_pending_file without a file handed over answers null', async () => {
      assert.deepEqual(await invoke(session, 'take_pending_file'), { ok: null });
      assert.deepEqual(await invoke(session, 'take_pending_file', {}), { ok: null });
    });
  });

  describe('open_external', () => {
    test('only web addresses reach the URL opener', async () => {
      const refused = ['file:///etc/passwd', 'mailto:someone@example.com', '/etc/passwd', 'javascript:alert(1)',
        'https://', 'ftp://example.com/', 'https://exa mple.com/', ''];
      for (const url of refused) {
        const r = await invoke(session, 'open_external', { url });
        assert.ok(r.err, `"${url}" should be refused, got ${JSON.stringify(r)}`);
      }
      const accepted = ['https://penrook.app/docs?q=1#top', 'HTTP://Example.COM:8080/path'];
      for (const url of accepted)
        assert.deepEqual(await invoke(session, 'open_external', { url }), { ok: null }, url);
      const calls = await until(() => (opener.calls().length >= accepted.length ? opener.calls() : null),
        { timeout: 20000, what: 'the URL opener to be started' });
      // Each address is the opener's single argument, unchanged; nothing refused got through.
      await sleep(500); // nothing shows that no further opener is coming: give one time to start
      assert.deepEqual(opener.calls().sort(), accepted.map((u) => `[${u}]`).sort());
      assert.equal(calls.length, accepted.length);
    });
  });

  describe('settings', () => {
    test('get_settings without a file gives the defaults and creates nothing', async () => {
      assert.equal(existsSync(home.settingsFile), false);
      assert.deepEqual(await invoke(session, 'get_settings'),
        { ok: { sources: [], recent: [], show_frontmatter: true } });
      assert.equal(existsSync(home.settingsFile), false);
    });

    test('set_settings writes the exact text form, and get_settings reads it back', async () => {
      const settings = {
        sources: ['/home/ann/skills', '/srv/Grüße "quoted" \\ back/日本'],
        recent: ['/home/ann/notes.md'],
        show_frontmatter: false,
      };
      assert.deepEqual(await invoke(session, 'set_settings', { settings }), { ok: null });
      assert.equal(readFileSync(home.settingsFile, 'utf8'), [
        '{',
        '  "sources": [',
        '    "/home/ann/skills",',
        '    "/srv/Grüße \\"quoted\\" \\\\ back/日本"',
        '  ],',
        '  "recent": [',
        '    "/home/ann/notes.md"',
        '  ],',
        '  "show_frontmatter": false',
        '}',
      ].join('\n'));
      assert.deepEqual(await invoke(session, 'get_settings'), { ok: settings });
    });

    test('set_settings replaces the record whole: absent keys take their defaults', async () => {
      await invoke(session, 'set_settings', { settings: { sources: [], recent: ['/a.md'], show_frontmatter: false } });
      assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: ['/only'] } }), { ok: null });
      assert.equal(readFileSync(home.settingsFile, 'utf8'),
        '{\n  "sources": [\n    "/only"\n  ],\n  "recent": [],\n  "show_frontmatter": true\n}');
      assert.deepEqual(await invoke(session, 'set_settings', { settings: {} }), { ok: null });
      assert.equal(readFileSync(home.settingsFile, 'utf8'),
        '{\n  "sources": [],\n  "recent": [],\n  "show_frontmatter": true\n}');
    });

    test('a damaged file reads as the defaults and is overwritten by the next save', async () => {
      const damaged = [
        '{"sources": "x", "recent": [], "show_frontmatter": false}',
        '{"sources": [], "show_frontmatter": false,}',
        '{"show_frontmatter": false, "show_frontmatter": false}',
        '{"show_frontmatter": false} x',
        '\uFEFF{"show_frontmatter": false}',
      ];
      for (const text of damaged) {
        writeFileSync(home.settingsFile, text);
        assert.deepEqual(await invoke(session, 'get_settings'),
          { ok: { sources: [], recent: [], show_frontmatter: true } }, text);
      }
      writeFileSync(home.settingsFile, '{"show_frontmatter": false, "theme": {"dark": [1, 2]}}');
      assert.deepEqual(await invoke(session, 'get_settings'),
        { ok: { sources: [], recent: [], show_frontmatter: false } });
      await invoke(session, 'set_settings', { settings: { show_frontmatter: false } });
      assert.equal(readFileSync(home.settingsFile, 'utf8'),
        '{\n  "sources": [],\n  "recent": [],\n  "show_frontmatter": false\n}');
    });
  });

  describe('skill catalogue', () => {
    let root;
    before(() => {
      root = join(home.home, 'skill-sources');
      skill(join(root, 'writing'), 'Writer', 'Writes things.');
      skill(join(root, 'team', 'pdf'), '"pdf-tools"', "'Reads PDF files.'");
      skill(join(root, 'deep', 'a', 'b', 'c'), undefined, undefined);
      skill(join(root, 'node_modules', 'hidden'), 'hidden', 'never found');
    });

    const scan = async () => {
      const r = await invoke(session, 'scan_skills', { roots: [root] });
      assert.ok(Array.isArray(r.ok), JSON.stringify(r));
      return r.ok;
    };

    test('scan_skills lists the skills sorted, with their folders exactly as built', async () => {
      // Each record also carries the skill checks' problems (see skill_tools.test.mjs), and
      // its sort key: the name as the list orders it.
      assert.deepEqual((await scan()).map(({ problems, ...record }) => record), [
        { name: 'c', sort_key: 'c', description: '', dir: `${root}/deep/a/b/c`, installed: false },
        { name: 'pdf-tools', sort_key: 'pdf-tools', description: 'Reads PDF files.', dir: `${root}/team/pdf`, installed: false },
        { name: 'Writer', sort_key: 'writer', description: 'Writes things.', dir: `${root}/writing`, installed: false },
      ]);
      assert.deepEqual(await invoke(session, 'scan_skills', { roots: [] }), { ok: [] });
      assert.deepEqual(await invoke(session, 'scan_skills', { roots: [join(home.home, 'nowhere')] }), { ok: [] });
      const twice = await invoke(session, 'scan_skills', { roots: [root + '/', root] });
      assert.deepEqual(twice.ok.map((s) => s.dir), [
        `${root}/deep/a/b/c`, `${root}/deep/a/b/c`, `${root}/team/pdf`, `${root}/team/pdf`,
        `${root}/writing`, `${root}/writing`,
      ], 'no second "/" after a root that ends in one');
    });

    test('install_skill links the folder into ~/.claude/skills, uninstall_skill removes the link', async () => {
      assert.equal(existsSync(home.skillsDir), false);
      const dir = `${root}/team/pdf`;
      assert.deepEqual(await invoke(session, 'install_skill', { dir, name: 'pdf-tools' }), { ok: null });
      const link = join(home.skillsDir, 'pdf-tools');
      assert.ok(lstatSync(link).isSymbolicLink());
      assert.equal(readlinkSync(link), dir, 'the target is the folder exactly as passed');
      assert.equal((await scan()).find((s) => s.name === 'pdf-tools').installed, true);

      assert.deepEqual(await invoke(session, 'uninstall_skill', { name: 'pdf-tools' }), { ok: null });
      assert.throws(() => lstatSync(link), { code: 'ENOENT' });
      assert.ok(existsSync(join(dir, 'SKILL.md')), 'the skill itself is untouched');
      assert.equal((await scan()).find((s) => s.name === 'pdf-tools').installed, false);
      assert.deepEqual(await invoke(session, 'uninstall_skill', { name: 'pdf-tools' }), { ok: null },
        'removing what is not there is not an error');
    });

    test('a link that leads elsewhere, even nowhere, is replaced only with replace', async () => {
      mkdirSync(home.skillsDir, { recursive: true });
      const link = join(home.skillsDir, 'Writer');
      symlinkSync(join(home.home, 'vanished'), link);
      assert.equal((await scan()).find((s) => s.name === 'Writer').installed, false);
      assert.deepEqual(await invoke(session, 'install_skill', { dir: `${root}/writing`, name: 'Writer' }),
        { err: `'Writer' in ~/.claude/skills already links to ${join(home.home, 'vanished')} — not replacing it.` });
      assert.equal(readlinkSync(link), join(home.home, 'vanished'));
      assert.deepEqual(await invoke(session, 'install_skill', { dir: `${root}/writing`, name: 'Writer', replace: true }), { ok: null });
      assert.equal(readlinkSync(link), `${root}/writing`);
      assert.equal((await scan()).find((s) => s.name === 'Writer').installed, true);
      await invoke(session, 'uninstall_skill', { name: 'Writer' });
    });

    test('refusals leave the skills folder as it was', async () => {
      mkdirSync(join(home.skillsDir, 'c', 'own-files'), { recursive: true });
      writeFileSync(join(home.skillsDir, 'c', 'own-files', 'keep.txt'), 'mine');
      const dir = `${root}/deep/a/b/c`;
      const cases = [
        ['install_skill', { dir, name: '' }, 'Invalid skill name.'],
        ['install_skill', { dir, name: 'a/b' }, 'Invalid skill name.'],
        ['install_skill', { dir, name: '..' }, 'Invalid skill name.'],
        ['install_skill', { dir, name: 'x..y' }, 'Invalid skill name.'],
        ['install_skill', { dir: join(root, 'missing'), name: 'missing' }, 'Source folder not found.'],
        ['install_skill', { dir: join(root, 'writing', 'SKILL.md'), name: 'file' }, 'Source folder not found.'],
        ['install_skill', { dir, name: 'c' },
          "'c' already exists in ~/.claude/skills and is not a symlink — not overwriting."],
        ['install_skill', { dir, name: '.' }, 'Invalid skill name.'],
        ['install_skill', { dir, name: '-' }, 'Invalid skill name.'],
        ['install_skill', { dir: '/etc', name: 'etc' }, '/etc holds no SKILL.md; only a skill folder can be installed.'],
        ['uninstall_skill', { name: 'c' }, '“c” is not a skill link; nothing was removed.'],
        ['uninstall_skill', { name: '../skills' }, 'Invalid skill name.'],
      ];
      for (const [command, args, text] of cases)
        assert.deepEqual(await invoke(session, command, args), { err: text }, `${command} ${JSON.stringify(args)}`);
      assert.equal(readFileSync(join(home.skillsDir, 'c', 'own-files', 'keep.txt'), 'utf8'), 'mine');
      for (const name of ['missing', 'file', 'x..y', '-', 'etc'])
        assert.throws(() => lstatSync(join(home.skillsDir, name)), { code: 'ENOENT' });
      assert.equal((await scan()).find((s) => s.name === 'c').installed, false);
    });
  });
});
