// The progress line on standard error: games done, positions a second, time left.
// On a terminal it is rewritten in place; elsewhere a line every ten seconds.
export class Progress {
    constructor({ total, done = 0, quiet = false, stream = process.stderr, label = 'analyse' }) {
        this.total = total
        this.done = done
        this.startDone = done
        this.failed = 0
        this.positions = 0
        this.quiet = quiet
        this.stream = stream
        this.label = label
        this.started = Date.now()
        this.shown = 0
        this.tty = Boolean(stream.isTTY)
    }

    game(result) {
        this.done++
        this.positions += result.positions
        this.show()
    }

    // A message of its own line (a game that could not be read).
    note(text) {
        if (this.quiet) return
        if (this.tty) this.stream.write('\r\x1b[K')
        this.stream.write(`${text}\n`)
        this.show(true)
    }

    line(extra = '') {
        const seconds = (Date.now() - this.started) / 1000
        const rate = seconds > 0 ? this.positions / seconds : 0
        const thisRun = this.done - this.startDone
        const left = thisRun > 0 ? ((this.total - this.done) * seconds) / thisRun : null
        return `${this.label}: ${this.done}/${this.total} games, ${Math.round(rate)} positions/s` +
            `${left === null ? '' : `, ${clock(left)} left`}${extra}`
    }

    show(force = false) {
        if (this.quiet) return
        const now = Date.now()
        if (this.tty) {
            if (force || now - this.shown > 200 || this.done === this.total) {
                this.stream.write(`\r\x1b[K${this.line()}`)
                this.shown = now
            }
        } else if (now - this.shown > 10000) {
            this.stream.write(`${this.line()}\n`)
            this.shown = now
        }
    }

    finish(text) {
        if (this.quiet) return
        if (this.tty) this.stream.write('\r\x1b[K')
        this.stream.write(`${text}\n`)
    }
}

export function clock(seconds) {
    const s = Math.max(0, Math.round(seconds))
    return `${Math.floor(s / 3600)}:${String(Math.floor((s % 3600) / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`
}
