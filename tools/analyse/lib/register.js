// The page's modules (web/src) import chess.js by name; when the page's own
// packages are not installed beside them, that name comes from this folder's.
import { register } from 'node:module'

register('./resolve-hook.js', import.meta.url)
