/* app.js: the page's front end. It takes the files the user picks or drops, hands them to
   the engine (engine.js, over the core built to WebAssembly) and shows what comes back,
   always as text, never as markup. It knows nothing of the setup format: names, sizes,
   checksums and verdicts are the native tool's own output. */
'use strict';

(function () {
  // The largest setup, or set of files, the page takes: the engine holds a job's files in
  // memory, and an append may need twice a setup's size while it grows.
  var MAX_JOB_BYTES = 1024 * 1024 * 1024;

  // A setup of files of at most this many bytes in all is made by the engine in the page
  // itself (a compile of 16 MiB stops the page for well under a tenth of a second), larger
  // ones in the worker, with everything else.
  var PAGE_MAKE_LIMIT = 16 * 1024 * 1024;

  var engine = startEngine();
  var pageEngine = startPageEngine();
  var openedFile = null;   // the setup shown in "Open a setup"
  var makeFiles = [];      // the files of "Make a setup", in their order
  var makeReads = new Map();  // each of them to a promise of {key, data}: its bytes, read when
                              // picked and held by the page's engine under the key
  var nextMakeKey = 1;
  var addFiles = [];

  function $(id) { return document.getElementById(id); }

  // An element with `text` as its text (never parsed as markup).
  function element(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  function setStatus(text) { $('status').textContent = text; }

  // Served pages run the engine in a worker, so that a long job never stops the page; a page
  // opened from the disk cannot start one and runs it here, its scripts being inline.
  function startEngine() {
    if (location.protocol !== 'file:' && typeof Worker === 'function') {
      var worker = new Worker('engine.js');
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
      // `transfer` lists buffers of the job that move to the worker rather than being copied.
      return function (job, transfer) {
        return new Promise(function (resolve) {
          var id = nextId++;
          waiting[id] = resolve;
          worker.postMessage({ id: id, job: job }, transfer || []);
        });
      };
    }
    return startPageEngine();
  }

  // The engine in the page itself: it makes the small setups, whose time is mostly the
  // round trip to a worker and back, and every job when no worker can be started. Made
  // ready once for all.
  var pageEngineRun;
  function startPageEngine() {
    if (!pageEngineRun) {
      PackwrightEngine.prepare(PackwrightEngine.FULL_WARM_UP);
      pageEngineRun = function (job) { return PackwrightEngine.run(job); };
    }
    return pageEngineRun;
  }

  function formatSize(bytes) {
    if (bytes < 1024) return bytes + ' bytes';
    if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KiB (' + bytes + ' bytes)';
    return (bytes / (1024 * 1024)).toFixed(1) + ' MiB (' + bytes + ' bytes)';
  }

  // The message for files too large for the page, or null when they fit.
  function tooLarge(files) {
    var total = 0;
    files.forEach(function (f) { total += f.size; });
    if (total <= MAX_JOB_BYTES) return null;
    var what = files.length === 1 ? files[0].name + ' is ' : 'These files are ';
    return what + formatSize(total) + ': the page takes at most 1 GiB at a time. ' +
      'The packwright tool takes larger setups.';
  }

  // A stored name as a person reads it: control characters as '?', as the tool shows them.
  function shownName(name) {
    return String(name).replace(/[\u0000-\u001f\u007f]/g, '?');
  }

  // Shows the output lines of a job, each as the tool prints it (standard error marked).
  function showLines(pre, lines, extra) {
    pre.hidden = false;
    pre.textContent = '';
    (lines || []).forEach(function (line) {
      pre.appendChild(element('span', line.text + '\n', line.stream === 'err' ? 'err' : null));
    });
    if (extra) pre.appendChild(element('span', extra + '\n', 'note'));
  }

  // Offers `bytes` for download as `name`; the Blob that holds them now. The bytes are the
  // Blob's from here on: their buffer is let go of at once (emptied where the browser can),
  // rather than held beside the Blob until the next collection, as a grown 200 MiB setup was.
  function download(bytes, name) {
    var blob = new Blob([bytes], { type: 'application/octet-stream' });
    // (A buffer that cannot be let go of so, such as a module's memory, is left to the collector.)
    try { bytes.buffer.transfer(0); } catch (e) { /* kept until collected */ }
    var url = URL.createObjectURL(blob);
    var link = element('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    return blob;
  }

  async function runJob(job, busyText, transfer, where) {
    setStatus(busyText);
    var result = await (where || engine)(job, transfer);
    setStatus(result.error ? 'The page could not finish: ' + result.error : 'Ready.');
    return result;
  }

  // --- open ----------------------------------------------------------------------------

  function addFact(list, term, value) {
    list.appendChild(element('dt', term));
    list.appendChild(element('dd', value));
  }

  function palmWords(record) {
    var palm = record.palm;
    if (!palm) return '';
    if (!palm.well_formed) return 'not a Palm database: ' + palm.problem;
    return '"' + shownName(palm.name) + '", type ' + palm.type + ', creator ' + palm.creator + ', ' +
      palm.records + (palm.resource ? ' resources' : ' records');
  }


  function showTexts(texts) {
    var box = $('texts');
    box.textContent = '';
    texts.forEach(function (t) {
      var heading = t.type_name === 'licence' ? 'Licence' : 'Information';
      box.appendChild(element('h4', heading + ' (record ' + t.record + ')'));
      if (t.text === null)
        box.appendChild(element('p', 'Not shown: the installer would not show this text ' +
          '(its data does not match its checksum, or it could not be read).', 'err'));
      else
        box.appendChild(element('pre', t.text, 'text'));
    });
  }

  function showRecords(listing) {
    var body = $('records').tBodies[0];
    body.textContent = '';
    // Files are saved by name, as the installer writes them: of several of one name, the
    // last is the one that stays.
    var lastOfName = {};
    listing.records.forEach(function (record) {
      if (record.type_name === 'file') lastOfName[record.name] = record.index;
    });
    listing.records.forEach(function (record) {
      var row = element('tr');
      row.appendChild(element('td', String(record.index)));
      row.appendChild(element('td', record.type_name));
      row.appendChild(element('td', shownName(record.name), 'name'));
      row.appendChild(element('td', formatSize(record.length), 'size'));
      row.appendChild(element('td', palmWords(record)));
      row.appendChild(element('td', record.checksum));
      var cell = element('td');
      if (record.type_name === 'file' && lastOfName[record.name] !== record.index) {
        cell.textContent = 'replaced by record ' + lastOfName[record.name];
      } else if (record.type_name === 'file') {
        var button = element('button', 'Save');
        button.type = 'button';
        button.setAttribute('aria-label', 'Save ' + shownName(record.name));
        button.addEventListener('click', function () { saveFiles([record.name]); });
        cell.appendChild(button);
      }
      row.appendChild(cell);
      body.appendChild(row);
    });
  }

  async function openSetup(file) {
    performance.mark('open-start');
    var refusal = tooLarge([file]);
    if (refusal) { setStatus(refusal); return; }
    var result = await runJob({ kind: 'open', file: file }, 'Reading ' + file.name + '…');
    if (result.error) return;
    showSetup(file, result);
    // How long the pick took to become a listing, for the benchmark (tools/bench_web.py).
    performance.measure('open', 'open-start');
  }

  // Shows what the engine found in `file`: its listing, verify's lines and its texts.
  function showSetup(file, result) {
    openedFile = file;
    $('setup-view').hidden = false;
    $('setup-title').textContent = file.name;
    var facts = $('setup-facts');
    facts.textContent = '';
    addFact(facts, 'Size', formatSize(file.size));
    var listing = result.listing;
    var verdict = result.verify.status === 0 ? null
      : 'verify: the setup is not whole (exit status ' + result.verify.status + ')';
    // What is no setup is not listed; verify's line says what it is instead.
    if (!listing) {
      showLines($('verify-output'), result.verify.lines, verdict);
      $('records').tBodies[0].textContent = '';
      showTexts([]);
      return;
    }
    addFact(facts, 'Signed', listing.signed ? 'yes' : 'no');
    addFact(facts, 'Records', String(listing.records.length));
    addFact(facts, 'How the records end', listing.walk.text);
    showLines($('verify-output'), result.verify.lines, verdict);
    showTexts(result.texts);
    showRecords(listing);
    $('extract-output').hidden = true;
    $('add-output').hidden = true;
    $('save-all').disabled = !listing.records.some(function (r) { return r.type_name === 'file'; });
  }

  async function saveFiles(names) {
    if (!openedFile) return;
    var result = await runJob({ kind: 'extract', file: openedFile, names: names }, 'Saving…');
    if (result.error) return;
    showLines($('extract-output'), result.lines);
    result.files.forEach(function (f) { download(f.bytes, f.name); });
  }

  async function addToSetup() {
    if (!openedFile || addFiles.length === 0) return;
    var refusal = tooLarge([openedFile].concat(addFiles));
    if (refusal) { setStatus(refusal); return; }
    var name = openedFile.name;
    var result = await runJob({ kind: 'add', setup: openedFile, files: addFiles }, 'Adding files…');
    if (result.error) return;
    if (!result.setup) {
      showLines($('add-output'), result.lines, 'Nothing was saved: the setup is as it was.');
      return;
    }
    // From here on the setup is the download's own bytes, not a further copy of them.
    var saved = new File([download(result.setup, name)], name);
    result.setup = null;
    addFiles = [];
    $('add-files').value = '';
    $('add-button').disabled = true;
    showSetup(saved, result);
    showLines($('add-output'), result.lines, 'Saved as ' + name + '.');
  }

  // --- make ----------------------------------------------------------------------------

  function renderMakeList() {
    var list = $('make-list');
    list.textContent = '';
    makeFiles.forEach(function (file, index) {
      var item = element('li');
      item.appendChild(element('span', file.name + ' (' + formatSize(file.size) + ')', 'name'));
      [['Up', -1], ['Down', 1], ['Remove', 0]].forEach(function (action) {
        var button = element('button', action[0]);
        button.type = 'button';
        button.setAttribute('aria-label', action[0] + ' ' + file.name);
        button.disabled = (action[1] === -1 && index === 0) ||
          (action[1] === 1 && index === makeFiles.length - 1);
        button.addEventListener('click', function () {
          if (action[1] === 0) unstage(makeFiles.splice(index, 1)[0]);
          else makeFiles.splice(index + action[1], 0, makeFiles.splice(index, 1)[0]);
          renderMakeList();
          var again = list.querySelectorAll('button')[Math.min(index, makeFiles.length - 1) * 3 + (action[1] === 1 ? 1 : 0)];
          if (again && !again.disabled) again.focus();
        });
        item.appendChild(button);
      });
      list.appendChild(item);
    });
  }

  // A text as the lines of a command file's section: every line, the last one included,
  // ended by a line feed.
  function sectionLines(text) {
    return text === '' || /\n$/.test(text) ? text : text + '\n';
  }

  // The reason the picked files cannot be listed in a command file, or null.
  function namingProblem(files) {
    var seen = {};
    for (var i = 0; i < files.length; ++i) {
      var name = files[i].name;
      if (/[ \t\n\v\f\r]/.test(name))
        return 'The name "' + name + '" holds a blank: a command file names a file by its ' +
          'first word, so rename the file first.';
      if (seen[name])
        return 'Two files are named "' + name + '": a setup installs its files by name.';
      seen[name] = true;
    }
    return null;
  }

  function commandText() {
    var licence = $('make-licence').value;
    var information = $('make-information').value;
    var text = '';
    if (licence !== '') text += '~LICENSE\n' + sectionLines(licence);
    if (information !== '') text += '~INFORMATION\n' + sectionLines(information);
    if (makeFiles.length > 0)
      text += '~ADD\n' + makeFiles.map(function (f) { return f.name + '\n'; }).join('');
    return text;
  }

  // The labels of the typed texts that the setup does not hold as typed (each as a command
  // file's section holds it: every line ended by a line feed).
  function changedTexts(typed, stored) {
    var changed = [];
    typed.forEach(function (t) {
      if (t.text === '') return;
      var found = stored.filter(function (s) { return s.type_name === t.label; })[0];
      if (!found || found.text !== sectionLines(t.text)) changed.push(t.label);
    });
    return changed;
  }

  // One setup is made at a time: a click while one is made waits for it, so that it takes
  // the picked files as that one leaves them (moved to the worker and read again, say).
  var making = Promise.resolve();
  function makeSetup() {
    performance.mark('make-start');
    var next = making.then(makeSetupNow);
    making = next.catch(function () {});
    return next;
  }

  async function makeSetupNow() {
    var output = $('make-output');
    var commandFile = $('command-file').files[0] || null;
    var problem = namingProblem(makeFiles) || tooLarge(makeFiles);
    if (problem) { showLines(output, [], problem); return; }
    var picked = makeFiles.slice();
    var reads;
    try {
      reads = await Promise.all(picked.map(function (file) { return makeReads.get(file); }));
    } catch (e) {
      showLines(output, [], 'The picked files could not be read (' + e.message + '); pick them again.');
      return;
    }
    var total = 0;
    picked.forEach(function (file) { total += file.size; });
    var inPage = total <= PAGE_MAKE_LIMIT || engine === pageEngine;
    var buffers = [];
    var job = { kind: 'make', files: picked.map(function (file, i) {
      if (inPage) return { name: file.name, key: reads[i].key };
      buffers.push(reads[i].data);
      return { name: file.name, data: reads[i].data };
    }) };
    // Too large to make without stopping the page: the bytes move to the worker, and are
    // read again, once it is done, for the next setup (which waits for that).
    if (!inPage)
      pageEngine({ kind: 'unstage', keys: reads.map(function (read) { return read.key; }) });
    if (commandFile) {
      job.commandFile = commandFile;
    } else {
      job.commandText = commandText();
      job.typedTexts = [{ label: 'licence', text: $('make-licence').value },
                        { label: 'information', text: $('make-information').value }];
    }
    var running = runJob(job, 'Making setup.exe…', buffers, inPage ? pageEngine : engine);
    if (!inPage)
      stageWhenPicked(picked, running);
    var result = await running;
    // The download first: the lines below are drawn while it is saved.
    var made = null;
    if (result.setup) {
      made = download(result.setup, 'setup.exe');
      performance.measure('make', 'make-start');
    }
    if (result.error) return;
    if (result.keywordLine) {
      var found = result.keywordLine;
      showLines(output, [], 'Line ' + found.line + ' of the ' + found.text + ' text starts with ' +
        found.keyword + ', which a command file reads as a keyword, not as text. Change that line.');
      return;
    }
    if (!made) {
      showLines(output, result.lines, 'setup.exe was not made: not every text and file could be appended.');
      return;
    }
    var note = 'setup.exe: ' + formatSize(made.size) + '.';
    if (job.typedTexts) {
      var changed = changedTexts(job.typedTexts, result.texts);
      if (changed.length > 0)
        note += ' The ' + changed.join(' and ') + ' text in it differs from the one typed: a text ' +
          'holds at most 4999 bytes, lines that no longer fit are left out, and characters ' +
          'Windows-1252 lacks become "?". Open setup.exe above to see it as stored.';
    }
    showLines(output, result.lines, note);
  }

  // --- picking and dropping ------------------------------------------------------------

  function takeDrops(zone, take) {
    zone.addEventListener('dragover', function (event) {
      event.preventDefault();
      zone.classList.add('over');
    });
    zone.addEventListener('dragleave', function () { zone.classList.remove('over'); });
    zone.addEventListener('drop', function (event) {
      event.preventDefault();
      zone.classList.remove('over');
      take(Array.prototype.slice.call(event.dataTransfer.files));
    });
  }

  function takeOpen(files) { if (files.length > 0) openSetup(files[0]); }
  function takeAdd(files) {
    addFiles = files;
    $('add-button').disabled = addFiles.length === 0;
  }
  // Reads files picked together and hands their bytes to the page's engine in one go, which
  // puts them where the next setup is made; once `after` has settled, when given.
  function stageWhenPicked(files, after) {
    var keys = files.map(function () { return nextMakeKey++; });
    var staged = Promise.resolve(after).catch(function () {}).then(function () {
      return Promise.all(files.map(function (file) { return file.arrayBuffer(); }));
    })
      .then(function (buffers) {
        var job = { kind: 'stage', files: files.map(function (file, i) {
          return { key: keys[i], name: file.name, data: buffers[i] };
        }) };
        return pageEngine(job).then(function (result) {
          if (result.error) throw new Error(result.error);
          return buffers;
        });
      });
    files.forEach(function (file, i) {
      var read = staged.then(function (buffers) { return { key: keys[i], data: buffers[i] }; });
      read.catch(function () {});  // reported when the setup is made
      makeReads.set(file, read);
    });
  }

  // The engine lets go of a file no longer picked.
  function unstage(file) {
    var read = makeReads.get(file);
    makeReads.delete(file);
    if (read) read.then(function (held) { pageEngine({ kind: 'unstage', keys: [held.key] }); }, function () {});
  }

  function takeMake(files) {
    // Read now, while the user orders them and types the texts, so that "Make setup.exe"
    // has only the setup to make.
    var refusal = tooLarge(makeFiles.concat(files));
    if (refusal) { showLines($('make-output'), [], refusal); return; }
    stageWhenPicked(files);
    makeFiles = makeFiles.concat(files);
    renderMakeList();
  }

  $('open-file').addEventListener('change', function () { takeOpen(Array.prototype.slice.call(this.files)); });
  $('add-files').addEventListener('change', function () { takeAdd(Array.prototype.slice.call(this.files)); });
  $('make-files').addEventListener('change', function () {
    takeMake(Array.prototype.slice.call(this.files));
    this.value = '';
  });
  takeDrops($('open-drop'), takeOpen);
  takeDrops($('add-drop'), takeAdd);
  takeDrops($('make-drop'), takeMake);
  $('save-all').addEventListener('click', function () { saveFiles([]); });
  $('add-button').addEventListener('click', addToSetup);
  $('make-button').addEventListener('click', makeSetup);
  $('command-clear').addEventListener('click', function () { $('command-file').value = ''; });
  setStatus('Ready.');
})();
