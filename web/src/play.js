// Play against the engine: whose move it is, the engine's replies at the chosen
// level, premoves, the clocks, take back, resign, a hint. The time control of a
// game is the one it started with; a new choice waits for the next game.
import { Clock } from './clock.js'
import { whiteScore } from './score.js'

const HINT_MS = 700

// "move:500" or "clock:180000:2000" as {kind, ms} or {kind, base, increment}.
export function readTimeControl(value) {
    const [kind, a, b] = String(value).split(':')
    return kind === 'clock' ? { kind, base: +a, increment: +b } : { kind: 'move', ms: +a }
}

// The premove `move` ({from, to, promotion}) as a legal move of `legal` (the moves
// of the position after the engine's reply), or null: a pawn reaching the last
// rank without a choice becomes a queen.
export function premoveFor(move, legal) {
    if (!move) return null
    const matches = legal.filter((m) => m.from === move.from && (m.to === move.to || (m.castle && m.kingTo === move.to)))
    if (!matches.length) return null
    return matches.find((m) => (m.promotion ?? null) === (move.promotion ?? (matches[0].promotion ? 'q' : null))) ?? null
}

export function createPlay(page) {
    const self = {
        userColor: 'w',
        thinking: false,
        premove: null, // {from, to, promotion}: played on the engine's reply if legal
        control: readTimeControl('move:1000'), // the current game's
        practice: false, // a game the engine may analyse while it goes on, without a clock
        clock: new Clock({ onTick: (times) => page.render.clocks(times), onFlag: (color) => flagFell(color) }),

        // A game against the engine that is still going on: the engine answers and
        // the clocks run, in either tab. A practice game waits while it is analysed.
        get live() {
            const { game } = page.state
            return Boolean(game.played) && !game.isOver() && !(game.practice && page.state.mode === 'analyse')
        },

        get clocked() {
            return self.control.kind === 'clock' && !self.practice
        },

        // Moves the player may make now, by colour: 'w', 'b' or null; premove is
        // set when it is the engine's move and a move would wait for its reply.
        inputColor() {
            const { game, node } = page.state
            if (node !== game.end || game.isOver()) return null
            return node.position.turn === self.userColor && !self.thinking ? self.userColor : null
        },

        canPremove() {
            const { game, node } = page.state
            return node === game.end && !game.isOver() && node.position.turn !== self.userColor && page.state.engineReady
        },

        setPremove(move) {
            self.premove = move
            page.board.showPremove(move)
        },

        // A move of the player's or the engine's has been played at the game's end.
        moved(node) {
            const { game } = page.state
            if (self.clocked) {
                if (game.isOver()) self.clock.stop()
                else self.clock.moved(node.move.color)
            }
            if (game.isOver()) self.clock.stop()
        },

        async engineTurn() {
            const { game } = page.state
            const root = game.end
            if (!self.live || root.position.turn === self.userColor || !page.state.engineReady || self.thinking) return
            self.thinking = true
            page.render.all()
            const turn = root.position.turn
            let limit
            if (self.control.kind === 'clock' && !self.practice) {
                const times = self.clock.remaining()
                limit = { wtime: Math.round(times.w), btime: Math.round(times.b), winc: self.control.increment, binc: self.control.increment }
            } else {
                limit = { movetime: self.control.kind === 'clock' ? 1000 : self.control.ms }
            }
            let result
            try {
                result = await page.engine.move({
                    fen: game.startFen, moves: game.uciMoves(root), chess960: game.chess960, elo: page.level.elo, limit,
                })
            } catch {
                self.thinking = false
                page.render.all()
                return // the page's failure handler tells the player
            }
            if (result.cancelled || page.state.game !== game || game.end !== root) return
            self.thinking = false
            if (!result.bestmove) {
                page.render.all()
                return
            }
            if (result.score) root.eval = whiteScore(result.score, turn)
            const next = game.play(result.bestmove, root)
            if (!next) {
                page.showEngineError(`the engine played ${result.bestmove}, which is not legal here`)
                page.render.all()
                return
            }
            if (page.state.node === root) page.state.node = next
            page.announce(`Kestrum played ${next.move.san}`)
            page.afterMove(next)
            // The move the player made while the engine thought.
            const premove = premoveFor(self.premove, game.legalMoves(next))
            self.setPremove(null)
            if (premove && page.state.node === next) page.userMove(premove)
        },

        // Stops the engine's search and forgets a premove: the game changed.
        halt() {
            if (self.thinking) page.engine.stop()
            self.thinking = false
            self.setPremove(null)
        },

        // A new game against the engine: the time control chosen now applies.
        newGame(game) {
            self.halt()
            self.control = readTimeControl(page.$('time').value)
            self.practice = page.$('practice').checked
            game.played = true
            game.practice = self.practice
            self.clock.stop()
            if (self.clocked) {
                self.clock.set(self.control.base, self.control.increment)
                self.clock.start(game.end.position.turn)
            }
        },

        canTakeBack() {
            return page.state.game.mainLine().some((node) => node.move && node.move.color === self.userColor)
        },

        takeBack() {
            const { game } = page.state
            if (!game.played || !self.canTakeBack()) return
            self.halt()
            // Back to the last position where the player was to move, before their move.
            let end = game.end
            do {
                end = game.delete(end)
            } while (end.parent && end.position.turn !== self.userColor)
            game.ending = null
            page.state.node = game.end
            if (self.clocked && !game.isOver()) self.clock.start(game.end.position.turn)
            page.analysisPanel.reset(page.state.node.fen)
            page.render.all()
            self.engineTurn()
        },

        resign() {
            const { game } = page.state
            if (!self.live || !self.canTakeBack()) return
            self.halt()
            const user = self.userColor === 'w' ? 'White' : 'Black'
            game.finish(self.userColor === 'w' ? '0-1' : '1-0', `${user} resigns`)
            self.clock.stop()
            page.state.node = game.end
            page.render.all()
        },

        async hint() {
            const { game } = page.state
            const node = page.state.node
            if (self.inputColor() === null || !page.state.engineReady) return
            page.$('hint').disabled = true
            try {
                const result = await page.engine.best({ fen: game.startFen, moves: game.uciMoves(node), chess960: game.chess960, movetime: HINT_MS })
                // Shown only while the player may still make that move: not after a
                // resignation, a flag, another game or a step away from the position.
                if (!result.cancelled && result.bestmove && page.state.node === node && self.inputColor() !== null) {
                    page.state.hint = { node, from: result.bestmove.slice(0, 2), to: result.bestmove.slice(2, 4) }
                }
            } catch {
                // the page's failure handler tells the player
            }
            page.render.all()
        },

        // What the player chose for the next game differs from this game's control.
        pendingControl() {
            const chosen = readTimeControl(page.$('time').value)
            return self.live && JSON.stringify(chosen) !== JSON.stringify(self.control)
        },
    }

    function flagFell(color) {
        const { game } = page.state
        if (game.isOver()) return
        self.halt()
        const loser = color === 'w' ? 'White' : 'Black'
        game.finish(color === 'w' ? '0-1' : '1-0', `${loser} lost on time`)
        page.sounds.end()
        page.render.all()
    }

    return self
}
