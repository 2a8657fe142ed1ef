// The page: wires the board, the game tree, the engine, the analysis panel, the
// review, the graph and the clock together.
import { BoardView, ARROWS } from './board-view.js'
import { Game, fenProblem, normalFen, START_FEN } from './game.js'
import { chess960Fen } from './rules.js'
import { Engine } from './engine.js'
import { AnalysisPanel } from './analysis.js'
import { EvalGraph } from './graph.js'
import { Clock, formatClock } from './clock.js'
import { formatScore, whiteScore } from './score.js'
import { listGames, readPgn, writePgn } from './pgn.js'
import { accuracy, classify, MARKS } from './review.js'
import { renderMoveTree } from './move-list.js'
import { sounds } from './sound.js'

const $ = (id) => document.getElementById(id)
const ENGINE_URL = 'engine/kestrum-worker.js'
const HINT_MS = 700

const state = {
    mode: 'play', // 'play' against the engine, or 'analyse' with both sides by hand
    game: null,
    node: null, // the position on the board
    userColor: 'w',
    orientation: 'w', // the colour at the bottom of the board
    thinking: false, // the engine is choosing its move in play
    analysing: false,
    reviewing: false,
    engineReady: false,
    levelElo: 800,
    fullElo: 2300,
    applied: { limit: null, elo: null, multipv: null, chess960: null },
    hint: null, // {node, from, to}
    deleted: null, // {parent, node, index}: the last deletion, for undo
    previousGame: null, // the game an import replaced
}

const engine = new Engine(ENGINE_URL, { onFailure: (message) => engineFailed(message) })
const board = new BoardView($('board'), { legalMoves, onMove: userMove })
const analysis = new AnalysisPanel({ list: $('lines'), bar: $('eval-bar'), wdl: $('wdl'), onPlayLine: playLine })
const graph = new EvalGraph($('graph'), { onSelect: (ply) => goTo(state.game.mainLine()[ply]) })
const clock = new Clock({ onTick: showClocks, onFlag: flagFell })

function setGame(game, headers = {}) {
    state.game = game
    game.headers = { ...headers, ...game.headers }
    state.node = game.end
    state.hint = null
    state.deleted = null
}

// ---- Rendering

function render() {
    const { game, node } = state
    const fen = node.fen
    const move = node.move
    board.show(fen, {
        lastMove: move ? { from: move.from, to: move.castle ? move.kingTo : move.to } : null,
        check: node.position.inCheck() ? kingSquare(fen, node.position.turn) : null,
        arrows: arrows(),
    })
    // Where no search has scored this position yet, the bar shows what is known of it.
    if (analysis.fen !== fen || !analysis.best) analysis.showBar(node.eval)
    renderMoves()
    renderStatus()
    renderPlayers()
    renderReview()
    renderResult()
    graph.draw(game.mainLine(), graphPly())
    $('pgn').value = writePgn(game)
    $('fen-current').value = fen
    const atStart = !node.parent
    const atEnd = node.children.length === 0
    $('step-first').disabled = $('step-back').disabled = atStart
    $('step-forward').disabled = $('step-last').disabled = atEnd
    $('takeback').disabled = state.mode !== 'play' || !canTakeBack()
    $('resign').disabled = state.mode !== 'play' || game.isOver()
    $('hint').disabled = state.mode !== 'play' || !state.engineReady || inputColor() === null
    $('variation-promote').disabled = node.onMainLine
    $('variation-delete').disabled = atStart || state.mode === 'play'
    $('variation-undo').hidden = !state.deleted
    $('comment').value = node.comment
    $('game-tag').textContent = game.chess960 ? `Chess960${game.headers.Chess960Number ? ` no. ${game.headers.Chess960Number}` : ''}` : ''
}

function arrows() {
    const { node } = state
    const list = []
    if (state.hint && state.hint.node === node) list.push({ type: ARROWS.hint, from: state.hint.from, to: state.hint.to })
    if (state.mode === 'analyse') {
        const best = analysis.fen === node.fen ? analysis.best : null
        if (best && best.pv[0]) list.push({ type: ARROWS.engine, from: best.pv[0].slice(0, 2), to: best.pv[0].slice(2, 4) })
        const review = node.review
        if (review && review.best && !['best', 'good', 'book'].includes(review.mark)) {
            list.push({ type: ARROWS.best, from: review.best.slice(0, 2), to: review.best.slice(2, 4) })
        }
    }
    return list
}

function graphPly() {
    let node = state.node
    while (!node.onMainLine) node = node.parent
    return node.ply
}

// Who may move pieces now: 'w', 'b', 'both' or null.
function inputColor() {
    const { game, node } = state
    if (game.legalMoves(node).length === 0) return null
    if (state.mode === 'analyse') return state.reviewing ? null : 'both'
    if (node !== game.end || state.thinking || game.isOver()) return null
    return node.position.turn === state.userColor ? state.userColor : null
}

function renderMoves() {
    const list = $('moves')
    list.innerHTML = renderMoveTree(state.game, state.node)
    // The list scrolls itself to the current move; the window stays where it is.
    const current = list.querySelector('[aria-current]')
    if (current) {
        const top = current.offsetTop
        const bottom = top + current.offsetHeight
        if (top < list.scrollTop) list.scrollTop = top - 4
        else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight + 4
    } else if (state.node === state.game.root) list.scrollTop = 0
}

function renderStatus() {
    const { game, node } = state
    const outcome = game.outcome(node)
    let text
    if (outcome) text = `${outcome.reason} (${outcome.result})`
    else if (engine.failed) text = state.mode === 'analyse' ? 'Analysis board: the engine is not running' : 'The engine is not running'
    else if (!state.engineReady) text = 'Starting the engine…'
    else if (state.reviewing) text = 'Reviewing the game…'
    else if (state.mode === 'analyse') text = state.analysing ? 'Analysing…' : 'Analysis board: move both sides'
    else if (state.thinking) text = 'Kestrum is thinking…'
    else if (node !== game.end) text = 'Looking back: → or End returns to the game'
    else text = node.position.turn === state.userColor ? 'Your move' : 'Kestrum to move'
    $('status').textContent = text
    document.body.classList.toggle('game-over', Boolean(outcome))
}

function renderPlayers() {
    const user = state.userColor
    const engineName = state.levelElo >= state.fullElo ? 'Kestrum (full strength)' : `Kestrum (${state.levelElo})`
    const headers = state.game.headers
    const names = state.mode === 'analyse'
        ? { w: headers.White && headers.White !== '?' ? headers.White : 'White', b: headers.Black && headers.Black !== '?' ? headers.Black : 'Black' }
        : { [user]: 'You', [user === 'w' ? 'b' : 'w']: engineName }
    const bottom = state.orientation
    const top = bottom === 'w' ? 'b' : 'w'
    for (const [id, color] of [['player-top', top], ['player-bottom', bottom]]) {
        const element = $(id)
        element.dataset.color = color
        element.querySelector('.player-name').textContent = names[color]
        element.querySelector('.material').innerHTML = materialHtml(color)
    }
    $('eval-bar').classList.toggle('flipped', bottom === 'b')
    showClocks(clock.remaining())
}

const GLYPHS = { p: '\u265F', n: '\u265E', b: '\u265D', r: '\u265C', q: '\u265B' }
const VALUES = { p: 1, n: 3, b: 3, r: 5, q: 9 }

// The pieces `color` has taken more of than it lost, and its lead in points.
function materialHtml(color) {
    const counts = state.node.position.material()
    const other = color === 'w' ? 'b' : 'w'
    let glyphs = ''
    let balance = 0
    for (const type of ['q', 'r', 'b', 'n', 'p']) {
        const ahead = counts[color][type] - counts[other][type]
        balance += ahead * VALUES[type]
        if (ahead > 0) glyphs += GLYPHS[type].repeat(ahead)
    }
    return `<span class="captured" aria-hidden="true">${glyphs}</span>` +
        (balance > 0 ? `<span class="balance" title="Material ahead">+${balance}</span>` : '')
}

function showClocks(times) {
    const clocked = timeControl().kind === 'clock'
    for (const id of ['player-top', 'player-bottom']) {
        const element = $(id).querySelector('.clock')
        const color = $(id).dataset.color
        element.hidden = !clocked || state.mode !== 'play'
        if (!clocked || !color) continue
        element.textContent = formatClock(times[color])
        element.classList.toggle('running', clock.running === color)
    }
}

function renderResult() {
    const { game } = state
    const outcome = state.mode === 'play' ? game.outcome() : null
    $('result-panel').hidden = !outcome || state.resultClosed === game
    if (!outcome) return
    const mine = outcome.result === '1/2-1/2' ? 'Draw' : (outcome.result === '1-0') === (state.userColor === 'w') ? 'You won' : 'Kestrum won'
    $('result-title').textContent = `${mine} · ${outcome.result}`
    $('result-reason').textContent = outcome.reason
}

function renderReview() {
    const { game, node } = state
    const summary = game.review
    $('review-summary').hidden = !summary
    if (summary) {
        $('accuracy-white').textContent = summary.accuracy.w === null ? '–' : `${summary.accuracy.w.toFixed(0)}%`
        $('accuracy-black').textContent = summary.accuracy.b === null ? '–' : `${summary.accuracy.b.toFixed(0)}%`
        for (const [mark, element] of [['inaccuracy', 'count-inaccuracy'], ['mistake', 'count-mistake'], ['blunder', 'count-blunder']]) {
            $(element).textContent = `${summary.counts.w[mark]} / ${summary.counts.b[mark]}`
        }
    }
    const review = node.review
    const text = $('review-move')
    if (review && node.move) {
        const label = MARKS[review.mark].label
        const better = review.bestSan && !['best', 'book'].includes(review.mark) ? ` Best was ${review.bestSan}.` : ''
        text.textContent = `${node.move.san}: ${label}.${better}`
        text.dataset.mark = review.mark
        text.hidden = false
    } else {
        text.hidden = true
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
    const color = inputColor()
    if (color === null) return []
    return state.game.legalMoves(state.node).filter((move) => move.from === square && (color === 'both' || move.color === color))
}

function userMove(move) {
    const { game } = state
    if (inputColor() === null) {
        render()
        return
    }
    const next = game.play(move, state.node)
    if (!next) {
        render()
        return
    }
    state.node = next
    afterMove(next)
}

function afterMove(node) {
    const { game } = state
    state.hint = null
    sounds.move(node)
    if (state.mode === 'play' && timeControl().kind === 'clock') {
        if (game.isOver()) clock.stop()
        else clock.moved(node.move.color)
    }
    analysis.reset(state.node.fen)
    render()
    if (game.isOver(node)) {
        clock.stop()
        if (state.mode === 'play') sounds.end()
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
    if (state.applied.chess960 !== state.game.chess960) {
        engine.setOption('UCI_Chess960', state.game.chess960 ? 'true' : 'false')
        state.applied.chess960 = state.game.chess960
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
    const root = game.end
    if (state.mode !== 'play' || game.isOver() || root.position.turn === state.userColor || !state.engineReady) return
    state.thinking = true
    render()
    applyLevel()
    applyMultiPV(1)
    const control = timeControl()
    let go
    let limit
    const turn = root.position.turn
    if (control.kind === 'clock') {
        const times = clock.remaining()
        go = `wtime ${Math.round(times.w)} btime ${Math.round(times.b)} winc ${control.increment} binc ${control.increment}`
        limit = times[turn]
    } else {
        go = `movetime ${control.ms}`
        limit = control.ms
    }
    let score = null
    let result
    try {
        result = await engine.search({
            fen: game.startFen,
            moves: game.uciMoves(root),
            go,
            timeLimitMs: limit,
            onInfo: (info) => {
                if (info.multipv === 1 && !info.bound) score = whiteScore(info.score, turn)
            },
        })
    } catch {
        state.thinking = false
        render()
        return // engineFailed() tells the player
    }
    if (result.cancelled || state.game !== game || game.end !== root) return
    state.thinking = false
    if (!result.bestmove) {
        render()
        return
    }
    if (score) root.eval = score
    const next = game.play(result.bestmove, root)
    if (!next) {
        showEngineError(`the engine played ${result.bestmove}, which is not legal here`)
        render()
        return
    }
    if (state.node === root) state.node = next
    afterMove(next)
}

async function hint() {
    const { game } = state
    const node = state.node
    if (inputColor() === null || !state.engineReady) return
    applyLevel(true)
    applyMultiPV(1)
    $('hint').disabled = true
    try {
        const result = await engine.search({ fen: game.startFen, moves: game.uciMoves(node), go: `movetime ${HINT_MS}`, timeLimitMs: HINT_MS })
        if (!result.cancelled && result.bestmove && state.node === node) {
            state.hint = { node, from: result.bestmove.slice(0, 2), to: result.bestmove.slice(2, 4) }
        }
    } catch {
        // engineFailed() tells the player
    }
    render()
}

// ---- Analysis

function analyse() {
    const { game } = state
    if (!state.engineReady) return
    const node = state.node
    const fen = node.fen
    analysis.reset(fen)
    if (game.legalMoves(node).length === 0) {
        engine.stop()
        // The position is over: its score is known without a search.
        const turn = fen.split(' ')[1]
        analysis.showBar(node.position.isCheckmate() ? whiteScore({ mate: 0 }, turn) : { cp: 0 })
        return
    }
    applyLevel(true)
    applyMultiPV(+$('multipv').value)
    engine.search({
        fen: game.startFen,
        moves: game.uciMoves(node),
        go: 'infinite',
        onInfo: (info) => {
            const score = analysis.update(fen, info, game.chess960)
            if (score && info.multipv === 1 && state.game === game) {
                node.eval = score
                drawSoon()
            }
        },
    }).catch(() => {})
}

let drawPending = false
function drawSoon() {
    if (drawPending) return
    drawPending = true
    requestAnimationFrame(() => {
        drawPending = false
        graph.draw(state.game.mainLine(), graphPly())
        board.setArrows(arrows())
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
    board.setArrows(arrows())
}

function playLine(uciMoves, fen) {
    const { game } = state
    if (state.node.fen !== fen || state.reviewing) return
    let node = state.node
    for (const uci of uciMoves) {
        const next = game.play(uci, node)
        if (!next) break
        node = next
    }
    if (node === state.node) return
    state.node = node
    afterMove(node)
}

// A review: every position of the main line searched to a fixed depth, then each
// move marked by how much it changed the mover's winning chances.
async function review() {
    const { game } = state
    if (!state.engineReady || state.reviewing) return
    if (state.analysing) setAnalysing(false)
    const nodes = game.mainLine()
    const limit = $('review-limit').value // "depth N" or "movetime MS"
    const movetime = limit.startsWith('movetime') ? +limit.split(' ')[1] : null
    state.reviewing = true
    game.review = null
    for (const node of nodes) node.review = null
    const progress = $('review-progress')
    progress.hidden = false
    progress.max = nodes.length
    progress.value = 0
    $('review-start').textContent = 'Stop review'
    render()
    applyLevel(true)
    applyMultiPV(1)
    const found = []
    let finished = true
    try {
        for (let i = 0; i < nodes.length; i++) {
            const node = nodes[i]
            const fen = node.fen
            const turn = node.position.turn
            let score = null
            let best = null
            if (game.legalMoves(node).length === 0) {
                score = node.position.isCheckmate() ? whiteScore({ mate: 0 }, turn) : { cp: 0 }
            } else {
                const result = await engine.search({
                    fen: game.startFen,
                    moves: game.uciMoves(node),
                    go: limit,
                    timeLimitMs: movetime,
                    onInfo: (info) => {
                        if (info.multipv === 1 && !info.bound) score = whiteScore(info.score, turn)
                    },
                })
                if (result.cancelled || !state.reviewing || state.game !== game) {
                    finished = false
                    break
                }
                best = result.bestmove
            }
            if (node.fen !== fen) break
            node.eval = score
            found.push({ node, score, best })
            progress.value = i + 1
            $('review-progress-text').textContent = `${i + 1} / ${nodes.length} positions`
            drawSoon()
        }
    } catch {
        finished = false // engineFailed() tells the player
    }
    state.reviewing = false
    progress.hidden = true
    $('review-start').textContent = 'Review game'
    if (finished && state.game === game) {
        $('review-progress-text').textContent = ''
        for (let i = 1; i < found.length; i++) {
            const before = found[i - 1]
            const after = found[i]
            const move = after.node.move
            const mark = classify(before.score, after.score, move.color, move.uci === before.best)
            const bestSan = before.best ? before.node.position.find(before.best)?.san ?? null : null
            after.node.review = { ...mark, best: before.best, bestSan }
        }
        game.review = accuracy(found.map((f) => f.node))
    } else {
        $('review-progress-text').textContent = 'Review stopped'
    }
    render()
}

function stopReview() {
    state.reviewing = false
    engine.stop()
}

// ---- Game actions

function playHeaders() {
    const engineName = state.levelElo >= state.fullElo ? 'Kestrum' : `Kestrum (level ${state.levelElo})`
    const today = new Date()
    const pad = (n) => String(n).padStart(2, '0')
    const date = `${today.getFullYear()}.${pad(today.getMonth() + 1)}.${pad(today.getDate())}`
    const players = state.userColor === 'w' ? { White: 'Player', Black: engineName } : { White: engineName, Black: 'Player' }
    return { Event: 'Casual game', Site: 'Kestrum web', Date: date, Round: '-', ...players }
}

function analysisHeaders() {
    return { Event: 'Analysis', Site: 'Kestrum web' }
}

// The start position chosen for a new game: standard, or Chess960 by number or at random.
function chosenStart() {
    if ($('variant').value !== 'chess960') return { fen: START_FEN, chess960: false }
    const typed = $('chess960-number').value.trim()
    const number = typed === '' ? Math.floor(Math.random() * 960) : Math.max(0, Math.min(959, Math.round(+typed) || 0))
    return { fen: chess960Fen(number), chess960: true, number }
}

function newGame(start = chosenStart()) {
    engine.stop()
    state.thinking = false
    state.reviewing = false
    if (state.mode === 'play') {
        const choice = document.querySelector('input[name="colour"]:checked').value
        state.userColor = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice
    }
    const game = new Game(start.fen, { chess960: start.chess960 })
    const headers = state.mode === 'play' ? playHeaders() : analysisHeaders()
    if (start.number !== undefined) headers.Chess960Number = String(start.number)
    setGame(game, headers)
    $('fen-message').textContent = ''
    engine.newGame()
    setOrientation(state.mode === 'play' ? state.userColor : 'w')
    const control = timeControl()
    clock.stop()
    if (control.kind === 'clock') {
        clock.set(control.base, control.increment)
        if (state.mode === 'play') clock.start(game.end.position.turn)
    }
    analysis.reset(game.root.fen)
    render()
    if (state.mode === 'play') engineTurn()
    else if (state.analysing) analyse()
}

function setOrientation(color) {
    state.orientation = color
    board.setOrientation(color)
}

function flip() {
    setOrientation(state.orientation === 'w' ? 'b' : 'w')
    renderPlayers()
}

function canTakeBack() {
    const { game } = state
    return game.mainLine().some((node) => node.move && node.move.color === state.userColor)
}

function takeBack() {
    const { game } = state
    if (state.mode !== 'play' || !canTakeBack()) return
    engine.stop()
    state.thinking = false
    // Back to the last position where the player was to move, before their move.
    let end = game.end
    do {
        end = game.delete(end)
    } while (end.parent && end.position.turn !== state.userColor)
    game.ending = null
    state.node = game.end
    state.hint = null
    if (timeControl().kind === 'clock' && !game.isOver()) clock.start(game.end.position.turn)
    analysis.reset(state.node.fen)
    render()
    engineTurn()
}

function resign() {
    const { game } = state
    if (state.mode !== 'play' || game.isOver()) return
    engine.stop()
    state.thinking = false
    const user = state.userColor === 'w' ? 'White' : 'Black'
    game.finish(state.userColor === 'w' ? '0-1' : '1-0', `${user} resigns`)
    clock.stop()
    state.node = game.end
    render()
}

function flagFell(color) {
    const { game } = state
    if (game.isOver()) return
    engine.stop()
    state.thinking = false
    const loser = color === 'w' ? 'White' : 'Black'
    game.finish(color === 'w' ? '0-1' : '1-0', `${loser} lost on time`)
    sounds.end()
    render()
}

function goTo(node) {
    if (!node || node === state.node) return
    state.node = node
    // The lines and the bar belong to the position they were found for.
    analysis.reset(node.fen)
    if (node.eval && !state.analysing) analysis.showBar(node.eval)
    render()
    if (state.mode === 'analyse' && state.analysing) analyse()
}

// Steps to the next or previous line among the moves from the same position.
function sibling(step) {
    const node = state.node
    if (!node.parent) return null
    const siblings = node.parent.children
    return siblings[siblings.indexOf(node) + step] ?? null
}

function deleteFromHere() {
    const node = state.node
    if (!node.parent || state.mode === 'play') return
    const parent = node.parent
    state.deleted = { parent, node, index: parent.children.indexOf(node) }
    state.game.delete(node)
    const count = countNodes(node)
    flashMessage(`Deleted ${count} move${count === 1 ? '' : 's'} from ${node.move.san} on: Undo brings ${count === 1 ? 'it' : 'them'} back.`)
    goTo(parent)
}

function countNodes(node) {
    return 1 + node.children.reduce((sum, child) => sum + countNodes(child), 0)
}

function undoDelete() {
    const deleted = state.deleted
    if (!deleted) return
    deleted.parent.children.splice(deleted.index, 0, deleted.node)
    state.deleted = null
    flashMessage('')
    goTo(deleted.node)
    render()
}

function promote() {
    if (state.game.promote(state.node)) render()
}

function flashMessage(text) {
    $('tree-message').textContent = text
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
    if (mode === 'analyse') {
        // A board with no move played against the engine becomes an analysis board.
        if (state.game.end === state.game.root) state.game.headers = { ...state.game.headers, ...analysisHeaders(), White: '?', Black: '?' }
        if (state.thinking) {
            engine.stop()
            state.thinking = false
        }
        clock.stop()
        analysis.reset(state.node.fen)
        render()
        if (state.analysing) analyse()
    } else {
        if (state.reviewing) stopReview()
        setAnalysing(false)
        state.node = state.game.end
        setOrientation(state.userColor)
        if (timeControl().kind === 'clock' && !state.game.isOver()) clock.start(state.game.end.position.turn)
        render()
        engineTurn()
    }
}

async function copyPgn() {
    const text = writePgn(state.game)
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
    const blob = new Blob([writePgn(state.game)], { type: 'application/x-chess-pgn' })
    const link = document.createElement('a')
    link.href = URL.createObjectURL(blob)
    link.download = `kestrum-${new Date().toISOString().slice(0, 10)}.pgn`
    document.body.appendChild(link)
    link.click()
    link.remove()
    setTimeout(() => URL.revokeObjectURL(link.href), 1000)
}

// ---- PGN import

let importText = ''

function importPgn(text) {
    const message = $('import-message')
    message.classList.remove('error')
    const chooser = $('pgn-games')
    let games
    try {
        games = listGames(text)
    } catch (error) {
        games = []
    }
    if (games.length === 0) {
        message.textContent = 'No game found in this text: a PGN has moves such as "1. e4 e5", and may have [Tag "value"] headers.'
        message.classList.add('error')
        chooser.hidden = true
        return
    }
    importText = text
    chooser.innerHTML = games.map((g) => `<option value="${g.index}">${escapeHtml(g.title)}</option>`).join('')
    chooser.hidden = games.length < 2
    openImported(0, games.length)
}

function openImported(index, count) {
    const message = $('import-message')
    let read
    try {
        read = readPgn(importText, index)
    } catch (error) {
        message.textContent = `${error.message} The board is unchanged.`
        message.classList.add('error')
        return
    }
    engine.stop()
    state.thinking = false
    state.reviewing = false
    state.previousGame = state.game
    setMode('analyse')
    setGame(read.game)
    setOrientation('w')
    state.node = read.game.root
    engine.newGame()
    analysis.reset(state.node.fen)
    const which = count > 1 ? `Game ${index + 1} of ${count} opened` : 'Game opened'
    message.textContent = `${which}${read.warning ? `; ${read.warning}` : '.'}`
    message.classList.toggle('error', Boolean(read.warning))
    $('previous-game').hidden = false
    render()
    if (state.analysing) analyse()
}

function backToPrevious() {
    const previous = state.previousGame
    if (!previous) return
    state.previousGame = state.game
    setGame(previous)
    state.node = previous.end
    analysis.reset(state.node.fen)
    $('import-message').textContent = 'The game before the import is back.'
    $('import-message').classList.remove('error')
    render()
}

function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c])
}

function loadFen() {
    const text = $('fen-input').value
    const chess960 = $('variant').value === 'chess960'
    const problem = fenProblem(text, { chess960 })
    const message = $('fen-message')
    if (problem) {
        message.textContent = problem
        message.classList.add('error')
        return
    }
    message.classList.remove('error')
    newGame({ fen: normalFen(text), chess960 })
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
    state.reviewing = false
    showEngineError(message)
    render()
}

async function startEngine() {
    state.applied = { limit: null, elo: null, multipv: null, chess960: null }
    $('engine-restart').disabled = true
    try {
        if (engine.worker || engine.failed) await engine.restart()
        else await engine.start()
    } catch {
        return // engineFailed() tells the player
    } finally {
        $('engine-restart').disabled = false
    }
    $('engine-error').hidden = true
    state.engineReady = true
    // Win, draw and loss chances beside the score, where the engine gives them.
    if (engine.offered.has('UCI_ShowWDL')) engine.setOption('UCI_ShowWDL', 'true')
    const elo = engine.spins.get('UCI_Elo')
    if (elo) {
        const slider = $('level')
        slider.min = elo.min
        slider.max = elo.max
        state.fullElo = elo.max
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
    $('new-board').addEventListener('click', () => newGame())
    $('rematch').addEventListener('click', () => newGame())
    $('result-close').addEventListener('click', () => {
        state.resultClosed = state.game
        renderResult()
    })
    $('result-review').addEventListener('click', () => {
        setMode('analyse')
        review()
    })
    $('takeback').addEventListener('click', takeBack)
    $('resign').addEventListener('click', resign)
    $('hint').addEventListener('click', hint)
    $('flip').addEventListener('click', flip)
    $('step-first').addEventListener('click', () => goTo(state.game.root))
    $('step-back').addEventListener('click', () => goTo(state.node.parent))
    $('step-forward').addEventListener('click', () => goTo(state.node.children[0]))
    $('step-last').addEventListener('click', () => goTo(state.game.line(state.node).at(-1)))
    $('moves').addEventListener('click', (event) => {
        const button = event.target.closest('button[data-node]')
        if (button) goTo(state.game.find(+button.dataset.node))
    })
    $('variation-promote').addEventListener('click', promote)
    $('variation-delete').addEventListener('click', deleteFromHere)
    $('variation-undo').addEventListener('click', undoDelete)
    $('comment').addEventListener('input', () => {
        state.node.comment = $('comment').value
        $('pgn').value = writePgn(state.game)
    })
    $('comment').addEventListener('change', renderMoves)
    $('level').addEventListener('input', () => {
        showLevel()
        renderPlayers()
    })
    $('variant').addEventListener('change', () => {
        $('chess960-number').hidden = $('variant').value !== 'chess960'
    })
    $('time').addEventListener('change', () => {
        // Applies from the next move: a clock starts full for both sides.
        const control = timeControl()
        if (control.kind === 'clock') {
            clock.set(control.base, control.increment)
            if (state.mode === 'play' && !state.game.isOver()) clock.start(state.game.end.position.turn)
        } else {
            clock.stop()
        }
        renderPlayers()
    })
    $('analyse-toggle').addEventListener('click', () => setAnalysing(!state.analysing))
    $('multipv').addEventListener('change', () => {
        if (state.analysing) analyse()
    })
    $('review-start').addEventListener('click', () => (state.reviewing ? stopReview() : review()))
    $('pgn-copy').addEventListener('click', copyPgn)
    $('pgn-download').addEventListener('click', downloadPgn)
    $('pgn-import').addEventListener('click', () => importPgn($('pgn-input').value))
    $('pgn-file').addEventListener('change', async () => {
        const file = $('pgn-file').files[0]
        if (!file) return
        const text = await file.text().catch(() => null)
        if (text === null) {
            $('import-message').textContent = `The file ${file.name} could not be read.`
            $('import-message').classList.add('error')
            return
        }
        $('pgn-input').value = text
        importPgn(text)
    })
    $('pgn-games').addEventListener('change', () => openImported(+$('pgn-games').value, $('pgn-games').options.length))
    $('previous-game').addEventListener('click', backToPrevious)
    $('fen-load').addEventListener('click', loadFen)
    $('fen-input').addEventListener('keydown', (event) => {
        if (event.key === 'Enter') loadFen()
    })
    $('engine-restart').addEventListener('click', startEngine)
    $('sound').addEventListener('click', () => {
        sounds.muted = !sounds.muted
        showSound()
    })
    // The board marks its keyboard cursor only while the keyboard is in use.
    document.addEventListener('pointerdown', () => document.body.classList.add('pointer-input'), true)
    document.addEventListener('keydown', () => document.body.classList.remove('pointer-input'), true)
    document.addEventListener('keydown', (event) => {
        const target = event.target
        if (target.closest && target.closest('input, select, textarea, .board')) return
        if (event.altKey || event.ctrlKey || event.metaKey) return
        const keys = {
            ArrowLeft: () => goTo(state.node.parent),
            ArrowRight: () => goTo(state.node.children[0]),
            ArrowUp: () => goTo(sibling(-1)),
            ArrowDown: () => goTo(sibling(1)),
            Home: () => goTo(state.game.root),
            End: () => goTo(state.game.line(state.node).at(-1)),
            f: flip,
        }
        if (keys[event.key]) {
            event.preventDefault()
            keys[event.key]()
        }
    })
}

function showSound() {
    $('sound').textContent = sounds.muted ? 'Sound off' : 'Sound on'
    $('sound').setAttribute('aria-pressed', String(!sounds.muted))
}

function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http')) return
    navigator.serviceWorker.register('sw.js').catch(() => {
        // The page works without it, only not offline.
    })
}

bind()
showLevel()
showSound()
setGame(new Game(), playHeaders())
render()
// The board first; the engine's start-up (compiling its WebAssembly) after it.
requestAnimationFrame(() => setTimeout(startEngine))
registerServiceWorker()
