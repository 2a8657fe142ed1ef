// The worker's own half, placed before Emscripten's glue in kestrum-worker.js.
// Lines in: each message is one UCI line (a string); in Node, { end: true } ends
// the input as a closed standard input would. Lines out: each line the engine
// writes is posted as a string; besides them only { error } (the wasm could not be
// loaded: nothing else will come) and { exit } (the engine ended). The engine waits
// for input, and a search gives the event loop a turn every few milliseconds,
// through Asyncify (see web.cpp).
//
// The script is a browser's classic worker script with no require() or export, so
// that every bundler takes it as one. Node runs the same script from
// node-worker.cjs, which hands it what it needs of Node as kestrumNodeHost.
/* global Module, Asyncify, HEAPU8, ExitStatus, postMessage, self, kestrumNodeHost */
(function () {
  'use strict';
  var node = typeof kestrumNodeHost == 'object' && kestrumNodeHost ? kestrumNodeHost : null;
  var isNode = !!node;
  var post = isNode ? node.post : function (m) { postMessage(m); };

  // Where the wasm comes from. The package's handle (browser.mjs) names this worker
  // "kestrum" and sends a setup message first: the module it compiled while the
  // browser started the worker, or the URL to load (a bundler gives the wasm its own
  // name, so it need not sit beside this script), and the arguments. Started alone,
  // the worker loads kestrum.wasm from its own folder at once; a page opened as a
  // file hands the glue its bytes (Module.wasmBinary) instead.
  var takeSetup = null;
  var wasmModule = null;
  var args = ['--standard-uci'];
  if (isNode) {
    wasmModule = node.wasm;
    args = node.args.map(String);
  } else if (!Module['wasmBinary']) {
    if (self.name == 'kestrum') {
      wasmModule = new Promise(function (resolve) { takeSetup = resolve; });
    } else {
      wasmModule = loadWasm(new URL('kestrum.wasm', self.location.href).href);
      // The page chooses the dialect in the worker's URL (kestrum-worker.js?dialect=default).
      if (/[?&]dialect=default(&|$)/.test(self.location.search)) args = [];
    }
  }

  // One fetch; the bytes compiled as they stream in when the server says
  // application/wasm, from the whole file otherwise. Rejects with the URL and why.
  function loadWasm(url) {
    return fetch(url, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
      var type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
      return type == 'application/wasm' ? WebAssembly.compileStreaming(response)
        : response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
    }).catch(function (reason) {
      throw new Error(url + ': ' + (reason && reason.message || reason));
    });
  }

  Module['arguments'] = args;
  Module['thisProgram'] = 'kestrum';

  var encoder = new TextEncoder();
  var decoder = new TextDecoder();
  var chunks = [];  // queued input, as bytes
  var ended = false;
  var waiter = null;
  var quitting = false;

  // Runs the engine on from a wait. Once it has ended, what unwinds its stack
  // (ExitStatus, "unwind") is no error of the worker's.
  function resumeEngine(callback) {
    try {
      callback();
    } catch (e) {
      if (!quitting || !(e === 'unwind' || e instanceof ExitStatus)) throw e;
    }
  }

  function wake() {
    var w = waiter;
    waiter = null;
    if (w) resumeEngine(w);
  }

  function receive(data) {
    if (takeSetup && data && data.kestrumSetup === true) {
      // In place: the glue took this array as its arguments when it loaded.
      if (Array.isArray(data.args)) args.splice.apply(args, [0, args.length].concat(data.args.map(String)));
      takeSetup(data.module instanceof WebAssembly.Module ? data.module
        : data.wasmBytes ? WebAssembly.compile(data.wasmBytes) : loadWasm(String(data.wasmUrl)));
      takeSetup = null;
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

  if (isNode) node.listen(receive);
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
  if (channel) channel.port1.onmessage = function () { var r = resume; resume = null; resumeEngine(r); };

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
      if (isNode) { node.later(function () { resumeEngine(callback); }); return; }
      resume = callback;
      channel.port2.postMessage(0);
    },
    write: function (stream, bytes) { writeLines(stream, decoder.decode(bytes)); },
  };
  Module['print'] = function (line) { writeLines(1, line + '\n'); };
  Module['printErr'] = function (line) { writeLines(2, line + '\n'); };

  // The engine ends the process ("quit", the end of input, the end of a bench):
  // the worker ends with it, and says so (a browser's worker that closes itself
  // gives its page no sign of it).
  Module['quit'] = function (status, toThrow) {
    // main gave its thread back to wait (Asyncify): the glue takes that for an
    // ending, but the program lives on.
    if (typeof Asyncify != 'undefined' && Asyncify.currData) throw 'unwind';
    if (partial[1]) writeLines(1, '\n');
    if (partial[2]) writeLines(2, '\n');
    if (isNode) node.exit(status);
    quitting = true;
    post({ exit: status });
    self.close();
    throw toThrow;
  };

  // A wasm that cannot be had is reported (the handle then ends the worker): without
  // it nothing else will ever come.
  function failToLoad(reason) {
    post({ error: 'could not load the engine\'s wasm: ' + (reason && reason.message || reason) });
    if (!isNode) self.close();
  }

  if (wasmModule) {
    Module['instantiateWasm'] = function (imports, done) {
      wasmModule.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); });
      }).catch(failToLoad);
      return {};
    };
  }
})();
