// Builds the page into web/dist: the bundled script and style (esbuild), the HTML,
// manifest and icons, the engine's worker files from npm/dist (built first when
// missing), and a service worker that caches all of them.
//
//   node build.mjs            build
//   node build.mjs --rebuild  build the engine's WebAssembly again first
import { createHash } from 'node:crypto'
import { spawnSync } from 'node:child_process'
import { cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import * as esbuild from 'esbuild'

const here = dirname(fileURLToPath(import.meta.url))
const root = join(here, '..')
const src = join(here, 'src')
const out = join(here, 'dist')
// ENGINE_DIST names another folder holding an engine build (worker and .wasm).
const engineDist = process.env.ENGINE_DIST ?? join(root, 'npm', 'dist')
const WORKER = 'kestrum-worker.js'

function run(command, args) {
    console.log(`build: ${command} ${args.join(' ')}`)
    const env = { ...process.env, NODE_PATH: process.env.NODE_PATH ?? '/usr/share/nodejs' }
    const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', env })
    if (result.status !== 0) {
        console.error(`build: "${command} ${args.join(' ')}" failed; the page needs the engine's WebAssembly build in npm/dist`)
        process.exit(1)
    }
}

// The engine: the package's build puts the worker and its .wasm in npm/dist.
if (process.argv.includes('--rebuild') || !existsSync(join(engineDist, WORKER))) {
    run('cmake', ['--preset', 'wasm'])
    run('cmake', ['--build', '--preset', 'wasm'])
    if (!existsSync(join(engineDist, WORKER))) {
        console.error(`build: the WebAssembly build left no ${WORKER} in npm/dist`)
        process.exit(1)
    }
}

rmSync(out, { recursive: true, force: true })
mkdirSync(join(out, 'engine'), { recursive: true })

// A classic script (not a module): browsers load it from a page opened as a file too.
await esbuild.build({
    entryPoints: { app: join(src, 'main.js'), 'app-style': join(src, 'style.css') },
    outdir: out,
    bundle: true,
    minify: !process.env.NO_MINIFY,
    format: 'iife',
    target: ['es2020', 'chrome90', 'firefox90', 'safari15'],
    loader: { '.svg': 'text' },
    // The engine's handle: the package's browser entry, as npm/dist holds it.
    plugins: [{
        name: 'kestrum',
        setup(build) {
            build.onResolve({ filter: /^kestrum$/ }, () => ({ path: join(engineDist, 'browser.mjs') }))
        },
    }],
    // The page names the worker's and the wasm's URLs itself.
    define: { 'import.meta.url': 'undefined' },
    legalComments: 'eof',
    logLevel: 'warning',
})
// esbuild names the style after its entry; the page asks for app.css.
cpSync(join(out, 'app-style.css'), join(out, 'app.css'))
rmSync(join(out, 'app-style.css'))

cpSync(join(src, 'index.html'), join(out, 'index.html'))
cpSync(join(src, 'manifest.webmanifest'), join(out, 'manifest.webmanifest'))
cpSync(join(src, 'icons'), join(out, 'icons'), { recursive: true, filter: (path) => !path.endsWith('.svg') })

// The notices of what the page ships from others: the libraries' licences and the
// pieces' artwork licence (stated in the sprite itself).
const notices = [
    ['chess.js (rules)', join(here, 'node_modules', 'chess.js', 'LICENSE')],
    ['cm-chessboard (board)', join(here, 'node_modules', 'cm-chessboard', 'LICENSE')],
].map(([name, path]) => `${name}\n${'='.repeat(name.length)}\n\n${readFileSync(path, 'utf8').trim()}\n`)
const sprite = readFileSync(join(here, 'node_modules', 'cm-chessboard', 'assets', 'pieces', 'standard.svg'), 'utf8')
const pieces = /<!--\s*LICENSE\s*=+\s*([\s\S]*?)-->/.exec(sprite)
if (!pieces) throw new Error('build: the pieces sprite no longer states its licence; check it before shipping')
notices.push(`Chess pieces (cm-chessboard's standard sprite)\n${'='.repeat(46)}\n\n${pieces[1].trim()}\n`)
writeFileSync(join(out, 'THIRD-PARTY-NOTICES.txt'),
    `Kestrum's web page is MIT-licensed (see LICENSE in Kestrum's sources). It ships:\n\n${notices.join('\n')}`)

// The worker, its glue and its .wasm; not the package's Node entry points nor its debug build.
for (const name of readdirSync(engineDist)) {
    if (/\.(js|wasm)$/.test(name) && !/\.(d\.ts|cjs|mjs|map)$/.test(name) && !/^(index|cli|handle)/.test(name) && !/-debug\./.test(name)) {
        cpSync(join(engineDist, name), join(out, 'engine', name))
    }
}

// For a page opened as a file, where a worker cannot be loaded from a path and the
// .wasm cannot be fetched: the package's kestrum/inline entry (the worker and the
// .wasm inside it), in a script of its own that only such a page loads.
const INLINE = 'engine-inline.js'
await esbuild.build({
    stdin: { contents: "export { startEngine } from 'kestrum/inline'", resolveDir: here, loader: 'js' },
    outfile: join(out, 'engine', INLINE),
    bundle: true,
    minify: !process.env.NO_MINIFY,
    format: 'iife',
    globalName: 'kestrumInline',
    target: ['es2020', 'chrome90', 'firefox90', 'safari15'],
    plugins: [{
        name: 'kestrum-inline',
        setup(build) {
            build.onResolve({ filter: /^kestrum\/inline$/ }, () => ({ path: join(engineDist, 'inline.mjs') }))
        },
    }],
    logLevel: 'warning',
})

function files(dir) {
    return readdirSync(dir).flatMap((name) => {
        const path = join(dir, name)
        return statSync(path).isDirectory() ? files(path) : [path]
    })
}

const cached = files(out).sort()
const hash = createHash('sha256')
for (const path of cached) hash.update(relative(out, path)).update(readFileSync(path))
const version = hash.digest('hex').slice(0, 12)
const list = ['./', ...cached.map((path) => relative(out, path))
    .filter((path) => path !== 'index.html' && !path.endsWith(INLINE))]
const sw = readFileSync(join(src, 'sw.js'), 'utf8')
    .replace('__VERSION__', version)
    .replace('__FILES__', JSON.stringify(list, null, 4))
writeFileSync(join(out, 'sw.js'), sw)

let total = 0
for (const path of files(out)) total += statSync(path).size
console.log(`build: web/dist ready (${files(out).length} files, ${(total / 1024).toFixed(0)} KB, version ${version})`)
