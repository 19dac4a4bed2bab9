// The core's skill rules for page tests: the rules server (a small native program
// built with the tests) runs each command through the bridge's own command table, so
// the pages under test read, write, repair and check skills exactly as in the shell.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

function serverPath() {
  const path = process.env.PENROOK_RULES_SERVER
    || join(process.env.PENROOK_BUILD || join(process.cwd(), 'build'), 'rules_server');
  if (!existsSync(path)) throw new Error(`The rules server is not built: ${path} (set PENROOK_RULES_SERVER)`);
  return path;
}

// run(command, args) answers { result } or { error }, as the bridge would.
export function startRulesCore() {
  const child = spawn(serverPath(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = new Map();
  let next = 1;
  createInterface({ input: child.stdout }).on('line', (line) => {
    const answer = JSON.parse(line);
    const settle = waiting.get(answer.id);
    waiting.delete(answer.id);
    if (settle) settle('error' in answer ? { error: answer.error } : { result: answer.result });
  });
  child.on('exit', () => {
    for (const settle of waiting.values()) settle({ error: 'The rules server stopped.' });
    waiting.clear();
  });
  return {
    run(command, args) {
      const id = next++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        child.stdin.write(JSON.stringify({ id, command, args: args ?? null }) + '\n');
      });
    },
    stop() {
      child.stdin.end();
    },
  };
}
