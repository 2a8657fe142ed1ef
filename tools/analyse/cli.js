#!/usr/bin/env node
// kestrum analyse: see README.md ("Reviewing a collection") and `kestrum analyse --help`.
import './lib/register.js'

const { main } = await import('./lib/main.js')
process.exitCode = await main(process.argv.slice(2))
