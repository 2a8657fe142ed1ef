// The worker's own half, placed before Emscripten's glue in kestrum-worker.js.
// Lines in: each message is one UCI line (a string); in Node, { end: true } ends
// the input as a closed standard input would. Lines out: each line the engine
// writes is posted as a string. The engine waits for input, and a search gives the
// event loop a turn every few milliseconds, through Asyncify (see web.cpp).
/* global Module, Asyncify, HEAPU8, postMessage, self, require, process, __dirname */
(function () {
  'use strict';
  var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
               typeof process.versions.node == 'string';
  var threads = isNode ? require('worker_threads') : null;
  var post = isNode ? function (m) { threads.parentPort.postMessage(m); } : function (m) { postMessage(m); };

  // The wasm is compiled from here on, while the rest of the glue loads; or the
  // page compiled it while the worker started and posts it as the first message
  // (kestrum-worker.js?module=posted, browser.mjs). A page opened as a file hands
  // the glue its bytes (Module.wasmBinary) instead.
  var takeModule = null;
  var wasmModule = null;
  if (isNode) {
    wasmModule = WebAssembly.compile(require('fs').readFileSync(require('path').join(__dirname, 'kestrum.wasm')));
  } else if (!Module['wasmBinary']) {
    wasmModule = /[?&]module=posted(&|$)/.test(self.location.search)
      ? new Promise(function (resolve) { takeModule = resolve; })
      : compileWasm();
  }

  function compileWasm() {
    var url = new URL('kestrum.wasm', self.location.href).href;
    var load = function () { return fetch(url, { credentials: 'same-origin' }); };
    return WebAssembly.compileStreaming(load()).catch(function (reason) {
      // Served with another MIME type, say: compiled from its bytes.
      Module['printErr']('wasm streaming compile failed: ' + reason + '; compiling from the bytes');
      return load().then(function (response) {
        if (!response.ok) throw new Error('failed to load ' + url + ': HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function (bytes) { return WebAssembly.compile(bytes); });
    });
  }

  // Arguments as on the command line. A page chooses the dialect in the worker's URL
  // (kestrum-worker.js?dialect=default); the standard one is the default here.
  var args = ['--standard-uci'];
  if (isNode && threads.workerData && Array.isArray(threads.workerData.args)) {
    args = threads.workerData.args.map(String);
  } else if (!isNode && self.location && /[?&]dialect=default(&|$)/.test(self.location.search)) {
    args = [];
  }
  Module['arguments'] = args;
  Module['thisProgram'] = 'kestrum';

  var encoder = new TextEncoder();
  var decoder = new TextDecoder();
  var chunks = [];  // queued input, as bytes
  var ended = false;
  var waiter = null;

  function wake() {
    var w = waiter;
    waiter = null;
    if (w) w();
  }

  function receive(data) {
    if (takeModule && data instanceof WebAssembly.Module) {
      takeModule(data);
      takeModule = null;
      return;
    }
    if (takeModule && data && data.compileWasm === true) {
      // The page could not compile it (a policy that forbids it there, say).
      takeModule(compileWasm());
      takeModule = null;
      return;
    }
    if (ended) return;
    if (typeof data == 'string') {
      chunks.push(encoder.encode(data + '\n'));
    } else if (data && data.end === true) {
      ended = true;
    } else {
      return;
    }
    wake();
  }

  if (isNode) threads.parentPort.on('message', receive);
  else self.onmessage = function (e) { receive(e.data); };

  // Output arrives in whole lines from the engine (one write per line), but printf
  // output may come in pieces: each stream keeps its unfinished line.
  var partial = ['', '', ''];
  function writeLines(stream, text) {
    var lines = (partial[stream] + text).split('\n');
    partial[stream] = lines.pop();
    for (var i = 0; i < lines.length; i++) {
      if (stream == 1) post(lines[i]);
      else if (isNode) post({ stderr: lines[i] });
      else console.error(lines[i]);
    }
  }

  // A browser clamps a timer to 4 ms; a message to ourselves comes back at once.
  var channel = isNode ? null : new MessageChannel();
  var resume = null;
  if (channel) channel.port1.onmessage = function () { var r = resume; resume = null; r(); };

  Module['kestrumHost'] = {
    takeInput: function (pointer, size) {
      if (chunks.length == 0) return ended ? -1 : 0;
      var first = chunks[0];
      var count = Math.min(size, first.length);
      HEAPU8.set(first.subarray(0, count), pointer);
      if (count == first.length) chunks.shift();
      else chunks[0] = first.subarray(count);
      return count;
    },
    waitForInput: function (callback) {
      if (chunks.length > 0 || ended) callback();
      else waiter = callback;
    },
    yieldToHost: function (callback) {
      if (isNode) { setImmediate(callback); return; }
      resume = callback;
      channel.port2.postMessage(0);
    },
    write: function (stream, bytes) { writeLines(stream, decoder.decode(bytes)); },
  };
  Module['print'] = function (line) { writeLines(1, line + '\n'); };
  Module['printErr'] = function (line) { writeLines(2, line + '\n'); };

  // The engine ends the process ("quit", the end of input, the end of a bench):
  // the worker ends with it.
  Module['quit'] = function (status, toThrow) {
    // main gave its thread back to wait (Asyncify): the glue takes that for an
    // ending, but the program lives on.
    if (typeof Asyncify != 'undefined' && Asyncify.currData) throw 'unwind';
    if (partial[1]) writeLines(1, '\n');
    if (partial[2]) writeLines(2, '\n');
    if (isNode) process.exit(status);
    self.close();
    throw toThrow;
  };

  if (wasmModule) {
    Module['instantiateWasm'] = function (imports, done) {
      wasmModule.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); });
      }).catch(function (reason) {
        Module['printErr']('failed to prepare wasm: ' + reason);
        abort(reason);
      });
      return {};
    };
  }
})();
