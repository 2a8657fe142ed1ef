// The move tree's commands: go to a position, step along the lines, promote a
// variation, delete from a move on and undo that.

export function createTree(page) {
    const self = {
        deleted: null, // {parent, node, index}: the last deletion, for undo

        goTo(node) {
            if (!node || node === page.state.node) return
            page.state.node = node
            // The lines and the bar belong to the position they were found for.
            page.analysisPanel.reset(node.fen)
            if (node.eval && !page.analysisRun.analysing) page.analysisPanel.showBar(node.eval)
            page.render.all()
            page.analysisRun.follow()
        },

        // The next or previous line among the moves from the same position.
        sibling(step) {
            const node = page.state.node
            if (!node.parent) return null
            const siblings = node.parent.children
            return siblings[siblings.indexOf(node) + step] ?? null
        },

        deleteFromHere() {
            const node = page.state.node
            if (!node.parent || page.play.live || page.review.reviewing) return
            const parent = node.parent
            self.deleted = { parent, node, index: parent.children.indexOf(node) }
            page.state.game.delete(node)
            const count = countNodes(node)
            page.$('tree-message').textContent = `Deleted ${count} move${count === 1 ? '' : 's'} from ${node.move.san} on: Undo brings ${count === 1 ? 'it' : 'them'} back.`
            self.goTo(parent)
        },

        undoDelete() {
            const deleted = self.deleted
            if (!deleted || page.review.reviewing) return
            deleted.parent.children.splice(deleted.index, 0, deleted.node)
            self.deleted = null
            page.$('tree-message').textContent = ''
            self.goTo(deleted.node)
            page.render.all()
        },

        promote() {
            if (page.review.reviewing) return
            if (page.state.game.promote(page.state.node)) page.render.all()
        },
    }
    return self
}

export function countNodes(node) {
    return 1 + node.children.reduce((sum, child) => sum + countNodes(child), 0)
}
