// A small static server for web/dist, on this machine only.
//
//   node serve.mjs [--port 8080] [--isolated]
//
// --isolated adds the cross-origin isolation headers (COOP/COEP); without them the
// page runs as on any plain static host.
import { createServer } from 'node:http'
import { readFile, stat } from 'node:fs/promises'
import { dirname, extname, join, normalize, sep } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
}

export function serve({ dir = join(here, 'dist'), port = 0, isolated = false, host = '127.0.0.1' } = {}) {
    const server = createServer(async (request, response) => {
        const headers = { 'Cache-Control': 'no-cache' }
        if (isolated) {
            headers['Cross-Origin-Opener-Policy'] = 'same-origin'
            headers['Cross-Origin-Embedder-Policy'] = 'require-corp'
            headers['Cross-Origin-Resource-Policy'] = 'same-origin'
        }
        let path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname)
        if (path.endsWith('/')) path += 'index.html'
        const file = normalize(join(dir, path))
        if (file !== dir && !file.startsWith(dir + sep)) {
            response.writeHead(403, headers).end()
            return
        }
        try {
            if (!(await stat(file)).isFile()) throw new Error('not a file')
            const body = await readFile(file)
            response.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' })
            response.end(request.method === 'HEAD' ? undefined : body)
        } catch {
            response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end('not found')
        }
    })
    return new Promise((resolve, reject) => {
        server.once('error', reject)
        server.listen(port, host, () => {
            const url = `http://${host === '0.0.0.0' ? 'localhost' : host}:${server.address().port}/`
            resolve({ url, server, close: () => new Promise((done) => server.close(done)) })
        })
    })
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const args = process.argv.slice(2)
    const at = args.indexOf('--port')
    const port = at >= 0 ? Number(args[at + 1]) : 8080
    const { url } = await serve({ port, isolated: args.includes('--isolated') }).catch((error) => {
        console.error(error.code === 'EADDRINUSE' ? `port ${port} is taken: try node serve.mjs --port ${port + 1}` : error.message)
        process.exit(1)
    })
    console.log(`Kestrum's page is served at ${url} (Ctrl+C stops the server)`)
}
