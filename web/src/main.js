// The page: wires the board, the game, the engine, the analysis panel, the graph
// and the clock together.
import { BoardView } from './board-view.js'
import { Game, fenProblem, normalFen } from './game.js'
import { Engine } from './engine.js'
import { AnalysisPanel } from './analysis.js'
import { EvalGraph } from './graph.js'
import { Clock, formatClock } from './clock.js'
import { whiteScore } from './score.js'

const $ = (id) => document.getElementById(id)
const ENGINE_URL = 'engine/kestrum-worker.js'
const EVALUATE_MS = 150

const state = {
    mode: 'play', // 'play' against the engine, or 'analyse' with both sides by hand
    game: new Game(),
    viewPly: 0, // the position on the board, as a ply of the game
    userColor: 'w',
    thinking: false, // the engine is choosing its move in play
    analysing: false,
    evaluating: false,
    engineReady: false,
    levelElo: 800,
    fullElo: 1700,
    applied: { limit: null, elo: null, multipv: null },
}

const engine = new Engine(ENGINE_URL, { onFailure: (message) => engineFailed(message) })
const board = new BoardView($('board'), { legalMoves, onMove: userMove })
const analysis = new AnalysisPanel({
    list: $('lines'),
    bar: $('eval-bar'),
    onPlayLine: playLine,
})
const graph = new EvalGraph($('graph'), { onSelect: (ply) => goTo(ply) })
const clock = new Clock({ onTick: showClocks, onFlag: flagFell })

// ---- Rendering

function render() {
    const { game, viewPly } = state
    const fen = game.fenAt(viewPly)
    const last = viewPly > 0 ? game.moves[viewPly - 1] : null
    const chessAtView = viewPly === game.ply ? game.chess : null
    const inCheck = last ? last.check : chessAtView?.inCheck()
    board.show(fen, {
        lastMove: last,
        check: inCheck ? kingSquare(fen, game.turnAt(viewPly)) : null,
        input: inputColor(),
    })
    renderMoves()
    renderStatus()
    renderPlayers()
    graph.draw(game.evals, viewPly)
    $('pgn').value = game.pgn(pgnHeaders())
    $('fen-current').textContent = fen
    $('step-first').disabled = $('step-back').disabled = viewPly === 0
    $('step-forward').disabled = $('step-last').disabled = viewPly === game.ply
    $('takeback').disabled = state.mode !== 'play' || !canTakeBack()
    $('resign').disabled = state.mode !== 'play' || game.isOver()
}

function inputColor() {
    const { game, viewPly } = state
    if (state.mode === 'analyse') {
        return game.legalMovesAt(viewPly).length > 0 ? 'both' : null
    }
    if (viewPly !== game.ply || game.isOver() || state.thinking) return null
    return game.turn === state.userColor ? state.userColor : null
}

function renderMoves() {
    const { game, viewPly } = state
    const list = $('moves')
    const firstTurn = game.turnAt(0)
    const firstNumber = +game.startFen.split(' ')[5]
    const rows = []
    let row = null
    game.moves.forEach((move, index) => {
        const ply = index + 1
        if (!row || move.color === 'w') {
            const number = firstNumber + Math.floor((index + (firstTurn === 'b' ? 1 : 0)) / 2)
            row = { number, cells: [] }
            if (move.color === 'b') row.cells.push('<span class="move-gap">…</span>')
            rows.push(row)
        }
        const current = ply === viewPly ? ' aria-current="true"' : ''
        row.cells.push(`<button type="button" class="move" data-ply="${ply}"${current}>${move.san}</button>`)
    })
    list.innerHTML = rows.map((r) => `<li><span class="move-number">${r.number}.</span>${r.cells.join('')}</li>`).join('')
    const outcome = game.outcome()
    if (outcome) list.insertAdjacentHTML('beforeend', `<li class="result">${outcome.result}</li>`)
    list.querySelector('[aria-current]')?.scrollIntoView({ block: 'nearest' })
}

function renderStatus() {
    const { game } = state
    const outcome = game.outcome()
    let text
    if (outcome) text = `${outcome.reason} (${outcome.result})`
    else if (!state.engineReady && !engine.failed) text = 'Starting the engine…'
    else if (state.mode === 'analyse') text = state.analysing ? 'Analysing…' : 'Analysis board: move both sides'
    else if (state.thinking) text = 'Kestrum is thinking…'
    else text = game.turn === state.userColor ? 'Your move' : 'Kestrum to move'
    $('status').textContent = text
    document.body.classList.toggle('game-over', Boolean(outcome))
}

function renderPlayers() {
    const user = state.userColor
    const engineName = state.levelElo >= state.fullElo ? 'Kestrum (full strength)' : `Kestrum (${state.levelElo})`
    const names = { [user]: 'You', [user === 'w' ? 'b' : 'w']: engineName }
    const bottom = board.orientation
    const top = bottom === 'w' ? 'b' : 'w'
    const analyse = state.mode === 'analyse'
    $('player-top').querySelector('.player-name').textContent = analyse ? (top === 'w' ? 'White' : 'Black') : names[top]
    $('player-bottom').querySelector('.player-name').textContent = analyse ? (bottom === 'w' ? 'White' : 'Black') : names[bottom]
    $('eval-bar').classList.toggle('flipped', bottom === 'b')
    $('player-top').dataset.color = top
    $('player-bottom').dataset.color = bottom
    showClocks(clock.remaining())
}

function showClocks(times) {
    const clocked = timeControl().kind === 'clock'
    for (const id of ['player-top', 'player-bottom']) {
        const element = $(id).querySelector('.clock')
        const color = $(id).dataset.color
        element.hidden = !clocked
        if (!clocked || !color) continue
        element.textContent = formatClock(times[color])
        element.classList.toggle('running', clock.running === color)
    }
}

function kingSquare(fen, color) {
    const rows = fen.split(' ')[0].split('/')
    const king = color === 'w' ? 'K' : 'k'
    for (let r = 0; r < 8; r++) {
        let file = 0
        for (const char of rows[r]) {
            if (/\d/.test(char)) file += +char
            else {
                if (char === king) return 'abcdefgh'[file] + (8 - r)
                file++
            }
        }
    }
    return null
}

// ---- Moves by hand

function legalMoves(square) {
    if (inputColor() === null) return []
    return state.game.legalMovesAt(state.viewPly).filter((move) => move.from === square)
}

function userMove(move) {
    const { game } = state
    const record = game.play(move, state.viewPly)
    if (!record) {
        render()
        return
    }
    state.viewPly = game.ply
    afterMove(record)
}

function afterMove(record) {
    const { game } = state
    if (state.mode === 'play' && timeControl().kind === 'clock') {
        if (game.isOver()) clock.stop()
        else clock.moved(record.color)
    }
    render()
    if (game.isOver()) {
        clock.stop()
        if (state.analysing) analyse()
        return
    }
    if (state.mode === 'play') engineTurn()
    else if (state.analysing) analyse()
}

// ---- The engine's moves

function timeControl() {
    const [kind, a, b] = $('time').value.split(':')
    return kind === 'clock' ? { kind, base: +a, increment: +b } : { kind: 'move', ms: +a }
}

// The level applies to play; analysis always runs at full strength.
function applyLevel(full = state.levelElo >= state.fullElo) {
    if (state.applied.limit !== !full) {
        engine.setOption('UCI_LimitStrength', full ? 'false' : 'true')
        state.applied.limit = !full
    }
    if (!full && state.applied.elo !== state.levelElo) {
        engine.setOption('UCI_Elo', state.levelElo)
        state.applied.elo = state.levelElo
    }
}

function applyMultiPV(lines) {
    if (state.applied.multipv !== lines) {
        engine.setOption('MultiPV', lines)
        state.applied.multipv = lines
    }
}

async function engineTurn() {
    const { game } = state
    if (state.mode !== 'play' || game.isOver() || game.turn === state.userColor || !state.engineReady) return
    state.thinking = true
    render()
    applyLevel()
    applyMultiPV(1)
    const control = timeControl()
    let go
    let limit
    if (control.kind === 'clock') {
        const times = clock.remaining()
        go = `wtime ${Math.round(times.w)} btime ${Math.round(times.b)} winc ${control.increment} binc ${control.increment}`
        limit = times[game.turn]
    } else {
        go = `movetime ${control.ms}`
        limit = control.ms
    }
    const rootPly = game.ply
    const rootTurn = game.turn
    let score = null
    let result
    try {
        result = await engine.search({
            fen: game.startFen,
            moves: game.uciMoves(),
            go,
            timeLimitMs: limit,
            onInfo: (info) => {
                if (info.multipv === 1 && !info.bound) score = whiteScore(info.score, rootTurn)
            },
        })
    } catch {
        state.thinking = false
        render()
        return // engineFailed() tells the player
    }
    if (result.cancelled || state.game !== game || game.ply !== rootPly) return
    state.thinking = false
    if (!result.bestmove) {
        render()
        return
    }
    if (score) game.setEval(rootPly, score)
    const record = game.play(result.bestmove)
    if (!record) {
        showEngineError(`the engine played ${result.bestmove}, which is not legal here`)
        render()
        return
    }
    if (state.viewPly === rootPly) state.viewPly = game.ply
    afterMove(record)
}

// ---- Analysis

function analyse() {
    const { game } = state
    if (!state.engineReady) return
    const ply = state.viewPly
    const fen = game.fenAt(ply)
    analysis.reset(fen)
    if (game.legalMovesAt(ply).length === 0) {
        engine.stop()
        // The position is over: its score is known without a search.
        const turn = fen.split(' ')[1]
        const mated = game.chess.isCheckmate() && ply === game.ply
        analysis.showBar(mated ? whiteScore({ mate: 0 }, turn) : { cp: 0 })
        return
    }
    applyLevel(true)
    applyMultiPV(+$('multipv').value)
    state.evaluating = false
    engine.search({
        fen: game.startFen,
        moves: game.uciMoves(ply),
        go: 'infinite',
        onInfo: (info) => {
            const score = analysis.update(fen, info)
            if (score && info.multipv === 1 && state.game === game && game.fenAt(ply) === fen) {
                game.setEval(ply, score)
                drawGraphSoon()
            }
        },
    }).catch(() => {})
}

let graphPending = false
function drawGraphSoon() {
    if (graphPending) return
    graphPending = true
    requestAnimationFrame(() => {
        graphPending = false
        graph.draw(state.game.evals, state.viewPly)
    })
}

function setAnalysing(on) {
    state.analysing = on
    $('analyse-toggle').textContent = on ? 'Stop engine' : 'Start engine'
    $('analyse-toggle').setAttribute('aria-pressed', String(on))
    document.body.classList.toggle('analysing', on)
    if (on) analyse()
    else engine.stop()
    renderStatus()
}

function playLine(uciMoves, fen) {
    const { game } = state
    if (game.fenAt(state.viewPly) !== fen) return
    let record = null
    for (const uci of uciMoves) {
        record = game.play(uci, state.viewPly)
        if (!record) break
        state.viewPly = game.ply
    }
    if (!record) {
        render()
        return
    }
    render()
    if (state.analysing) analyse()
}

// A short search of every position, for the graph.
async function evaluateGame() {
    const { game } = state
    if (!state.engineReady || state.evaluating) return
    if (state.analysing) setAnalysing(false)
    state.evaluating = true
    $('evaluate-game').disabled = true
    applyLevel(true)
    applyMultiPV(1)
    try {
        for (let ply = 0; ply <= game.ply && state.evaluating && state.game === game; ply++) {
            const fen = game.fenAt(ply)
            if (game.legalMovesAt(ply).length === 0) continue
            let score = null
            const result = await engine.search({
                fen: game.startFen,
                moves: game.uciMoves(ply),
                go: `movetime ${EVALUATE_MS}`,
                timeLimitMs: EVALUATE_MS,
                onInfo: (info) => {
                    if (info.multipv === 1 && !info.bound) score = whiteScore(info.score, fen.split(' ')[1])
                },
            })
            if (result.cancelled) break
            if (score && game.fenAt(ply) === fen) {
                game.setEval(ply, score)
                drawGraphSoon()
            }
        }
    } catch {
        // engineFailed() tells the player
    }
    state.evaluating = false
    $('evaluate-game').disabled = false
}

// ---- Game actions

function newGame(fen) {
    engine.stop()
    state.thinking = false
    state.evaluating = false
    const choice = document.querySelector('input[name="colour"]:checked').value
    state.userColor = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice
    state.game = new Game(fen)
    state.viewPly = state.game.ply
    $('fen-message').textContent = ''
    engine.newGame()
    board.setOrientation(state.mode === 'play' ? state.userColor : 'w')
    const control = timeControl()
    if (control.kind === 'clock') {
        clock.set(control.base, control.increment)
        if (state.mode === 'play') clock.start(state.game.turn)
    } else {
        clock.stop()
    }
    analysis.reset(state.game.fenAt(0))
    render()
    if (state.mode === 'play') engineTurn()
    else if (state.analysing) analyse()
}

function canTakeBack() {
    const { game } = state
    return game.moves.some((move) => move.color === state.userColor)
}

function takeBack() {
    const { game } = state
    if (state.mode !== 'play' || !canTakeBack()) return
    engine.stop()
    state.thinking = false
    // Back to the last position where the player was to move, before their move.
    do {
        game.undo(1)
    } while (game.ply > 0 && game.turn !== state.userColor)
    state.viewPly = game.ply
    if (timeControl().kind === 'clock' && !game.isOver()) clock.start(game.turn)
    render()
    engineTurn()
}

function resign() {
    const { game } = state
    if (state.mode !== 'play' || game.isOver()) return
    engine.stop()
    state.thinking = false
    const user = state.userColor === 'w' ? 'White' : 'Black'
    game.end(state.userColor === 'w' ? '0-1' : '1-0', `${user} resigns`)
    clock.stop()
    state.viewPly = game.ply
    render()
}

function flagFell(color) {
    const { game } = state
    if (game.isOver()) return
    engine.stop()
    state.thinking = false
    const loser = color === 'w' ? 'White' : 'Black'
    game.end(color === 'w' ? '0-1' : '1-0', `${loser} lost on time`)
    render()
}

function goTo(ply) {
    const { game } = state
    state.viewPly = Math.max(0, Math.min(game.ply, ply))
    render()
    if (state.mode === 'analyse' && state.analysing) analyse()
}

function setMode(mode) {
    if (state.mode === mode) return
    state.mode = mode
    document.body.classList.toggle('mode-play', mode === 'play')
    document.body.classList.toggle('mode-analyse', mode === 'analyse')
    $('tab-play').setAttribute('aria-selected', String(mode === 'play'))
    $('tab-analyse').setAttribute('aria-selected', String(mode === 'analyse'))
    $('play-panel').hidden = mode !== 'play'
    $('analyse-panel').hidden = mode !== 'analyse'
    state.evaluating = false
    if (mode === 'analyse') {
        if (state.thinking) {
            engine.stop()
            state.thinking = false
        }
        clock.stop()
        analysis.reset(state.game.fenAt(state.viewPly))
        render()
        if (state.analysing) analyse()
    } else {
        setAnalysing(false)
        state.viewPly = state.game.ply
        board.setOrientation(state.userColor)
        if (timeControl().kind === 'clock' && !state.game.isOver()) clock.start(state.game.turn)
        render()
        engineTurn()
    }
}

function pgnHeaders() {
    const engineName = state.levelElo >= state.fullElo ? 'Kestrum' : `Kestrum (level ${state.levelElo})`
    return state.userColor === 'w' ? { White: 'Player', Black: engineName } : { White: engineName, Black: 'Player' }
}

async function copyPgn() {
    const text = state.game.pgn(pgnHeaders())
    try {
        await navigator.clipboard.writeText(text)
        flash($('pgn-copy'), 'Copied')
    } catch {
        // No clipboard access (a page opened as a file, an older browser): select the text.
        const area = $('pgn')
        area.value = text
        area.closest('details').open = true
        area.select()
        const copied = document.execCommand && document.execCommand('copy')
        flash($('pgn-copy'), copied ? 'Copied' : 'Press Ctrl+C')
    }
}

function downloadPgn() {
    const blob = new Blob([state.game.pgn(pgnHeaders())], { type: 'application/x-chess-pgn' })
    const link = document.createElement('a')
    link.href = URL.createObjectURL(blob)
    link.download = `kestrum-${new Date().toISOString().slice(0, 10)}.pgn`
    document.body.appendChild(link)
    link.click()
    link.remove()
    setTimeout(() => URL.revokeObjectURL(link.href), 1000)
}

function loadFen() {
    const text = $('fen-input').value
    const problem = fenProblem(text)
    const message = $('fen-message')
    if (problem) {
        message.textContent = problem
        message.classList.add('error')
        return
    }
    newGame(normalFen(text))
}

function flash(button, text) {
    const old = button.dataset.label ?? button.textContent
    button.dataset.label = old
    button.textContent = text
    setTimeout(() => {
        button.textContent = old
    }, 1500)
}

// ---- The engine's worker

function showEngineError(message) {
    $('engine-error-text').textContent = `The engine stopped: ${message}. Your game is kept.`
    $('engine-error').hidden = false
}

function engineFailed(message) {
    state.engineReady = false
    state.thinking = false
    state.evaluating = false
    showEngineError(message)
    render()
}

async function startEngine() {
    state.applied = { limit: null, elo: null, multipv: null }
    try {
        if (engine.worker || engine.failed) await engine.restart()
        else await engine.start()
    } catch {
        return // engineFailed() tells the player
    }
    $('engine-error').hidden = true
    state.engineReady = true
    const elo = engine.spins.get('UCI_Elo')
    if (elo) {
        const slider = $('level')
        slider.min = elo.min
        slider.max = elo.max
        state.fullElo = elo.max
        state.levelElo = Math.max(elo.min, Math.min(elo.max, +slider.value))
        showLevel()
    }
    render()
    if (state.mode === 'play') engineTurn()
    else if (state.analysing) analyse()
}

function showLevel() {
    const slider = $('level')
    state.levelElo = +slider.value
    const full = state.levelElo >= state.fullElo
    $('level-value').textContent = full ? `${state.levelElo} (full strength)` : String(state.levelElo)
    slider.setAttribute('aria-valuetext', full ? 'full strength' : `Elo ${state.levelElo}`)
}

// ---- Controls

function bind() {
    $('tab-play').addEventListener('click', () => setMode('play'))
    $('tab-analyse').addEventListener('click', () => setMode('analyse'))
    $('new-game').addEventListener('click', () => newGame())
    $('takeback').addEventListener('click', takeBack)
    $('resign').addEventListener('click', resign)
    $('flip').addEventListener('click', () => board.flip().then(renderPlayers))
    $('step-first').addEventListener('click', () => goTo(0))
    $('step-back').addEventListener('click', () => goTo(state.viewPly - 1))
    $('step-forward').addEventListener('click', () => goTo(state.viewPly + 1))
    $('step-last').addEventListener('click', () => goTo(state.game.ply))
    $('moves').addEventListener('click', (event) => {
        const button = event.target.closest('button[data-ply]')
        if (button) goTo(+button.dataset.ply)
    })
    $('level').addEventListener('input', () => {
        showLevel()
        renderPlayers()
    })
    $('time').addEventListener('change', () => {
        // Applies from the next move: a clock starts full for both sides.
        const control = timeControl()
        if (control.kind === 'clock') {
            clock.set(control.base, control.increment)
            if (state.mode === 'play' && !state.game.isOver()) clock.start(state.game.turn)
        } else {
            clock.stop()
        }
        renderPlayers()
    })
    $('analyse-toggle').addEventListener('click', () => setAnalysing(!state.analysing))
    $('multipv').addEventListener('change', () => {
        if (state.analysing) analyse()
    })
    $('evaluate-game').addEventListener('click', evaluateGame)
    $('pgn-copy').addEventListener('click', copyPgn)
    $('pgn-download').addEventListener('click', downloadPgn)
    $('fen-load').addEventListener('click', loadFen)
    $('fen-input').addEventListener('keydown', (event) => {
        if (event.key === 'Enter') loadFen()
    })
    $('engine-restart').addEventListener('click', startEngine)
    // The board marks its keyboard cursor only while the keyboard is in use.
    document.addEventListener('pointerdown', () => document.body.classList.add('pointer-input'), true)
    document.addEventListener('keydown', () => document.body.classList.remove('pointer-input'), true)
    document.addEventListener('keydown', (event) => {
        const target = event.target
        if (target.closest && target.closest('input, select, textarea, .board')) return
        if (event.altKey || event.ctrlKey || event.metaKey) return
        const keys = {
            ArrowLeft: () => goTo(state.viewPly - 1),
            ArrowRight: () => goTo(state.viewPly + 1),
            Home: () => goTo(0),
            End: () => goTo(state.game.ply),
            f: () => board.flip().then(renderPlayers),
        }
        if (keys[event.key]) {
            event.preventDefault()
            keys[event.key]()
        }
    })
}

function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http')) return
    navigator.serviceWorker.register('sw.js').catch(() => {
        // The page works without it, only not offline.
    })
}

bind()
showLevel()
render()
// The board first; the engine's start-up (compiling its WebAssembly) after it.
requestAnimationFrame(() => setTimeout(startEngine))
registerServiceWorker()
