// The examples of README.md, as its tests run them: each ```js block that uses
// the package, with what it must print, read from the comments after its
// console.log calls (on the line itself, or on the comment line right below one
// that has none).
import { readFileSync } from 'node:fs';

const readme = readFileSync(new URL('../README.md', import.meta.url), 'utf8');
const blocks = [...readme.matchAll(/^```js\n([^]*?)^```$/gm)].map((m) => m[1]);
const usesPackage = (code) => /from 'kestrum'|require\('kestrum'\)/.test(code);

function expectedOutput(code) {
  const expected = [];
  let open = false;  // the last line was a console.log without its comment
  for (const line of code.split('\n')) {
    const trailing = /\s\/\/ (.*)$/.exec(line);
    if (/console\.log\(/.test(line)) {
      if (trailing) expected.push(trailing[1]);
      open = !trailing;
    } else {
      if (open && /^\s*\/\/ /.test(line)) expected.push(line.trim().slice(3));
      open = false;
    }
  }
  return expected;
}

/** The Node examples: { code, module: 'esm' | 'cjs', expected: [lines] }. */
export const nodeExamples = blocks.filter((code) => usesPackage(code) && !/\bdocument\b/.test(code)).map((code) => ({
  code,
  module: /require\('kestrum'\)/.test(code) ? 'cjs' : 'esm',
  expected: expectedOutput(code),
}));

/** The web app's page, and the text it must show (the comment on its show() line). */
const page = blocks.find((code) => usesPackage(code) && /\bdocument\b/.test(code));
export const webExample = { code: page, shown: /show\(.*\s\/\/ (.*)$/m.exec(page)[1] };
