/* engine.js: runs the page's jobs on the core, built to WebAssembly (packwright_web.js).
   Every job gets a module of its own, with a fresh memory file system: the picked files are
   put there, the native tool's commands run on them as they do on a disk, and the files
   they write are read back. Nothing about the setup format is known here. Runs in a worker
   when the page is served, and in the page itself when it is opened from the disk. */
'use strict';

if (typeof importScripts === 'function' && typeof PackwrightModule === 'undefined')
  importScripts('packwright_web.js');

var PackwrightEngine = (function () {
  var compiled = null;  // a promise of the WebAssembly module, compiled once for all jobs

  // The page opened from the disk carries the WebAssembly inside; a served page fetches it
  // from beside this script (the only file it asks for besides its own scripts).
  function compileOnce() {
    if (!compiled) {
      var bytes = typeof PACKWRIGHT_WASM_BASE64 === 'string'
        ? Promise.resolve(Uint8Array.from(atob(PACKWRIGHT_WASM_BASE64), function (c) { return c.charCodeAt(0); }))
        : fetch('packwright_web.wasm').then(function (response) {
          if (!response.ok) throw new Error('packwright_web.wasm could not be loaded');
          return response.arrayBuffer();
        });
      compiled = bytes.then(function (b) { return WebAssembly.compile(b); });
      compiled.catch(function () { compiled = null; });
    }
    return compiled;
  }

  // Starts a module; its output lines collect in module.outputLines as {stream, text}.
  async function startModule() {
    var wasm = await compileOnce();
    var lines = [];
    var module = await PackwrightModule({
      print: function (text) { lines.push({ stream: 'out', text: text }); },
      printErr: function (text) { lines.push({ stream: 'err', text: text }); },
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(wasm, imports).then(function (instance) { receive(instance, wasm); });
        return {};
      },
    });
    module.outputLines = lines;
    return module;
  }

  // A module is made ready between jobs, so that a job does not wait for one (about 10 ms).
  var spare = null;
  function takeModule() {
    var module = spare || startModule();
    spare = null;
    return module;
  }

  // The files picked for the next setup, by the page's key for each: {name, data}. They
  // are handed over when picked, and put ahead into the module the next "make" job takes
  // (makeSpare), with the bare program already written and room for the records, so that
  // the click has only the compile left. The core only ever reads them, so the same bytes
  // serve every later setup made of them, each in a fresh module of its own.
  var staged = new Map();
  var makeSpare = null;
  var dressing = false;

  function stagedFiles() {
    return Array.from(staged.values());
  }

  // Readies the make module for the files staged now. Picks that come while it is being
  // made are taken in the one readying that follows.
  function readyMake() {
    if (dressing || staged.size === 0)
      return;
    dressing = true;
    var module = makeSpare || startModule();
    makeSpare = module.then(function (m) {
      dressing = false;
      var files = stagedFiles();
      dress(m, files, true);
      // What the module now holds, each file as "name length", so that a test can wait for
      // the readying of exactly the files it picked.
      performance.mark('make-ready', { detail: files.map(function (f) { return f.name + ' ' + f.data.length; }) });
      return m;
    });
    makeSpare.catch(function () { dressing = false; makeSpare = null; });
  }

  function takeMakeModule() {
    var module = makeSpare || takeModule();
    makeSpare = null;
    dressing = false;
    return module;
  }

  function stageFiles(job) {
    job.files.forEach(function (file) {
      staged.set(file.key, { name: file.name, data: new Uint8Array(file.data) });
    });
    readyMake();
    return { status: 0 };
  }

  function unstageFiles(job) {
    job.keys.forEach(function (key) { staged.delete(key); });
    return { status: 0 };
  }

  // Puts a picked file (a File, or {name, data} with its bytes already read) into the
  // module's file system, its bytes not copied again.
  async function putFile(module, path, file) {
    var data = file.data instanceof ArrayBuffer ? file.data : await file.arrayBuffer();
    module.FS.writeFile(path, new Uint8Array(data), { canOwn: true });
  }

  // Puts several files into `folder`, read side by side.
  function putFiles(module, folder, files) {
    return Promise.all(files.map(function (file) { return putFile(module, folder + '/' + file.name, file); }));
  }

  // Puts a setup to read into the folder the commands run in, so that their output names it
  // as the user knows it. The name to give them.
  // `room` bytes are kept for records to be added, when given.
  async function putSetup(module, file, room) {
    module.FS.mkdir('/in');
    module.FS.chdir('/in');
    if (room)
      await putGrowingFile(module, '/in/' + file.name, file, room);
    else
      await putFile(module, '/in/' + file.name, file);
    // A name that starts with '-' would be read as an option.
    return file.name.charAt(0) === '-' ? './' + file.name : file.name;
  }

  // The memory file system grows a file by an eighth at a time once past 1 MiB, copying it
  // each time: for 100 small files a third of the compile's time in Chromium (28 ms to 18),
  // and for a 200 MiB setup a second copy of it. So a setup gets room for its new records
  // before they are appended, and is handed back without a copy. The file system's nodes
  // keep their bytes in `contents` and the count in `usedBytes`; should that ever differ,
  // files just grow and are read back as before.
  // A file the module wrote itself holds its bytes in an Int8Array (a slice of the module's
  // memory), one put here in a Uint8Array: either is taken as it is.
  function memoryNode(FS, path) {
    var node = FS.lookupPath(path).node;
    return ArrayBuffer.isView(node.contents) && node.contents.BYTES_PER_ELEMENT === 1 &&
      typeof node.usedBytes === 'number' ? node : null;
  }

  // The first `length` bytes of a node's contents, as bytes.
  function nodeBytes(node, length) {
    return new Uint8Array(node.contents.buffer, node.contents.byteOffset, length);
  }

  // Room for the records of `files`: their bytes, and more than a record's header each.
  function roomFor(files) {
    var room = 0;
    files.forEach(function (file) { room += 1024 + (file.data ? file.data.byteLength : file.size); });
    return room;
  }

  // Room of at most this many bytes is touched when it is made ahead of a job.
  var TOUCH_AHEAD_LIMIT = 64 * 1024 * 1024;

  // Gives the file at `path` `room` bytes to grow into. Made ahead of the job (`ahead`), the
  // room's memory is touched now: the first write to each page of new memory costs the
  // system a fault, in Chromium here about 1 ms a MiB, ten times the copy itself.
  function reserve(FS, path, room, ahead) {
    var node = memoryNode(FS, path);
    if (!node || node.usedBytes + room <= node.contents.length)
      return;
    // Of the same kind as before, so that the module's writes into it stay plain copies.
    var grown = new node.contents.constructor(node.usedBytes + room);
    grown.set(node.contents.subarray(0, node.usedBytes));
    if (ahead && room <= TOUCH_AHEAD_LIMIT)
      grown.fill(0, node.usedBytes);
    node.contents = grown;
  }

  // Puts a picked setup at `path` with `room` bytes to grow into, read straight into its
  // place, so that it is held once.
  async function putGrowingFile(module, path, file, room) {
    var bytes = await readInto(file, new Uint8Array(file.size + room));
    module.FS.writeFile(path, bytes.view, { canOwn: true });
    var node = memoryNode(module.FS, path);
    if (node && node.contents.buffer === bytes.whole.buffer)
      node.contents = bytes.whole;
  }

  // Reads `file` into `into` from its start: {whole, the bytes at the end; view, those
  // read}. Through a reader that fills the buffer it is given, where the browser has one, so
  // that no piece is left behind for the collector (with pieces of its own, reading a
  // 200 MiB setup held about 180 MiB more until the next collection); else piece by piece.
  // A file that grows past the room while it is read is refused.
  var READ_PIECE = 4 * 1024 * 1024;
  async function readInto(file, into) {
    var changed = new Error(file.name + ' changed while it was read');
    var length = 0;
    var reader = null;
    try { reader = file.stream().getReader({ mode: 'byob' }); } catch (e) { reader = null; }
    if (reader) {
      // Each read moves the buffer: the one it gives back is the one to read into next.
      var buffer = into.buffer;
      for (;;) {
        if (length === buffer.byteLength)
          throw changed;
        var piece = await reader.read(new Uint8Array(buffer, length, Math.min(READ_PIECE, buffer.byteLength - length)));
        if (piece.value) {
          buffer = piece.value.buffer;
          length += piece.value.byteLength;
        }
        if (piece.done) break;
      }
      var whole = new Uint8Array(buffer);
      return { whole: whole, view: whole.subarray(0, length) };
    }
    var pieces = file.stream().getReader();
    for (;;) {
      var next = await pieces.read();
      if (next.done) break;
      if (length + next.value.length > into.length)
        throw changed;
      into.set(next.value, length);
      length += next.value.length;
    }
    return { whole: into, view: into.subarray(0, length) };
  }

  // The bytes of the file at `path`, taken out of the module (which is not used again).
  function takeResult(module, path) {
    var node = memoryNode(module.FS, path);
    var bytes = node ? nodeBytes(node, node.usedBytes) : module.FS.readFile(path);
    module.FS.unlink(path);
    return bytes;
  }

  // Runs one of the tool's commands. Its exit status and its output lines.
  function runCommand(module, lines, args) {
    lines.length = 0;
    var status = module.callMain(args);
    return { status: status, lines: lines.slice() };
  }

  function stdoutText(result) {
    return result.lines.filter(function (l) { return l.stream === 'out'; })
      .map(function (l) { return l.text; }).join('\n');
  }


  // Lists, verifies and reads the texts of one setup.
  async function openSetup(job, module) {
    return describeSetup(module, await putSetup(module, job.file));
  }

  // The licence and information texts of the setup at `path`, as the installer shows them.
  function readTexts(module, path) {
    var lines = module.outputLines;
    lines.length = 0;
    var status = module.ccall('WebPrintTexts', 'number', ['string'], [path]);
    return status === 0 ? JSON.parse(stdoutText({ lines: lines })).texts : [];
  }

  // What `list`, `verify` and the texts say of the setup at `path`.
  function describeSetup(module, path) {
    var lines = module.outputLines;
    var list = runCommand(module, lines, ['list', '--json', path]);
    var verify = runCommand(module, lines, ['verify', path]);
    var texts = readTexts(module, path);
    var listing = null;
    try { listing = JSON.parse(stdoutText(list)); } catch (e) { listing = null; }
    return { listing: listing, listLines: list.lines, listStatus: list.status, verify: verify, texts: texts };
  }

  // Extracts the named files (all when `names` is empty) with the tool's `extract`.
  async function extractFiles(job, module) {
    var lines = module.outputLines;
    var path = await putSetup(module, job.file);
    var result = runCommand(module, lines, ['extract', path, '/out'].concat(job.names));
    var files = [];
    var names = [];
    try { names = module.FS.readdir('/out'); } catch (e) { names = []; }
    names.forEach(function (name) {
      if (name !== '.' && name !== '..')
        files.push({ name: name, bytes: takeResult(module, '/out/' + name) });
    });
    return { status: result.status, lines: result.lines, files: files };
  }

  // Makes `module` hold what a setup of `files` ({name, data}) starts from: the files in
  // /make/files and no others, the bare program written to /make/setup.exe (once), and room
  // for the records. Whatever it already holds of them stays where it is.
  function dress(module, files, ahead) {
    var FS = module.FS;
    if (!module.made) {
      FS.mkdir('/make');
      FS.mkdir('/make/files');
      module.made = runCommand(module, module.outputLines, ['new', '/make/setup.exe']);
      module.held = new Map();  // name to the bytes put there
    }
    var wanted = new Map(files.map(function (file) { return [file.name, file.data]; }));
    module.held.forEach(function (data, name) {
      if (wanted.get(name) !== data) {
        FS.unlink('/make/files/' + name);
        module.held.delete(name);
      }
    });
    files.forEach(function (file) {
      if (!module.held.has(file.name)) {
        FS.writeFile('/make/files/' + file.name, file.data, { canOwn: true });
        module.held.set(file.name, file.data);
      }
    });
    if (module.made.status === 0)
      reserve(FS, '/make/setup.exe', roomFor(files), ahead);
  }

  // The job's files as {name, data}: staged ones by their key, others with their bytes.
  function jobFiles(job) {
    return job.files.map(function (file) {
      if (file.key === undefined)
        return { name: file.name, data: new Uint8Array(file.data) };
      var held = staged.get(file.key);
      if (!held)
        throw new Error(file.name + ' is no longer held by the page; pick it again');
      return { name: file.name, data: held.data };
    });
  }

  // Writes the bare program and compiles the command file into it, with the picked files in
  // the command file's folder. The setup's bytes only when every record was appended.
  async function makeSetup(job, module) {
    var lines = module.outputLines;
    var FS = module.FS;
    // A typed text's line that the compiler would read as a keyword would not be text.
    var texts = job.typedTexts || [];
    for (var t = 0; t < texts.length; ++t) {
      lines.length = 0;
      var line = module.ccall('WebFindKeywordLine', 'number', ['string'], [texts[t].text]);
      if (line !== 0)
        return { status: 1, lines: [], keywordLine: { text: texts[t].label, line: line,
          keyword: lines.length ? lines[0].text : '' } };
    }
    dress(module, jobFiles(job), false);
    if (job.commandFile)
      await putFile(module, '/make/commands.txt', job.commandFile);
    else
      FS.writeFile('/make/commands.txt', job.commandText);
    FS.chdir('/make/files');
    var made = module.made;
    var all = made.lines;
    var compiled = made;
    if (made.status === 0) {
      compiled = runCommand(module, lines, ['compile', '/make/setup.exe', '/make/commands.txt']);
      all = all.concat(compiled.lines);
    }
    var ok = made.status === 0 && compiled.status === 0;
    // The texts as stored, for the page to hold against the ones typed.
    var texts = ok ? readTexts(module, '/make/setup.exe') : [];
    return { status: ok ? 0 : 1, lines: all, texts: texts, setup: ok ? takeResult(module, '/make/setup.exe') : null };
  }

  // The builder's "Add File" for each file in turn; the setup's bytes, and what the tool
  // says of it, only when all were added.
  async function addFiles(job, module) {
    var lines = module.outputLines;
    var FS = module.FS;
    var path = await putSetup(module, job.setup, roomFor(job.files));
    FS.mkdir('/add');
    FS.mkdir('/add/files');
    var all = [];
    var failed = false;
    await putFiles(module, '/add/files', job.files);
    for (var i = 0; i < job.files.length && !failed; ++i) {
      var filePath = '/add/files/' + job.files[i].name;
      lines.length = 0;
      failed = module.ccall('WebAddFile', 'number', ['string', 'string'], [path, filePath]) !== 0;
      all = all.concat(lines);
    }
    if (failed)
      return { status: 1, lines: all, setup: null };
    // The grown setup described here, where it already is, rather than read in again.
    var described = describeSetup(module, path);
    described.status = 0;
    described.lines = all;
    described.setup = takeResult(module, path);
    return described;
  }

  var jobs = { open: openSetup, extract: extractFiles, make: makeSetup, add: addFiles };
  var holdings = { stage: stageFiles, unstage: unstageFiles };

  // Runs a job ({kind, ...}); a promise of its result. A failure of the page itself (no
  // memory, say) comes back as {error} rather than a half-done result.
  async function run(job) {
    if (holdings[job.kind])
      return holdings[job.kind](job);
    try {
      return await jobs[job.kind](job, await (job.kind === 'make' ? takeMakeModule() : takeModule()));
    } catch (e) {
      return { error: String(e && e.message ? e.message : e) };
    } finally {
      // Once the result is on its way rather than before it.
      setTimeout(prepare, 0);
    }
  }

  // Makes the next job's module ready ahead of it, and the next setup's.
  function prepare() {
    if (!spare) {
      spare = startModule();
      spare.catch(function () { spare = null; });
    }
    readyMake();
  }

  // The first job in a worker would run cold: the WebAssembly's functions run first as
  // quickly made code and are made fast only once each has run for a while, and Emscripten's
  // file system code is not yet optimised. So setups of no consequence, with a one-line
  // licence and as many files as a setup takes, of zeros (the compiler only warns that they
  // are no Palm databases, and the warning goes nowhere), are made first, each in a module
  // of its own that is then dropped: the compiled code is the WebAssembly module's, shared
  // by every module made from it, and each job still gets a fresh module with nothing of
  // another job in it. Then the first job's module is made. Measured in the benchmark's
  // Chromium, the compile of the first 100 files took about 11 ms after one such setup, the
  // same after three, about 7.5 ms after six and about 5.5 ms after twelve (each takes
  // 15-25 ms, a job waiting for at most one). The engine that makes the small setups has
  // all twelve; the worker's jobs are of large files, where the bytes take the time, and it
  // has one.
  var WARM_UP_FILES = 100;
  var FULL_WARM_UP = 12;
  function warmUpOnce() {
    return startModule().then(function (module) {
      var files = [];
      for (var i = 0; i < WARM_UP_FILES; ++i)
        files.push({ name: i + '.pdb', data: new ArrayBuffer(4096) });
      var text = '~LICENSE\nReady.\n~ADD\n' + files.map(function (f) { return f.name + '\n'; }).join('');
      return makeSetup({ kind: 'make', files: files, commandText: text, typedTexts: [] }, module);
    });
  }

  function warmUp(setups) {
    var warming = warmUpOnce();
    for (var round = 1; round < (setups || 1); ++round)
      warming = warming.then(warmUpOnce);
    warming.catch(function () {}).then(prepare);
  }

  return { run: run, prepare: warmUp, FULL_WARM_UP: FULL_WARM_UP };
})();

// In a worker: one job per message, answered with its result (its buffers moved, not copied).
if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  PackwrightEngine.prepare();
  self.onmessage = async function (event) {
    var result = await PackwrightEngine.run(event.data.job);
    var buffers = [];
    if (result.setup) buffers.push(result.setup.buffer);
    (result.files || []).forEach(function (f) { buffers.push(f.bytes.buffer); });
    self.postMessage({ id: event.data.id, result: result }, buffers);
  };
}
