// A small static server on the loopback address for the browser build: build-web/ at the root, and
// the repository's tests/ under /tests/ so that a page can play ?script=tests/scenarios/FILE.play.
//
//   node tests/web/serve.mjs [BUILD_DIR] [PORT]       (scripts/web serve)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png', '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8', '.play': 'text/plain; charset=utf-8',
};

// The file an address names, inside one of the two roots only; null for anything else.
function resolve(root, urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  let base = root;
  if (rel.startsWith('/tests/')) {
    base = path.join(repo, 'tests');
    rel = rel.slice('/tests'.length);
  }
  const file = path.resolve(base, '.' + (rel.endsWith('/') ? rel + 'index.html' : rel));
  return file === base || file.startsWith(base + path.sep) ? file : null;
}

export function serve(root, port = 0) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    const file = resolve(root, new URL(req.url, 'http://localhost').pathname);
    fs.stat(file || '', (err, st) => {
      if (!file || err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((ok, fail) => {
    server.on('error', fail);
    server.listen(port, '127.0.0.1', () => ok({ server, url: `http://localhost:${server.address().port}/` }));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || path.join(repo, 'build-web');
  const { url } = await serve(root, Number(process.argv[3] || 8080));
  console.log(`serving ${root} at ${url} (Ctrl-C stops)`);
}
