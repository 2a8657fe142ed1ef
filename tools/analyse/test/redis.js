// A real redis-server for a test: on a free loopback port, with its append-only
// file in a temporary folder, stopped (or killed) and started again on demand.
import { spawn } from 'node:child_process'
import { createServer } from 'node:net'
import { mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import IORedis from 'ioredis'

export async function freePort() {
    const server = createServer()
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
    const { port } = server.address()
    await new Promise((resolve) => server.close(resolve))
    return port
}

export class RedisServer {
    constructor() {
        this.dir = mkdtempSync(join(tmpdir(), 'kestrum-redis-'))
        this.process = null
    }

    async start() {
        this.port ??= await freePort()
        // appendfsync always: a write Redis has answered is on disk, so a kill -9
        // of the server loses nothing it acknowledged.
        this.process = spawn('redis-server', ['--port', String(this.port), '--bind', '127.0.0.1', '--dir', this.dir,
            '--appendonly', 'yes', '--appendfsync', 'always', '--save', '', '--protected-mode', 'yes'],
        { stdio: ['ignore', 'pipe', 'pipe'] })
        this.log = ''
        this.process.stdout.on('data', (d) => (this.log += d))
        const exited = new Promise((resolve) => this.process.once('exit', resolve))
        this.exited = exited
        for (let i = 0; ; i++) {
            const client = new IORedis(this.url, { lazyConnect: true, retryStrategy: () => null, maxRetriesPerRequest: 0 })
            client.on('error', () => {})
            try {
                await client.connect()
                await client.ping()
                client.disconnect()
                break
            } catch (error) {
                client.disconnect()
                if (i > 200) throw new Error(`redis-server did not start: ${error.message}\n${this.log}`)
                await new Promise((resolve) => setTimeout(resolve, 50))
            }
        }
        return this
    }

    get url() {
        return `redis://127.0.0.1:${this.port}`
    }

    client() {
        const client = new IORedis(this.url, { maxRetriesPerRequest: null })
        client.on('error', () => {})
        return client
    }

    async kill(signal = 'SIGKILL') {
        if (!this.process || this.process.exitCode !== null) return
        this.process.kill(signal)
        await this.exited
    }
}
