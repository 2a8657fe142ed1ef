#!/usr/bin/env node
// kestrum-uci: the command-line program speaking standard UCI with no arguments,
// for interfaces that take a program path alone.
'use strict';

require('./kestrum.js');
