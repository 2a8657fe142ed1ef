// The page: builds its parts (the board, the engine, the analysis panel, the graph)
// and its sections, each in a module of its own with its state (play.js,
// analysis-run.js, review-run.js, tree.js, pgn-io.js, render.js, storage.js), and
// binds the controls to them.
import { BoardView } from './board-view.js'
import { Game, START_FEN } from './game.js'
import { chess960Fen, Position } from './rules.js'
import { startEngine as startPackageEngine } from 'kestrum'
import { PageEngine } from './engine.js'
import { AnalysisPanel } from './analysis.js'
import { EvalGraph } from './graph.js'
import { sounds } from './sound.js'
import { createPlay } from './play.js'
import { createAnalysisRun } from './analysis-run.js'
import { createReviewRun } from './review-run.js'
import { createTree } from './tree.js'
import { createPgnIo } from './pgn-io.js'
import { createRender } from './render.js'
import { gameFromHash, gameHash, load, sameGame, save, snapshot } from './storage.js'
import { REVIEW_SETTINGS } from './review.js'

const $ = (id) => document.getElementById(id)

const page = {
    $,
    sounds,
    state: {
        mode: 'play', // 'play' against the engine, or 'analyse'
        game: null,
        node: null, // the position on the board
        orientation: 'w', // the colour at the bottom of the board
        engineReady: false,
        hint: null, // {node, from, to}
        resultClosed: null, // the game whose result panel the player closed
    },
    level: {
        get elo() {
            return page.level.full ? null : +$('level').value
        },
        get full() {
            return +$('level').value >= page.engine.levels.max
        },
    },
}

page.engine = new PageEngine({ workerUrl: 'engine/kestrum-worker.js', wasmUrl: 'engine/kestrum.wasm', onFailure: engineFailed, start: startPackageEngine })
page.board = new BoardView($('board'), { legalMoves, onMove: (move) => page.userMove(move) })
page.analysisPanel = new AnalysisPanel({ list: $('lines'), bar: $('eval-bar'), wdl: $('wdl'), onPlayLine: playLine })
page.graph = new EvalGraph($('graph'), { onSelect: (ply) => page.tree.goTo(page.state.game.mainLine()[ply]) })
page.play = createPlay(page)
page.analysisRun = createAnalysisRun(page)
page.review = createReviewRun(page)
page.tree = createTree(page)
page.pgn = createPgnIo(page)
page.render = createRender(page)

// ---- Moves by hand

// Who may move pieces now: 'w', 'b', 'both' or null.
function inputColor() {
    const { game, node } = page.state
    if (page.play.live) return page.play.inputColor()
    if (page.state.mode === 'play' && game.played) return null
    if (page.review.reviewing || node.position.moves().length === 0) return null
    return 'both'
}

function legalMoves(square) {
    const color = inputColor()
    const { game, node } = page.state
    if (color === null) {
        // While the engine thinks, the player's piece may be taken up for a premove:
        // its moves as if it were the player's turn.
        if (!page.play.canPremove()) return []
        const piece = node.position.piece(square)
        if (!piece || piece.color !== page.play.userColor) return []
        const [placement, , castling] = node.fen.split(' ')
        let turned
        try {
            turned = new Position(`${placement} ${page.play.userColor} ${castling} - 0 1`, { chess960: game.chess960 })
        } catch {
            return []
        }
        return turned.moves().filter((move) => move.from === square).map((move) => ({ ...move, premove: true }))
    }
    return game.legalMoves(node, { beyondDraws: !page.play.live })
        .filter((move) => move.from === square && (color === 'both' || move.color === color))
}

page.userMove = (move) => {
    const { game } = page.state
    if (inputColor() === null) {
        if (page.play.canPremove() && legalMoves(move.from).some((m) => m.to === move.to || m.kingTo === move.to)) {
            page.play.setPremove({ from: move.from, to: move.to, promotion: move.promotion })
            page.announce('Your move waits for the engine\'s reply')
        }
        page.render.all()
        return
    }
    const next = game.play(move, page.state.node, { beyondDraws: !page.play.live })
    if (!next) {
        page.render.all()
        return
    }
    page.state.node = next
    page.afterMove(next)
}

page.afterMove = (node) => {
    const { game } = page.state
    page.state.hint = null
    sounds.move(node)
    if (game.played && node === game.end) page.play.moved(node)
    page.analysisPanel.reset(page.state.node.fen)
    page.render.all()
    if (game.played && game.isOver(node)) {
        sounds.end()
        page.announce(game.outcome().reason)
    }
    if (page.play.live) page.play.engineTurn()
    page.analysisRun.follow()
}

// The screen reader's line for what happened on the board (status says the rest).
page.announce = (text) => {
    const element = $('announce')
    element.textContent = ''
    // A new text node each time: the same words twice are read twice.
    requestAnimationFrame(() => {
        element.textContent = text
    })
}

function playLine(uciMoves, fen) {
    const { game } = page.state
    if (page.state.node.fen !== fen || page.review.reviewing) return
    let node = page.state.node
    for (const uci of uciMoves) {
        const next = game.play(uci, node, { beyondDraws: true })
        if (!next) break
        node = next
    }
    if (node === page.state.node) return
    page.state.node = node
    page.afterMove(node)
}

// ---- Games and boards

function playHeaders(userColor) {
    const engineName = page.level.full ? 'Kestrum' : `Kestrum (level ${page.level.elo})`
    const today = new Date()
    const pad = (n) => String(n).padStart(2, '0')
    const date = `${today.getFullYear()}.${pad(today.getMonth() + 1)}.${pad(today.getDate())}`
    const players = userColor === 'w' ? { White: 'Player', Black: engineName } : { White: engineName, Black: 'Player' }
    return { Event: page.play.practice ? 'Practice game' : 'Casual game', Site: 'Kestrum web', Date: date, Round: '-', ...players }
}

// The start position chosen for a new game: standard, or Chess960 by number or at random.
function chosenStart() {
    if ($('variant').value !== 'chess960') return { fen: START_FEN, chess960: false }
    const typed = $('chess960-number').value.trim()
    const number = typed === '' ? Math.floor(Math.random() * 960) : Math.max(0, Math.min(959, Math.round(+typed) || 0))
    return { fen: chess960Fen(number), chess960: true, number }
}

function setGame(game, node = game.end) {
    page.state.game = game
    page.state.node = node
    page.state.hint = null
    page.tree.deleted = null
    page.analysisPanel.reset(node.fen)
}

// A new game against the engine (in Play), or a new analysis board. A rematch
// gives the player the other colour.
page.newGame = (start = chosenStart(), { userColor = null } = {}) => {
    page.play.halt()
    page.review.stop()
    const { play } = page
    const game = new Game(start.fen, { chess960: start.chess960 })
    if (page.state.mode === 'play') {
        const choice = document.querySelector('input[name="colour"]:checked').value
        play.userColor = userColor ?? (choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice)
        play.newGame(game)
        game.headers = playHeaders(play.userColor)
    } else {
        play.clock.stop()
        game.headers = { Event: 'Analysis', Site: 'Kestrum web' }
    }
    if (start.number !== undefined) game.headers.Chess960Number = String(start.number)
    setGame(game)
    $('fen-message').textContent = ''
    setOrientation(page.state.mode === 'play' ? play.userColor : 'w')
    page.render.all()
    if (game.played) play.engineTurn()
    else page.analysisRun.follow()
}

function rematch() {
    page.newGame(chosenStart(), { userColor: page.play.userColor === 'w' ? 'b' : 'w' })
}

// A game to look at (an import, the previous game): an analysis board.
page.openBoard = (game, node, { keepMode = false } = {}) => {
    page.play.halt()
    page.review.stop()
    page.play.clock.stop()
    if (!keepMode || !game.played) setMode('analyse')
    setGame(game, node)
    setOrientation('w')
    page.render.all()
    page.analysisRun.follow()
}

function setOrientation(color) {
    page.state.orientation = color
    page.board.setOrientation(color)
}

function flip() {
    setOrientation(page.state.orientation === 'w' ? 'b' : 'w')
    page.render.players()
    page.save()
}

// The Analyse tab leaves a game against the engine running (its clock too): the
// player may go back to it. Play turns an analysis board into a game from there.
function setMode(mode) {
    if (page.state.mode === mode) return
    page.state.mode = mode
    document.body.classList.toggle('mode-play', mode === 'play')
    document.body.classList.toggle('mode-analyse', mode === 'analyse')
    $('tab-play').setAttribute('aria-selected', String(mode === 'play'))
    $('tab-analyse').setAttribute('aria-selected', String(mode === 'analyse'))
    $('play-panel').hidden = mode !== 'play'
    $('analyse-panel').hidden = mode !== 'analyse'
    const { game } = page.state
    if (mode === 'analyse') {
        // A game against the engine with no move yet becomes an analysis board.
        if (game.played && game.end === game.root) {
            page.play.halt()
            page.play.clock.stop()
            game.played = false
            game.headers = { ...game.headers, Event: 'Analysis', Site: 'Kestrum web', White: '?', Black: '?' }
        }
        // A practice game waits while it is analysed.
        if (game.practice) page.play.halt()
        page.analysisPanel.reset(page.state.node.fen)
        page.render.all()
        page.analysisRun.follow()
    } else {
        page.review.stop()
        page.analysisRun.set(false)
        if (!game.played && !game.isOver()) {
            // An analysis board played on against the engine, with the player to move now.
            page.play.userColor = game.end.position.turn
            page.play.newGame(game)
            game.headers = { ...game.headers, ...playHeaders(page.play.userColor) }
        }
        page.state.node = game.end
        setOrientation(page.play.userColor)
        page.render.all()
        page.play.engineTurn()
    }
}

// ---- The engine

function showEngineError(message) {
    $('engine-error-text').textContent = `The engine stopped: ${message}. Your game is kept.`
    $('engine-error').hidden = false
}
page.showEngineError = showEngineError

function engineFailed(message) {
    page.state.engineReady = false
    page.play.thinking = false
    page.review.reviewing = false
    if (page.analysisRun.analysing) page.analysisRun.set(false)
    showEngineError(message)
    page.render.all()
}

async function startEngine() {
    $('engine-restart').disabled = true
    try {
        await page.engine.start()
    } catch {
        return // engineFailed() tells the player
    } finally {
        $('engine-restart').disabled = false
    }
    $('engine-error').hidden = true
    page.state.engineReady = true
    page.play.thinking = false
    const slider = $('level')
    slider.min = page.engine.levels.min
    slider.max = page.engine.levels.max
    showLevel()
    page.render.all()
    if (page.play.live) page.play.engineTurn()
    page.analysisRun.follow()
}

function showLevel() {
    const elo = +$('level').value
    const full = page.level.full
    $('level-value').textContent = full ? `${elo} (full strength)` : String(elo)
    $('level').setAttribute('aria-valuetext', full ? 'full strength' : `Elo ${elo}`)
}

// ---- Storage and the address

const THEMES = ['auto', 'dark', 'light']

function settings() {
    return {
        level: $('level').value,
        time: $('time').value,
        colour: document.querySelector('input[name="colour"]:checked').value,
        multipv: $('multipv').value,
        review: $('review-limit').value,
        theme: document.documentElement.dataset.theme ?? 'auto',
    }
}

let restoring = true
page.save = () => {
    if (restoring || !page.state.game) return
    const { game, node, mode, orientation } = page.state
    save(localStorage, snapshot({ game, node, mode, orientation, play: page.play, settings: settings() }))
    const hash = gameHash(game)
    if (location.hash !== hash) history.replaceState(null, '', hash || location.pathname + location.search)
}

function applySettings(saved) {
    if (!saved) return
    if (saved.level) $('level').value = saved.level
    if (saved.time && [...$('time').options].some((o) => o.value === saved.time)) $('time').value = saved.time
    const colour = document.querySelector(`input[name="colour"][value="${saved.colour}"]`)
    if (colour) colour.checked = true
    if (saved.multipv) $('multipv').value = saved.multipv
    if (saved.review && [...$('review-limit').options].some((o) => o.value === saved.review)) $('review-limit').value = saved.review
    setTheme(saved.theme ?? 'auto')
}

function setTheme(theme) {
    if (!THEMES.includes(theme)) theme = 'auto'
    if (theme === 'auto') delete document.documentElement.dataset.theme
    else document.documentElement.dataset.theme = theme
    $('theme').textContent = { auto: 'Theme: auto', dark: 'Theme: dark', light: 'Theme: light' }[theme]
}

// The stored game, unless the address names another: that one opens on an
// analysis board (a shared link), the stored settings kept.
function restoreState() {
    const stored = load(localStorage)
    applySettings(stored?.settings)
    const linked = location.hash ? gameFromHash(location.hash) : null
    if (stored && (!linked || sameGame(linked, stored.game))) {
        const { play } = page
        play.userColor = stored.userColor === 'b' ? 'b' : 'w'
        if (stored.control) play.control = stored.control
        play.practice = stored.game.practice
        page.state.resultClosed = null
        setGame(stored.game, stored.node)
        if (stored.mode === 'analyse') setMode('analyse')
        setOrientation(stored.orientation === 'b' ? 'b' : 'w')
        if (stored.clock && play.clocked && stored.game.played) {
            play.clock.set(play.control.base, stored.clock.increment ?? play.control.increment)
            play.clock.times = { w: stored.clock.w, b: stored.clock.b }
            if (!stored.game.isOver()) play.clock.start(stored.game.end.position.turn)
        }
        return
    }
    if (linked) {
        linked.headers = { Event: 'Analysis', Site: 'Kestrum web' }
        setGame(linked, linked.end)
        setMode('analyse')
        return
    }
    page.newGame()
}

// ---- Controls

function bind() {
    const { play, tree, pgn } = page
    $('tab-play').addEventListener('click', () => setMode('play'))
    $('tab-analyse').addEventListener('click', () => setMode('analyse'))
    $('new-game').addEventListener('click', () => page.newGame())
    $('new-board').addEventListener('click', () => page.newGame())
    $('rematch').addEventListener('click', rematch)
    $('result-close').addEventListener('click', () => {
        page.state.resultClosed = page.state.game
        page.render.result()
    })
    $('result-review').addEventListener('click', () => {
        setMode('analyse')
        page.review.review()
    })
    $('takeback').addEventListener('click', () => play.takeBack())
    $('resign').addEventListener('click', () => play.resign())
    $('hint').addEventListener('click', () => play.hint())
    $('flip').addEventListener('click', flip)
    $('step-first').addEventListener('click', () => tree.goTo(page.state.game.root))
    $('step-back').addEventListener('click', () => tree.goTo(page.state.node.parent))
    $('step-forward').addEventListener('click', () => tree.goTo(page.state.node.children[0]))
    $('step-last').addEventListener('click', () => tree.goTo(page.state.game.line(page.state.node).at(-1)))
    $('moves').addEventListener('click', (event) => {
        const button = event.target.closest('button[data-node]')
        if (button) tree.goTo(page.state.game.find(+button.dataset.node))
    })
    $('variation-promote').addEventListener('click', () => tree.promote())
    $('variation-delete').addEventListener('click', () => tree.deleteFromHere())
    $('variation-undo').addEventListener('click', () => tree.undoDelete())
    $('comment').addEventListener('input', () => {
        page.state.node.comment = $('comment').value
        page.save()
    })
    $('comment').addEventListener('change', () => page.render.all())
    $('level').addEventListener('input', () => {
        showLevel()
        page.render.players()
        page.save()
    })
    $('variant').addEventListener('change', () => {
        $('chess960-number').hidden = $('variant').value !== 'chess960'
    })
    // A time control chosen during a game starts with the next one.
    $('time').addEventListener('change', () => {
        const { game } = page.state
        if (game.played && game.end === game.root && !play.thinking) {
            play.newGame(game)
            game.headers = playHeaders(play.userColor)
        }
        page.render.all()
    })
    $('practice').addEventListener('change', () => page.render.all())
    $('analyse-toggle').addEventListener('click', () => page.analysisRun.set(!page.analysisRun.analysing))
    $('multipv').addEventListener('change', () => {
        page.analysisRun.follow()
        page.save()
    })
    $('review-start').addEventListener('click', () => (page.review.reviewing ? page.review.stop() : page.review.review()))
    $('review-limit').addEventListener('change', () => page.save())
    $('pgn-copy').addEventListener('click', () => pgn.copy())
    $('pgn-download').addEventListener('click', () => pgn.download())
    $('pgn-import').addEventListener('click', () => pgn.import($('pgn-input').value))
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
        pgn.import(text)
    })
    $('pgn-games').addEventListener('change', () => pgn.choose(+$('pgn-games').value))
    $('previous-game').addEventListener('click', () => pgn.backToPrevious())
    $('fen-load').addEventListener('click', () => pgn.loadFen())
    $('fen-input').addEventListener('keydown', (event) => {
        if (event.key === 'Enter') pgn.loadFen()
    })
    $('engine-restart').addEventListener('click', startEngine)
    $('sound').addEventListener('click', () => {
        sounds.muted = !sounds.muted
        showSound()
    })
    $('theme').addEventListener('click', () => {
        const now = document.documentElement.dataset.theme ?? 'auto'
        setTheme(THEMES[(THEMES.indexOf(now) + 1) % THEMES.length])
        page.save()
    })
    // The board marks its keyboard cursor only while the keyboard is in use.
    document.addEventListener('pointerdown', () => document.body.classList.add('pointer-input'), true)
    document.addEventListener('keydown', () => document.body.classList.remove('pointer-input'), true)
    document.addEventListener('keydown', (event) => {
        const target = event.target
        if (target.closest && target.closest('input, select, textarea, .board')) return
        if (event.altKey || event.ctrlKey || event.metaKey) return
        const keys = {
            ArrowLeft: () => tree.goTo(page.state.node.parent),
            ArrowRight: () => tree.goTo(page.state.node.children[0]),
            ArrowUp: () => tree.goTo(tree.sibling(-1)),
            ArrowDown: () => tree.goTo(tree.sibling(1)),
            Home: () => tree.goTo(page.state.game.root),
            End: () => tree.goTo(page.state.game.line(page.state.node).at(-1)),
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

$('review-limit').innerHTML = REVIEW_SETTINGS.map((s) => `<option value="${s.value}">${s.label}</option>`).join('')
bind()
showSound()
restoreState()
showLevel()
restoring = false
page.render.all()
// The board first; the engine's start-up (compiling its WebAssembly) after it.
requestAnimationFrame(() => setTimeout(startEngine))
registerServiceWorker()
