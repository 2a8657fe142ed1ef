// A chess clock: the side to move's time runs; a move adds the increment to the
// side that made it.

export class Clock {
    constructor({ onTick = () => {}, onFlag = () => {} } = {}) {
        this.onTick = onTick
        this.onFlag = onFlag
        this.times = { w: 0, b: 0 }
        this.increment = 0
        this.running = null // the colour whose time runs
        this.since = 0
        this.timer = null
    }

    set(baseMs, incrementMs) {
        this.stop()
        this.times = { w: baseMs, b: baseMs }
        this.increment = incrementMs
        this.onTick(this.times)
    }

    start(color) {
        this.#settle()
        this.running = color
        this.since = performance.now()
        if (!this.timer) this.timer = setInterval(() => this.#tick(), 100)
        this.onTick(this.remaining())
    }

    // `color` has moved: its increment, then the other side's time runs.
    moved(color) {
        this.#settle()
        this.times[color] += this.increment
        this.start(color === 'w' ? 'b' : 'w')
    }

    stop() {
        this.#settle()
        this.running = null
        clearInterval(this.timer)
        this.timer = null
    }

    remaining() {
        const times = { ...this.times }
        if (this.running) times[this.running] = Math.max(0, times[this.running] - (performance.now() - this.since))
        return times
    }

    #settle() {
        if (!this.running) return
        const now = performance.now()
        this.times[this.running] = Math.max(0, this.times[this.running] - (now - this.since))
        this.since = now
    }

    #tick() {
        const times = this.remaining()
        this.onTick(times)
        if (this.running && times[this.running] <= 0) {
            const flagged = this.running
            this.stop()
            this.onFlag(flagged)
        }
    }
}

export function formatClock(ms) {
    const total = Math.max(0, ms)
    const minutes = Math.floor(total / 60000)
    const seconds = Math.floor((total % 60000) / 1000)
    if (total < 10000) return `${minutes}:${String(seconds).padStart(2, '0')}.${Math.floor((total % 1000) / 100)}`
    return `${minutes}:${String(seconds).padStart(2, '0')}`
}
