// The board on screen (cm-chessboard): pieces, move input by drag, click and
// keyboard, legal targets, promotion choice, last move and check marks, the
// engine's arrows and the player's own arrows and circles (right-drag).
import { Chessboard, COLOR, FEN, INPUT_EVENT_TYPE } from 'cm-chessboard/src/Chessboard.js'
import { EXTENSION_POINT } from 'cm-chessboard/src/model/Extension.js'
import { Markers, MARKER_TYPE } from 'cm-chessboard/src/extensions/markers/Markers.js'
import { Arrows } from 'cm-chessboard/src/extensions/arrows/Arrows.js'
import { RightClickAnnotator } from 'cm-chessboard/src/extensions/right-click-annotator/RightClickAnnotator.js'
import { Accessibility } from 'cm-chessboard/src/extensions/accessibility/Accessibility.js'
import piecesSprite from 'cm-chessboard/assets/pieces/standard.svg'
import markersSprite from 'cm-chessboard/assets/extensions/markers/markers.svg'
import arrowsSprite from 'cm-chessboard/assets/extensions/arrows/arrows.svg'

const LAST_MOVE = { class: 'marker-last-move', slice: 'markerSquare' }
const CHECK = { class: 'marker-check', slice: 'markerCircleFilled' }
const PREMOVE = { class: 'marker-premove', slice: 'markerSquare' }
// The mouse events a browser makes up after a tap come this long after it at most.
const COMPAT_MOUSE_MS = 1000
// The page's own arrows, apart from those the player draws.
export const ARROWS = {
    engine: { class: 'arrow-engine' },
    best: { class: 'arrow-best' },
    hint: { class: 'arrow-hint' },
}

// The sprites ship inside the script: no request for them, and the board draws
// from a page opened as a file too.
function embedSprite(id, svg) {
    if (document.getElementById(id)) return
    const wrapper = document.createElement('div')
    wrapper.id = id
    wrapper.setAttribute('aria-hidden', 'true')
    wrapper.style.cssText = 'position:absolute;width:0;height:0;overflow:hidden'
    wrapper.innerHTML = svg
    document.body.appendChild(wrapper)
}

export class BoardView {
    // legalMoves(square) -> the moves ({from, to, promotion, castle, kingTo}) from
    // that square that the player may make now, [] when none or not their turn;
    // onMove({from, to, promotion}) makes the move.
    constructor(element, { legalMoves, onMove }) {
        embedSprite('cm-chessboard-sprite', piecesSprite)
        embedSprite('cm-chessboard-markers', markersSprite)
        embedSprite('cm-chessboard-arrows', arrowsSprite)
        this.legalMoves = legalMoves
        this.onMove = onMove
        this.fen = null
        this.arrows = []
        this.board = new Chessboard(element, {
            position: FEN.start,
            assetsUrl: './',
            style: { cssClass: 'kestrum', showCoordinates: true, animationDuration: 150 },
            extensions: [
                { class: Markers, props: { autoMarkers: MARKER_TYPE.frame } },
                { class: Arrows },
                { class: RightClickAnnotator },
                { class: Accessibility, props: { keyboardMoveInput: true, boardAsTable: false, piecesAsList: false, movePieceForm: false } },
            ],
        })
        // Input stays on for both colours: legalMoves() says who may move. Turning it
        // off and on around the engine's reply lost the clicks made just after it.
        this.board.enableMoveInput((event) => this.#input(event))
        this.keyboard = false
        element.addEventListener('pointerdown', () => { this.keyboard = false }, true)
        element.addEventListener('keydown', () => { this.keyboard = true }, true)
        // A tap on an empty square is not cancelled by the board (a page may scroll
        // from there), so the browser follows it with mouse events of its own. A move
        // made on the touch, and answered by the engine before the finger lifts,
        // then had its piece taken up again by that mousedown, in the mouse's way,
        // and the taps after it were lost. Those mouse events are dropped here.
        let touched = -Infinity
        const touch = () => { touched = performance.now() }
        element.addEventListener('touchstart', touch, { capture: true, passive: true })
        element.addEventListener('touchend', touch, { capture: true, passive: true })
        element.addEventListener('mousedown', (event) => {
            const compat = event.sourceCapabilities ? event.sourceCapabilities.firesTouchEvents : performance.now() - touched < COMPAT_MOUSE_MS
            if (compat) event.stopImmediatePropagation()
        }, true)
        // After a move by mouse or touch the arrow keys step through the game, as
        // they do anywhere else on the page: the board keeps no focus from a pointer.
        element.addEventListener('pointerup', () => {
            if (!this.keyboard && element.contains(document.activeElement)) document.activeElement.blur()
        })
    }

    // The squares of a move waiting to be played on the engine's reply, or none.
    showPremove(move) {
        this.board.removeMarkers(PREMOVE)
        if (!move) return
        this.board.addMarker(PREMOVE, move.from)
        this.board.addMarker(PREMOVE, move.to)
    }

    // Shows a position. `lastMove` {from, to}, `check` the square of a king in check,
    // `arrows` [{type: ARROWS.x, from, to}]. The page shows moves without animation:
    // cm-chessboard drops a click made while its pieces slide (the engine's reply
    // at a low level comes within the slide), and the last-move marks show what moved.
    show(fen, { lastMove = null, check = null, arrows = [], animate = false } = {}) {
        const changed = fen !== this.fen
        this.fen = fen
        if (changed) {
            this.#closePromotion()
            if (!animate && this.#idle()) this.#drawNow(fen)
            else this.board.setPosition(fen, animate)
            this.board.removeLegalMovesMarkers()
            // The player's own arrows and circles belong to the position they were drawn on.
            this.board.setAnnotations({ arrows: [], markers: [] })
        }
        this.board.removeMarkers(LAST_MOVE)
        this.board.removeMarkers(CHECK)
        if (lastMove) {
            this.board.addMarker(LAST_MOVE, lastMove.from)
            this.board.addMarker(LAST_MOVE, lastMove.to)
        }
        if (check) this.board.addMarker(CHECK, check)
        this.setArrows(arrows)
    }

    // cm-chessboard's setPosition draws the pieces two animation frames later, even
    // unanimated, while the marks and arrows are drawn at once: a move chosen in the
    // review's list showed its marks on the start position until the frames came, and
    // on a busy machine that was long. With nothing in its queue and no piece in the
    // player's hand the position is drawn at once, as setPosition would; otherwise it
    // waits its turn in the queue.
    #idle() {
        const queue = this.board.positionAnimationsQueue
        return !queue.workingOnPromise && queue.queue.length === 0 &&
            this.board.view.visualMoveInput.moveInputState === 'waitForInputStart'
    }

    #drawNow(fen) {
        const { state, view } = this.board
        state.position.setFen(fen)
        view.visualMoveInput.positionChanged()
        state.invokeExtensionPoints(EXTENSION_POINT.positionChanged)
        view.redrawPieces()
    }

    setArrows(arrows) {
        const key = JSON.stringify(arrows.map((a) => [a.type.class, a.from, a.to]))
        if (key === this.arrowsKey) return
        this.arrowsKey = key
        for (const type of Object.values(ARROWS)) this.board.removeArrows(type)
        for (const arrow of arrows) this.board.addArrow(arrow.type, arrow.from, arrow.to)
    }

    #input(event) {
        switch (event.type) {
            case INPUT_EVENT_TYPE.moveInputStarted: {
                const moves = this.legalMoves(event.squareFrom)
                this.board.removeLegalMovesMarkers()
                if (moves.length === 0) return false
                // A Chess960 castling is shown on the rook's square.
                this.board.addLegalMovesMarkers(moves.map((move) => ({ ...move, to: move.to })))
                return true
            }
            case INPUT_EVENT_TYPE.validateMoveInput: {
                const moves = this.legalMoves(event.squareFrom)
                    .filter((move) => move.to === event.squareTo || (move.castle && move.kingTo === event.squareTo))
                this.board.removeLegalMovesMarkers()
                if (moves.length === 0) return false
                if (moves.some((move) => move.promotion)) {
                    // The pawn stays where it was until a piece is chosen.
                    this.#choosePromotion(event.squareFrom, event.squareTo, moves[0].color)
                    return false
                }
                const move = moves.find((m) => m.to === event.squareTo) ?? moves[0]
                // The page plays the move and shows the new position itself; cm-chessboard
                // is told no, so that it is ready for the next click at once (with yes it
                // waits for its own move's frame, and under load a click made meanwhile
                // was lost).
                // By keyboard the board's accessibility extension wants a yes, to clear
                // its own selection and announce the move.
                if (this.keyboard) {
                    queueMicrotask(() => this.onMove({ from: move.from, to: move.to }))
                    return true
                }
                this.onMove({ from: move.from, to: move.to })
                return false
            }
            case INPUT_EVENT_TYPE.moveInputCanceled:
                this.board.removeLegalMovesMarkers()
                return undefined
            default:
                return undefined
        }
    }

    // The promotion choice: a column of four large buttons over the promotion
    // square's file, from that square inwards; a click beside it or Escape cancels.
    #choosePromotion(from, to, color) {
        this.#closePromotion()
        const container = this.board.context
        const board = container.getBoundingClientRect()
        const square = container.querySelector(`rect.square[data-square="${to}"]`).getBoundingClientRect()
        const size = Math.max(square.width, 48)
        const downwards = square.top - board.top < board.height / 2
        const left = Math.min(Math.max(square.left - board.left + (square.width - size) / 2, 0), board.width - size)
        const overlay = document.createElement('div')
        overlay.className = 'promotion'
        overlay.setAttribute('role', 'dialog')
        overlay.setAttribute('aria-label', 'Promote the pawn to')
        const column = document.createElement('div')
        column.className = 'promotion-column'
        column.style.cssText = `left:${left}px;width:${size}px;` +
            (downwards ? `top:${square.top - board.top}px` : `bottom:${board.bottom - square.bottom}px;flex-direction:column-reverse`)
        const names = { q: 'Queen', r: 'Rook', b: 'Bishop', n: 'Knight' }
        for (const piece of ['q', 'r', 'b', 'n']) {
            const button = document.createElement('button')
            button.type = 'button'
            button.dataset.piece = color + piece
            button.setAttribute('aria-label', names[piece])
            button.style.height = `${size}px`
            button.innerHTML = `<svg viewBox="0 0 40 40" aria-hidden="true"><use href="#${color}${piece}"/></svg>`
            button.addEventListener('click', (event) => {
                event.stopPropagation()
                this.#closePromotion()
                this.onMove({ from, to, promotion: piece })
            })
            column.appendChild(button)
        }
        overlay.appendChild(column)
        overlay.addEventListener('click', () => this.#closePromotion())
        overlay.addEventListener('contextmenu', (event) => {
            event.preventDefault()
            this.#closePromotion()
        })
        overlay.addEventListener('keydown', (event) => {
            if (event.key === 'Escape') this.#closePromotion()
            event.stopPropagation()
        })
        container.appendChild(overlay)
        this.promotion = overlay
        column.firstChild.focus({ preventScroll: true })
    }

    #closePromotion() {
        this.promotion?.remove()
        this.promotion = null
    }

    setOrientation(color) {
        const wanted = color === 'b' ? COLOR.black : COLOR.white
        if (this.board.getOrientation() !== wanted) return this.board.setOrientation(wanted, false)
        return Promise.resolve()
    }

    // The player's own arrows and circles: [{from, to}] and [square].
    annotations() {
        const { arrows, markers } = this.board.getAnnotations()
        const own = new Set(Object.values(ARROWS).map((type) => type.class))
        return {
            arrows: arrows.filter((a) => !own.has(a.type.class)).map((a) => ({ from: a.from, to: a.to })),
            circles: markers.filter((m) => /marker-circle-/.test(m.type.class)).map((m) => m.square),
        }
    }
}
