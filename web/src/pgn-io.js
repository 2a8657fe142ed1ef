// PGN import and export and a start from a FEN. A file of several games is one
// import: choosing another of its games replaces the one shown, and "Back to the
// previous game" brings back the game that was there before the import.
import { fenProblem, normalFen } from './game.js'
import { listGames, readPgn, writePgn } from './pgn.js'
import { parseCommentTags } from './pgn-tags.js'

// The scores and clocks a PGN's comments carry ([%eval], [%clk]) onto its nodes:
// a reviewed game shows its graph without a search.
export function readTags(game) {
    const visit = (node) => {
        if (node.comment) {
            const tags = parseCommentTags(node.comment)
            if (tags.eval) node.eval = 'mate' in tags.eval ? { mate: tags.eval.mate, ...(tags.eval.mate === 0 ? { winner: node.position.turn === 'w' ? 'b' : 'w' } : {}) } : tags.eval
            if (tags.clk !== null) node.clock = tags.clk
        }
        for (const child of node.children) visit(child)
    }
    visit(game.root)
    return game
}

export function createPgnIo(page) {
    const self = {
        text: '', // the text of the last import
        count: 0,
        previousGame: null, // the game the import replaced

        import(text) {
            const message = page.$('import-message')
            message.classList.remove('error')
            const chooser = page.$('pgn-games')
            let games
            try {
                games = listGames(text)
            } catch {
                games = []
            }
            if (games.length === 0) {
                message.textContent = 'No game found in this text: a PGN has moves such as "1. e4 e5", and may have [Tag "value"] headers.'
                message.classList.add('error')
                chooser.hidden = true
                return
            }
            const replaced = page.state.game
            if (!self.open(text, 0, games.length)) return
            self.text = text
            self.count = games.length
            self.previousGame = replaced
            chooser.innerHTML = games.map((g) => `<option value="${g.index}">${escapeHtml(g.title)}</option>`).join('')
            chooser.hidden = games.length < 2
            page.$('previous-game').hidden = false
        },

        // Another game of the file imported last.
        choose(index) {
            self.open(self.text, index, self.count)
        },

        open(text, index, count) {
            const message = page.$('import-message')
            let read
            try {
                read = readPgn(text, index)
            } catch (error) {
                message.textContent = `${error.message} The board is unchanged.`
                message.classList.add('error')
                return false
            }
            readTags(read.game)
            page.openBoard(read.game, read.game.root)
            const which = count > 1 ? `Game ${index + 1} of ${count} opened` : 'Game opened'
            message.textContent = `${which}${read.warning ? `; ${read.warning}` : '.'}`
            message.classList.toggle('error', Boolean(read.warning))
            return true
        },

        backToPrevious() {
            const previous = self.previousGame
            if (!previous) return
            self.previousGame = page.state.game
            page.openBoard(previous, previous.end, { keepMode: true })
            page.$('import-message').textContent = 'The game before the import is back.'
            page.$('import-message').classList.remove('error')
        },

        loadFen() {
            const text = page.$('fen-input').value
            const chess960 = page.$('variant').value === 'chess960'
            const problem = fenProblem(text, { chess960 })
            const message = page.$('fen-message')
            if (problem) {
                message.textContent = problem
                message.classList.add('error')
                return
            }
            message.classList.remove('error')
            page.newGame({ fen: normalFen(text), chess960 })
        },

        async copy() {
            const text = writePgn(page.state.game)
            try {
                await navigator.clipboard.writeText(text)
                flash(page.$('pgn-copy'), 'Copied')
            } catch {
                // No clipboard access (a page opened as a file, an older browser): select the text.
                const area = page.$('pgn')
                area.value = text
                area.closest('details').open = true
                area.select()
                const copied = document.execCommand && document.execCommand('copy')
                flash(page.$('pgn-copy'), copied ? 'Copied' : 'Press Ctrl+C')
            }
        },

        download() {
            const blob = new Blob([writePgn(page.state.game)], { type: 'application/x-chess-pgn' })
            const link = document.createElement('a')
            link.href = URL.createObjectURL(blob)
            link.download = `kestrum-${new Date().toISOString().slice(0, 10)}.pgn`
            document.body.appendChild(link)
            link.click()
            link.remove()
            setTimeout(() => URL.revokeObjectURL(link.href), 1000)
        },
    }
    return self
}

export function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c])
}

function flash(button, text) {
    const old = button.dataset.label ?? button.textContent
    button.dataset.label = old
    button.textContent = text
    setTimeout(() => {
        button.textContent = old
    }, 1500)
}
