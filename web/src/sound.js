// Move sounds, made on the spot with the Web Audio API (no sound files to load):
// a short knock for a move, a lower one for a capture, two notes for a check and
// for the end of a game. Muted is remembered in this browser.
const KEY = 'kestrum-muted'

let context = null

function tone(frequency, duration, { delay = 0, volume = 0.15, type = 'triangle' } = {}) {
    if (sounds.muted) return
    try {
        context ??= new AudioContext()
        const start = context.currentTime + delay
        const oscillator = context.createOscillator()
        const gain = context.createGain()
        oscillator.type = type
        oscillator.frequency.value = frequency
        gain.gain.setValueAtTime(volume, start)
        gain.gain.exponentialRampToValueAtTime(0.0001, start + duration)
        oscillator.connect(gain).connect(context.destination)
        oscillator.start(start)
        oscillator.stop(start + duration)
    } catch {
        // No audio here: the game goes on silently.
    }
}

export const sounds = {
    get muted() {
        try {
            return localStorage.getItem(KEY) === '1'
        } catch {
            return false
        }
    },
    set muted(value) {
        try {
            localStorage.setItem(KEY, value ? '1' : '0')
        } catch {
            // Storage refused: the choice lasts this visit only.
        }
    },
    move(node) {
        if (node.position.inCheck()) {
            tone(660, 0.09)
            tone(880, 0.12, { delay: 0.08 })
        } else if (node.move.captured) tone(220, 0.12, { volume: 0.22 })
        else tone(440, 0.07)
    },
    end() {
        tone(523, 0.15, { delay: 0.15 })
        tone(392, 0.3, { delay: 0.3 })
    },
}
