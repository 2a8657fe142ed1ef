// The board on screen (cm-chessboard): pieces, move input by drag, click and
// keyboard, legal targets, promotion choice, last move and check marks.
import { Chessboard, COLOR, FEN, INPUT_EVENT_TYPE } from 'cm-chessboard/src/Chessboard.js'
import { Markers, MARKER_TYPE } from 'cm-chessboard/src/extensions/markers/Markers.js'
import { PromotionDialog } from 'cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js'
import { Accessibility } from 'cm-chessboard/src/extensions/accessibility/Accessibility.js'
import piecesSprite from 'cm-chessboard/assets/pieces/standard.svg'
import markersSprite from 'cm-chessboard/assets/extensions/markers/markers.svg'

const LAST_MOVE = { class: 'marker-last-move', slice: 'markerSquare' }
const CHECK = { class: 'marker-check', slice: 'markerCircleFilled' }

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
    // legalMoves(square) -> chess.js verbose moves from that square that the player
    // may make now; onMove({from, to, promotion}) makes the move.
    constructor(element, { legalMoves, onMove }) {
        embedSprite('cm-chessboard-sprite', piecesSprite)
        embedSprite('cm-chessboard-markers', markersSprite)
        this.legalMoves = legalMoves
        this.onMove = onMove
        this.fen = null
        this.board = new Chessboard(element, {
            position: FEN.start,
            assetsUrl: './',
            style: { cssClass: 'kestrum', showCoordinates: true, animationDuration: 150 },
            extensions: [
                { class: Markers, props: { autoMarkers: MARKER_TYPE.frame } },
                { class: PromotionDialog },
                { class: Accessibility, props: { keyboardMoveInput: true, boardAsTable: false, piecesAsList: false, movePieceForm: false } },
            ],
        })
        this.inputColor = undefined
    }

    // Shows a position. `lastMove` {from, to}, `check` the square of a king in check,
    // `input` 'w', 'b', 'both' or null for who may move pieces.
    show(fen, { lastMove = null, check = null, input = null, animate = false } = {}) {
        this.fen = fen
        this.board.setPosition(fen, animate)
        this.board.removeMarkers(LAST_MOVE)
        this.board.removeMarkers(CHECK)
        this.board.removeLegalMovesMarkers()
        if (lastMove) {
            this.board.addMarker(LAST_MOVE, lastMove.from)
            this.board.addMarker(LAST_MOVE, lastMove.to)
        }
        if (check) this.board.addMarker(CHECK, check)
        this.#setInput(input)
    }

    #setInput(input) {
        const color = input === 'w' ? COLOR.white : input === 'b' ? COLOR.black : undefined
        if (input === null) {
            this.board.disableMoveInput()
            this.inputColor = null
            return
        }
        if (this.board.isMoveInputEnabled() && this.inputColor === input) return
        this.board.disableMoveInput()
        this.board.enableMoveInput((event) => this.#input(event), color)
        this.inputColor = input
    }

    #input(event) {
        switch (event.type) {
            case INPUT_EVENT_TYPE.moveInputStarted: {
                const moves = this.legalMoves(event.squareFrom)
                this.board.removeLegalMovesMarkers()
                if (moves.length === 0) return false
                this.board.addLegalMovesMarkers(moves)
                return true
            }
            case INPUT_EVENT_TYPE.validateMoveInput: {
                const moves = this.legalMoves(event.squareFrom).filter((move) => move.to === event.squareTo)
                this.board.removeLegalMovesMarkers()
                if (moves.length === 0) return false
                if (moves.some((move) => move.promotion)) {
                    this.board.showPromotionDialog(event.squareTo, moves[0].color === 'w' ? COLOR.white : COLOR.black, (result) => {
                        if (result?.piece) {
                            this.onMove({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) })
                        } else {
                            this.board.setPosition(this.fen, true)
                        }
                    })
                    return true
                }
                // After cm-chessboard has finished its own input handling.
                queueMicrotask(() => this.onMove({ from: event.squareFrom, to: event.squareTo }))
                return true
            }
            case INPUT_EVENT_TYPE.moveInputCanceled:
                this.board.removeLegalMovesMarkers()
                return undefined
            default:
                return undefined
        }
    }

    flip() {
        const next = this.board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white
        return this.board.setOrientation(next, true)
    }

    setOrientation(color) {
        const wanted = color === 'b' ? COLOR.black : COLOR.white
        if (this.board.getOrientation() !== wanted) return this.board.setOrientation(wanted, false)
        return Promise.resolve()
    }

    get orientation() {
        return this.board.getOrientation() === COLOR.black ? 'b' : 'w'
    }
}
