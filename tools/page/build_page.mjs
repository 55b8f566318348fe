// Assembles the single remote-control page: the markup with Bootstrap's CSS and our own style sheet
// inlined, and the page script (when given) in its script element. The result starts with a UTF-8
// byte-order mark and needs nothing from the network.
//
//   node build_page.mjs SOURCE.html BOOTSTRAP.css PAGE.css OUTPUT.html [SCRIPT.js]

import { readFileSync, writeFileSync, existsSync } from 'node:fs';

const [source, bootstrapCss, pageCss, output, script] = process.argv.slice(2);
if (!source || !bootstrapCss || !pageCss || !output) {
  console.error('usage: build_page.mjs SOURCE.html BOOTSTRAP.css PAGE.css OUTPUT.html [SCRIPT.js]');
  process.exit(2);
}

// The marker comments are replaced exactly once each; a missing marker means the markup changed and
// the build must say so instead of producing a page without its styles.
function fill(text, marker, content) {
  const token = `/*@@${marker}@@*/`;
  const at = text.indexOf(token);
  if (at < 0 || text.indexOf(token, at + 1) >= 0) {
    console.error(`build_page: expected exactly one ${token} in ${source}`);
    process.exit(1);
  }
  return text.slice(0, at) + content + text.slice(at + token.length);
}

// A closing tag inside inlined text would end its element early.
function guard(content, tag) {
  if (content.toLowerCase().includes(`</${tag}`)) {
    console.error(`build_page: inlined content contains </${tag}`);
    process.exit(1);
  }
  return content;
}

const bootstrap = readFileSync(bootstrapCss, 'utf8')
  .replace(/^@charset "UTF-8";/, '')
  .replace(/\/\*# sourceMappingURL=.*?\*\/\s*$/s, '');
let page = readFileSync(source, 'utf8').replace(/^\uFEFF/, '');
page = fill(page, 'BOOTSTRAP_CSS', guard(bootstrap, 'style'));
page = fill(page, 'PAGE_CSS', guard(readFileSync(pageCss, 'utf8'), 'style'));
if (script && !existsSync(script)) {
  console.error(`build_page: page script ${script} does not exist`);
  process.exit(1);
}
const scriptText = script ? readFileSync(script, 'utf8') : '';
page = fill(page, 'PAGE_SCRIPT', guard(scriptText, 'script'));

const text = '\uFEFF' + page;
let previous = null;
try { previous = readFileSync(output, 'utf8'); } catch { /* first build */ }
if (previous !== text) writeFileSync(output, text);
