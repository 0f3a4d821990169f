/* engine.js: the page's one engine. Every job of the page (open, extract, make, add) goes
   through PackwrightEngine, which runs it in a worker where the page can start one (served
   from a web server), so that no long job stops the page, and in the page itself otherwise
   (opened from the disk). Either way the job runs the same code, PackwrightCore: the core
   built to WebAssembly (packwright_web.js), in a module of its own with a fresh memory file
   system. The job's files are put there, the native tool's commands run on them as they do
   on a disk, and the files they write are read back. The rules of the setup format and of
   command files are the core's; where the page must know one, it asks the core here. */
'use strict';

var IN_WORKER = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
if (IN_WORKER && typeof PackwrightModule === 'undefined')
  importScripts('packwright_web.js');

var PackwrightCore = (function () {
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

  // The tool's output as text: a well-formed UTF-8 sequence as its character, and each
  // other byte (a name stored in Windows-1252, say) as its Windows-1252 character, as the
  // installer shows it, rather than run together with the bytes after it.
  var windows1252 = new TextDecoder('windows-1252');
  function decodeOutput(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length;) {
      var b = bytes[i];
      var length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
      for (var k = 1; k < length; ++k)
        if (i + k >= bytes.length || (bytes[i + k] & 0xC0) !== 0x80) length = 0;
      // No overlong forms, surrogates or code points past U+10FFFF.
      var next = bytes[i + 1];
      if ((b === 0xE0 && next < 0xA0) || (b === 0xED && next >= 0xA0) ||
          (b === 0xF0 && next < 0x90) || (b === 0xF4 && next >= 0x90))
        length = 0;
      if (length === 0) {
        text += windows1252.decode(bytes.subarray(i, i + 1));
        ++i;
      } else {
        var code = length === 1 ? b : b & (0xFF >> (length + 1));
        for (k = 1; k < length; ++k) code = code << 6 | (bytes[i + k] & 0x3F);
        text += String.fromCodePoint(code);
        i += length;
      }
    }
    return text;
  }

  // Makes the module's standard output and error give their lines to `take` decoded so.
  function takeOutput(module, take) {
    [[1, 'out'], [2, 'err']].forEach(function (each) {
      var tty = module.FS.getStream(each[0]).tty;
      var stream = each[1];
      var flush = function (t) {
        if (t.output && t.output.length > 0) take(stream, decodeOutput(Uint8Array.from(t.output)));
        t.output = [];
      };
      tty.ops = {
        get_char: tty.ops.get_char,
        put_char: function (t, value) {
          if (value === null || value === 10) flush(t);
          else if (value !== 0) t.output.push(value);
        },
        flush: flush,
      };
    });
  }

  // Starts a module; its output lines collect in module.outputLines as {stream, text}.
  async function startModule() {
    var wasm = await compileOnce();
    var lines = [];
    var module = await PackwrightModule({
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(wasm, imports).then(function (instance) { receive(instance, wasm); });
        return {};
      },
    });
    takeOutput(module, function (stream, text) { lines.push({ stream: stream, text: text }); });
    module.outputLines = lines;
    return module;
  }

  // Puts a picked file into the module's file system, its bytes not copied again.
  async function putFile(module, path, file) {
    module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()), { canOwn: true });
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
  // each time: for a 200 MiB setup a second copy of it, and for 100 small files a third of
  // the compile's time. So a setup gets room for its new records before they are appended,
  // and is handed back without a copy. The file system's nodes keep their bytes in
  // `contents` and the count in `usedBytes`; should that ever differ, files just grow and
  // are read back as before.
  function memoryNode(FS, path) {
    var node = FS.lookupPath(path).node;
    return ArrayBuffer.isView(node.contents) && node.contents.BYTES_PER_ELEMENT === 1 &&
      typeof node.usedBytes === 'number' ? node : null;
  }

  // Room for the records of `files`: their bytes, and more than a record's header each.
  function roomFor(files) {
    var room = 0;
    files.forEach(function (file) { room += 1024 + file.size; });
    return room;
  }

  // Gives the file at `path` `room` bytes to grow into.
  function reserve(FS, path, room) {
    var node = memoryNode(FS, path);
    if (!node || node.usedBytes + room <= node.contents.length)
      return;
    // Of the same kind as before, so that the module's writes into it stay plain copies.
    var grown = new node.contents.constructor(node.usedBytes + room);
    grown.set(node.contents.subarray(0, node.usedBytes));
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
    var bytes = node ? new Uint8Array(node.contents.buffer, node.contents.byteOffset, node.usedBytes)
      : module.FS.readFile(path);
    module.FS.unlink(path);
    return bytes;
  }

  // Runs one of the tool's commands. Its exit status and its output lines.
  function runCommand(module, args) {
    var lines = module.outputLines;
    lines.length = 0;
    var status = module.callMain(args);
    return { status: status, lines: lines.slice() };
  }

  // Calls one of web_entry.cpp's functions: {status, out: its standard output's lines}.
  function callCore(module, name, types, args) {
    var lines = module.outputLines;
    lines.length = 0;
    var status = module.ccall(name, 'number', types, args);
    var out = lines.filter(function (l) { return l.stream === 'out'; }).map(function (l) { return l.text; });
    return { status: status, out: out };
  }

  // What the core prints as one JSON object, or `otherwise` when it fails; `paths` are its
  // arguments (one path, or several).
  function coreJson(module, name, paths, otherwise) {
    paths = [].concat(paths);
    var called = callCore(module, name, paths.map(function () { return 'string'; }), paths);
    return called.status === 0 ? JSON.parse(called.out.join('\n')) : otherwise;
  }

  // The banner and lines the installer shows, as WebPrintBranding says, with the banner's
  // picture as image data ({record, used, notice, web, banner: null or {width, height,
  // pixels}}), or null when the setup cannot be read.
  function brandingOf(module, path) {
    var picture = '/banner.rgba';
    var branding = coreJson(module, 'WebPrintBranding', [path, picture], null);
    if (branding)
      branding.banner = branding.banner ? { width: branding.width, height: branding.height,
                                            pixels: takeResult(module, picture) } : null;
    return branding;
  }

  // What `list`, `verify` and the texts say of the setup at `path`, and which file records a
  // later one of the same name replaces (by record, from 1: the replacing record's number).
  function describeSetup(module, path) {
    var list = runCommand(module, ['list', '--json', path]);
    var verify = runCommand(module, ['verify', path]);
    var listing = null;
    try {
      listing = JSON.parse(list.lines.filter(function (l) { return l.stream === 'out'; })
        .map(function (l) { return l.text; }).join('\n'));
    } catch (e) { listing = null; }
    return { listing: listing, verify: verify, texts: coreJson(module, 'WebPrintTexts', path, { texts: [] }).texts,
             replacedBy: coreJson(module, 'WebPrintReplacements', path, { replaced_by: [] }).replaced_by,
             branding: listing ? brandingOf(module, path) : null,
             wideLines: listing ? callCore(module, 'WebPrintLongLines', ['string'], [path]).out : [] };
  }

  async function openSetup(job, module) {
    return describeSetup(module, await putSetup(module, job.file));
  }

  // Extracts the named files (all when `names` is empty) with the tool's `extract`.
  async function extractFiles(job, module) {
    var path = await putSetup(module, job.file);
    var result = runCommand(module, ['extract', path, '/out'].concat(job.names));
    var files = [];
    var names = [];
    try { names = module.FS.readdir('/out'); } catch (e) { names = []; }
    names.forEach(function (name) {
      if (name !== '.' && name !== '..')
        files.push({ name: name, bytes: takeResult(module, '/out/' + name) });
    });
    return { status: result.status, lines: result.lines, files: files };
  }

  // A text as the lines of a command file's section: every line, the last one included,
  // ended by a line feed.
  function sectionLines(text) {
    return text === '' || /\n$/.test(text) ? text : text + '\n';
  }

  // The command file of typed texts, the picked files in their order, and the banner and
  // lines (`lines`: the notice and web lines as one text, or '').
  function commandText(texts, files, banner, lines) {
    var text = '';
    texts.forEach(function (t) {
      if (t.text !== '') text += t.keyword + '\n' + sectionLines(t.text);
    });
    if (files.length > 0)
      text += '~ADD\n' + files.map(function (f) { return f.name + '\n'; }).join('');
    if (banner)
      text += '~BANNER ' + banner.name + '\n';
    if (lines !== '')
      text += '~NOTICE\n' + sectionLines(lines);
    return text;
  }

  // Whether the picked files can be named in one command file: null, or {name, kind}, kind
  // 'blank' (not one word as the compiler reads a line) or 'twice'. The core decides both.
  function nameProblem(module, files) {
    if (files.length === 0)
      return null;
    var called = callCore(module, 'WebCheckFileNames', ['string'],
                          [files.map(function (f) { return f.name; }).join('/')]);
    if (called.status <= 0)
      return null;
    return { name: files[Number(called.out[0])].name, kind: called.status === 1 ? 'blank' : 'twice' };
  }

  // The first typed text with a line that the compiler would read as a keyword, not as text:
  // {label, line, keyword}, or null.
  function keywordLine(module, texts) {
    for (var t = 0; t < texts.length; ++t) {
      var called = callCore(module, 'WebFindKeywordLine', ['string'], [texts[t].text]);
      if (called.status !== 0)
        return { label: texts[t].label, line: called.status, keyword: called.out[0] || '' };
    }
    return null;
  }

  // The labels of the typed texts that the setup does not hold as typed.
  function changedTexts(typed, stored) {
    var changed = [];
    typed.forEach(function (t) {
      if (t.text === '') return;
      var found = stored.filter(function (s) { return s.type_name === t.label; })[0];
      if (!found || found.text !== sectionLines(t.text)) changed.push(t.label);
    });
    return changed;
  }

  // Makes a setup of the picked files, in their order, with the typed texts or from the
  // command file: writes the bare program and compiles the command file into it, with the
  // files in the command file's folder. The setup's bytes only when every record was
  // appended; `changedTexts` names the typed texts not stored as typed, and `textLimit` is
  // the most bytes a text holds.
  async function makeSetup(job, module) {
    var FS = module.FS;
    var refused = { status: 1, lines: [] };
    var besideFiles = job.banner ? job.files.concat([job.banner]) : job.files;
    refused.nameProblem = nameProblem(module, besideFiles);
    if (refused.nameProblem) {
      refused.nameProblem.banner = job.banner !== null && refused.nameProblem.name === job.banner.name;
      return refused;
    }
    var typed = job.commandFile ? [] : [
      { label: 'licence', keyword: '~LICENSE', text: job.licence },
      { label: 'information', keyword: '~INFORMATION', text: job.information }];
    var lines = job.commandFile || (job.notice === '' && job.web === '') ? '' : job.notice + '\n' + job.web;
    refused.keywordLine = keywordLine(module, lines === '' ? typed : typed.concat([{ label: 'notice', text: lines }]));
    if (refused.keywordLine)
      return refused;
    FS.mkdir('/make');
    FS.mkdir('/make/files');
    await putFiles(module, '/make/files', besideFiles);
    FS.chdir('/make/files');
    // A banner the compile would refuse is told of in the page's words, before anything is made.
    if (job.banner && !job.commandFile) {
      var banner = module.ccall('WebCheckBanner', 'number', ['string'], [job.banner.name]);
      if (banner !== 0) {
        refused.bannerProblem = { name: job.banner.name, kind: banner === -1 ? 'unread' : 'size' };
        return refused;
      }
    }
    if (job.commandFile)
      await putFile(module, '/make/commands.txt', job.commandFile);
    else
      FS.writeFile('/make/commands.txt', commandText(typed, job.files, job.banner, lines));
    var made = runCommand(module, ['new', '/make/setup.exe']);
    var compiled = made;
    var output = made.lines;
    if (made.status === 0) {
      reserve(FS, '/make/setup.exe', roomFor(job.files));
      compiled = runCommand(module, ['compile', '/make/setup.exe', '/make/commands.txt']);
      output = output.concat(compiled.lines);
    }
    if (made.status !== 0 || compiled.status !== 0) {
      var missing = callCore(module, 'WebPrintMissingFiles', ['string'], ['/make/commands.txt']);
      return { status: 1, lines: output, setup: null, missing: missing.status === 0 ? missing.out : [] };
    }
    var stored = coreJson(module, 'WebPrintTexts', '/make/setup.exe', { texts: [] }).texts;
    return { status: 0, lines: output, changedTexts: changedTexts(typed, stored),
             textLimit: module.ccall('WebTextLimit', 'number', [], []),
             wideLines: callCore(module, 'WebPrintLongLines', ['string'], ['/make/setup.exe']).out,
             setup: takeResult(module, '/make/setup.exe') };
  }

  // The builder's "Add File" for each file in turn; the setup's bytes, and what the tool
  // says of it, only when all were added.
  async function addFiles(job, module) {
    var FS = module.FS;
    var path = await putSetup(module, job.setup, roomFor(job.files));
    FS.mkdir('/add');
    FS.mkdir('/add/files');
    var all = [];
    var failed = false;
    await putFiles(module, '/add/files', job.files);
    for (var i = 0; i < job.files.length && !failed; ++i) {
      var filePath = '/add/files/' + job.files[i].name;
      var lines = module.outputLines;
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

  // Runs a job ({kind, ...}) in a module of its own; a promise of its result. A failure of
  // the page itself (no memory, say) comes back as {error} rather than a half-done result.
  // The job `ready` answers once the WebAssembly is compiled, which is all the engine does
  // before a job comes: starting a module takes a few milliseconds, compiling first spares
  // the first job about 8.
  async function run(job) {
    try {
      if (job.kind === 'ready') {
        await compileOnce();
        return { status: 0 };
      }
      return await jobs[job.kind](job, await startModule());
    } catch (e) {
      return { error: String(e && e.message ? e.message : e) };
    }
  }

  return { run: run };
})();

// The engine's contract for the page: each call a promise of the job's result.
var PackwrightEngine = IN_WORKER ? null : (function () {
  // A served page starts a worker; a page opened from the disk cannot, and its scripts,
  // the core's included, are in the page itself.
  function startWorker() {
    if (location.protocol === 'file:' || typeof Worker !== 'function')
      return null;
    var worker;
    try { worker = new Worker('engine.js'); } catch (e) { return null; }
    var waiting = {};
    var nextId = 1;
    worker.onmessage = function (event) {
      var resolve = waiting[event.data.id];
      delete waiting[event.data.id];
      resolve(event.data.result);
    };
    worker.onerror = function (event) {
      Object.keys(waiting).forEach(function (id) {
        waiting[id]({ error: event.message || 'the engine stopped' });
        delete waiting[id];
      });
    };
    return function (job) {
      return new Promise(function (resolve) {
        var id = nextId++;
        waiting[id] = resolve;
        worker.postMessage({ id: id, job: job });
      });
    };
  }

  var run = startWorker() || PackwrightCore.run;
  var ready = run({ kind: 'ready' });

  return {
    // The largest setup, or set of files, a job takes: the engine holds a job's files in
    // memory, and an append may need twice a setup's size while it grows.
    MAX_JOB_BYTES: 1024 * 1024 * 1024,
    ready: function () { return ready; },
    // A setup's listing, verify's lines, its texts and which file records are replaced.
    open: function (file) { return run({ kind: 'open', file: file }); },
    // The named files of a setup (all of them when `names` is empty), as `extract` writes them.
    extract: function (file, names) { return run({ kind: 'extract', file: file, names: names }); },
    // A setup of `request.files` in their order, with `request.licence` and
    // `request.information` typed and the banner (`request.banner`, a bitmap file) and the
    // lines (`request.notice`, `request.web`) given, or from `request.commandFile` when given,
    // which may name the banner too.
    make: function (request) {
      return run({ kind: 'make', files: request.files, commandFile: request.commandFile || null,
                   licence: request.licence || '', information: request.information || '',
                   banner: request.banner || null, notice: request.notice || '', web: request.web || '' });
    },
    // `setup` with `files` appended as the builder's "Add File" does.
    add: function (setup, files) { return run({ kind: 'add', setup: setup, files: files }); },
  };
})();

// In a worker: one job per message, answered with its result (its buffers moved, not copied).
if (IN_WORKER) {
  PackwrightCore.run({ kind: 'ready' });
  self.onmessage = async function (event) {
    var result = await PackwrightCore.run(event.data.job);
    var buffers = [];
    if (result.setup) buffers.push(result.setup.buffer);
    (result.files || []).forEach(function (f) { buffers.push(f.bytes.buffer); });
    self.postMessage({ id: event.data.id, result: result }, buffers);
  };
}
