/* app.js: the page's front end: what is on the screen. It takes the files the user picks
   or drops, hands them to the engine (engine.js, over the core built to WebAssembly) and
   shows what comes back, always as text, never as markup. The rules it shows are the
   core's: names, sizes, checksums, verdicts and which record of a name stays are the native
   tool's own output, and why a setup cannot be made (a file name a command file cannot
   hold, a typed line read as a keyword, a text cut at its limit) the core's answers. */
'use strict';

(function () {
  var engine = PackwrightEngine;
  var openedFile = null;   // the setup shown in "Open a setup"
  var makeFiles = [];      // the files of "Make a setup", in their order
  var addFiles = [];
  var makeBanner = null;   // the banner bitmap of "Make a setup", or null

  function $(id) { return document.getElementById(id); }

  // An element with `text` as its text (never parsed as markup).
  function element(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  function setStatus(text) { $('status').textContent = text; }

  function formatSize(bytes) {
    if (bytes < 1024) return bytes + ' bytes';
    if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KiB (' + bytes + ' bytes)';
    return (bytes / (1024 * 1024)).toFixed(1) + ' MiB (' + bytes + ' bytes)';
  }

  // The message for files too large for the page, or null when they fit.
  function tooLarge(files) {
    var total = 0;
    files.forEach(function (f) { total += f.size; });
    if (total <= engine.MAX_JOB_BYTES) return null;
    var what = files.length === 1 ? files[0].name + ' is ' : 'These files are ';
    return what + formatSize(total) + ': the page takes at most 1 GiB at a time. ' +
      'The packwright tool takes larger setups.';
  }

  // A stored name as a person reads it: control characters as '?', as the tool shows them.
  function shownName(name) {
    return String(name).replace(/[\u0000-\u001f\u007f]/g, '?');
  }

  // How a line of the tool is marked: standard error as a fault, its warnings as notes.
  function lineClass(line) {
    if (line.stream !== 'err') return null;
    return line.text.indexOf('packwright: warning: ') === 0 ? 'note' : 'err';
  }

  // Shows the output lines of a job, each as the tool prints it (standard error marked).
  function showLines(pre, lines, extra) {
    pre.hidden = false;
    pre.textContent = '';
    (lines || []).forEach(function (line) {
      pre.appendChild(element('span', line.text + '\n', lineClass(line)));
    });
    if (extra) pre.appendChild(element('span', extra + '\n', 'note'));
  }

  // Shows the page's own words on what to do, with the tool's lines beneath them.
  function showWords(pre, words, lines) {
    showLines(pre, []);
    pre.appendChild(element('span', words + '\n', 'note'));
    (lines || []).forEach(function (line) {
      pre.appendChild(element('span', line.text + '\n', lineClass(line)));
    });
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

  // Runs a job of the engine (a promise), the status saying so meanwhile.
  async function runJob(job, busyText) {
    setStatus(busyText);
    var result = await job;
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


  // The texts as the installer shows them, and the compiler's warning for each one with
  // lines wider than the installer's text area (`wideLines`).
  function showTexts(texts, wideLines) {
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
    (wideLines || []).forEach(function (line) { box.appendChild(element('p', line, 'note')); });
  }

  // Whether the installer shows the branding record `record`, and if not, why not: the
  // core's answer (the first one counts, if it takes it), in the tool's words where it has some.
  function brandingWords(record, branding) {
    if (branding && branding.record === record.index && branding.used)
      return 'the banner and lines the installer shows';
    var why = record.unused_because ||
      (branding && branding.record === record.index
        ? 'the installer passes over it (its length, parts or checksum are not as it takes them)'
        : 'only the first branding record counts');
    return 'unused: ' + why;
  }

  // Whether the installer captions its windows with the title record `record`, and if not,
  // why not, in the tool's words.
  function titleWords(record) {
    return record.used ? 'the caption of the installer\'s windows' : 'unused: ' + record.unused_because;
  }

  // The title the installer captions its windows with, as list gives it; null for none.
  function usedTitle(listing) {
    var used = (listing ? listing.records : []).filter(function (r) { return r.type_name === 'title' && r.used; });
    return used.length ? used[0].title : null;
  }

  // Shows the banner and lines as an installer's dialog has them: the caption above, the
  // banner at the top, the two lines at the foot, the program's own where the setup carries
  // none of its author's.
  function showBranding(branding, title) {
    var box = $('branding');
    box.textContent = '';
    box.appendChild(element('h4', 'Caption, banner and lines'));
    var frame = element('div', null, 'dialog-frame');
    var caption = element('p', title === null || title === undefined ? 'Packwright' : title, 'caption-bar');
    caption.id = 'window-caption';
    frame.appendChild(caption);
    var own = !branding || !branding.used;
    if (branding && branding.banner) {
      var banner = branding.banner;
      var canvas = document.createElement('canvas');
      canvas.width = banner.width;
      canvas.height = banner.height;
      canvas.id = 'banner-picture';
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', 'The author\'s banner');
      canvas.getContext('2d').putImageData(new ImageData(
        new Uint8ClampedArray(banner.pixels.buffer, banner.pixels.byteOffset, banner.pixels.byteLength),
        banner.width, banner.height), 0, 0);
      frame.appendChild(canvas);
    } else {
      frame.appendChild(element('p', 'The program\'s own banner', 'own-part'));
    }
    frame.appendChild(element('p', 'The licence, the information texts, the choice of files and the report', 'between'));
    if (!own && branding.notice !== null) {
      frame.appendChild(element('p', branding.notice, 'foot-line'));
      frame.appendChild(element('p', branding.web, 'foot-line'));
    } else {
      frame.appendChild(element('p', 'The program\'s own two lines', 'own-part'));
    }
    box.appendChild(frame);
    if (!branding || branding.record === null)
      box.appendChild(element('p', 'The setup carries no banner or lines of its author\'s: the installer shows its own.'));
    else if (!branding.used)
      box.appendChild(element('p', 'Record ' + branding.record + ' holds a banner and lines that the installer ' +
        'does not use: it shows its own.', 'err'));
  }

  function showRecords(listing, replacedBy, branding) {
    var body = $('records').tBodies[0];
    body.textContent = '';
    var headings = Array.prototype.map.call($('records').tHead.rows[0].cells, function (c) { return c.textContent; });
    listing.records.forEach(function (record) {
      var row = element('tr');
      row.appendChild(element('td', String(record.index)));
      row.appendChild(element('td', record.type_name));
      row.appendChild(element('td', shownName(record.name), 'name'));
      row.appendChild(element('td', formatSize(record.length), 'size'));
      row.appendChild(element('td', record.type_name === 'branding' ? brandingWords(record, branding)
        : record.type_name === 'title' ? titleWords(record) : palmWords(record)));
      row.appendChild(element('td', record.checksum));
      var cell = element('td');
      // Files are saved by name, as the installer writes them: of several of one name, the
      // core says which stays.
      var replacer = replacedBy[record.index - 1];
      if (record.type_name === 'file' && replacer) {
        cell.textContent = 'replaced by record ' + replacer;
      } else if (record.type_name === 'file') {
        var button = element('button', 'Save');
        button.type = 'button';
        button.setAttribute('aria-label', 'Save ' + shownName(record.name));
        button.addEventListener('click', function () { saveFiles([record.name]); });
        cell.appendChild(button);
      }
      row.appendChild(cell);
      // On a narrow screen each cell shows its column's heading beside it (style.css).
      Array.prototype.forEach.call(row.cells, function (c, i) { c.setAttribute('data-label', headings[i]); });
      body.appendChild(row);
    });
  }

  async function openSetup(file) {
    performance.mark('open-start');
    var refusal = tooLarge([file]);
    if (refusal) { setStatus(refusal); return; }
    var result = await runJob(engine.open(file), 'Reading ' + file.name + '…');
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
    // What is no setup is not listed; verify's line says what it is instead, and nothing of
    // an earlier setup stays: no records, texts, outputs, nor Save and Add to act on them.
    $('setup-parts').hidden = !listing;
    $('extract-output').hidden = true;
    $('add-output').hidden = true;
    if (!listing) {
      openedFile = null;
      showLines($('verify-output'), result.verify.lines, verdict);
      $('records').tBodies[0].textContent = '';
      $('extract-output').textContent = '';
      $('add-output').textContent = '';
      showTexts([]);
      showBranding(null);
      takeAdd([]);
      $('add-files').value = '';
      return;
    }
    addFact(facts, 'Signed', listing.signed ? 'yes' : 'no');
    addFact(facts, 'Records', String(listing.records.length));
    addFact(facts, 'How the records end', listing.walk.text);
    showLines($('verify-output'), result.verify.lines, verdict);
    showBranding(result.branding, usedTitle(listing));
    showTexts(result.texts, result.wideLines);
    showRecords(listing, result.replacedBy, result.branding);
    $('save-all').disabled = !listing.records.some(function (r) { return r.type_name === 'file'; });
  }

  async function saveFiles(names) {
    if (!openedFile) return;
    var result = await runJob(engine.extract(openedFile, names), 'Saving…');
    if (result.error) return;
    showLines($('extract-output'), result.lines);
    result.files.forEach(function (f) { download(f.bytes, f.name); });
  }

  async function addToSetup() {
    if (!openedFile || addFiles.length === 0) return;
    var refusal = tooLarge([openedFile].concat(addFiles));
    if (refusal) { setStatus(refusal); return; }
    var name = openedFile.name;
    var result = await runJob(engine.add(openedFile, addFiles), 'Adding files…');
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
          if (action[1] === 0) makeFiles.splice(index, 1);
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

  // Why the engine would not make the setup, in the page's words; null when it made it or
  // the tool's lines say why not.
  function refusal(result) {
    var problem = result.nameProblem;
    if (problem && problem.banner && problem.kind === 'twice')
      return 'The banner and a Palm file are both named "' + problem.name + '": they lie side by side, so ' +
        'rename one of them first.';
    if (problem && problem.kind === 'blank')
      return 'The name "' + problem.name + '" holds a blank: a command file names a file by its ' +
        'first word, so rename the file first.';
    if (problem)
      return 'Two files are named "' + problem.name + '": a setup installs its files by name.';
    var found = result.keywordLine;
    if (found && found.label === 'notice')
      return 'The ' + (found.line === 1 ? 'notice' : 'web') + ' line starts with ' + found.keyword +
        ', which a command file reads as a keyword, not as text. Change that line.';
    if (found)
      return 'Line ' + found.line + ' of the ' + found.label + ' text starts with ' + found.keyword +
        ', which a command file reads as a keyword, not as text. Change that line.';
    var banner = result.bannerProblem;
    if (banner && banner.kind === 'size')
      return 'The banner ' + banner.name + ' is not a bitmap of 325 × 51 pixels in 24-bit or 32-bit colour, ' +
        'uncompressed or with bit fields: save it so from a paint program, or pick another.';
    if (banner)
      return 'The banner ' + banner.name + ' could not be read: pick it again.';
    return null;
  }

  // Why a compile made nothing, in the page's words, for the causes the core can name; the
  // tool's lines follow beneath.
  function failure(result) {
    var words = (result.missing || []).map(function (name) {
      return 'setup.exe was not made: the command file names ' + name +
        ', which is not among the picked files: pick it too.';
    });
    return words.length ? words.join('\n') : 'setup.exe was not made: not every text and file could be appended.';
  }

  // What "Make setup.exe" has to work with: a setup of nothing would be the bare builder.
  function nothingToMake(commandFile) {
    return !commandFile && makeFiles.length === 0 && $('make-licence').value === '' &&
      $('make-information').value === '';
  }

  async function makeSetup() {
    performance.mark('make-start');
    var output = $('make-output');
    var commandFile = $('command-file').files[0];
    if (nothingToMake(commandFile)) {
      showLines(output, [], 'Pick a Palm file, or type a licence or an information text.');
      return;
    }
    var tooMuch = tooLarge(makeBanner ? makeFiles.concat([makeBanner]) : makeFiles);
    if (tooMuch) { showLines(output, [], tooMuch); return; }
    var result = await runJob(engine.make({ files: makeFiles.slice(), commandFile: commandFile,
                                            licence: $('make-licence').value,
                                            information: $('make-information').value,
                                            banner: makeBanner, notice: $('make-notice').value,
                                            web: $('make-web').value }), 'Making setup.exe…');
    // The download first: the lines below are drawn while it is saved.
    var made = null;
    if (result.setup) {
      made = download(result.setup, 'setup.exe');
      performance.measure('make', 'make-start');
    }
    if (result.error) return;
    var refused = refusal(result);
    if (refused) { showLines(output, [], refused); return; }
    if (!made) {
      showWords(output, failure(result), result.lines);
      return;
    }
    var note = 'setup.exe: ' + formatSize(made.size) + '.';
    if (result.changedTexts.length > 0)
      note += ' The ' + result.changedTexts.join(' and ') + ' text in it differs from the one typed: a text ' +
        'holds at most ' + result.textLimit + ' bytes, lines that no longer fit are left out, and characters ' +
        'Windows-1252 lacks become "?". Open setup.exe above to see it as stored.';
    // The compile's warnings (lines wider than the installer's text area among them) are
    // its lines.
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
  // A bitmap among files dropped for a setup is its banner, not a Palm file to install.
  function isBitmap(file) { return /\.bmp$/i.test(file.name); }
  function takeBanner(files) {
    if (files.length === 0) return;
    makeBanner = files[files.length - 1];
    $('banner-name').textContent = 'Banner: ' + makeBanner.name + ' (' + formatSize(makeBanner.size) + ')';
    $('banner-clear').disabled = false;
  }
  function clearBanner() {
    makeBanner = null;
    $('make-banner').value = '';
    $('banner-name').textContent = 'No banner: the installer shows the program\'s own.';
    $('banner-clear').disabled = true;
  }
  function takeMake(files) {
    // For the benchmark (tools/bench_web.py), which times a setup from the pick too.
    performance.mark('make-pick');
    takeBanner(files.filter(isBitmap));
    files = files.filter(function (f) { return !isBitmap(f); });
    var refusal = tooLarge(makeFiles.concat(files));
    if (refusal) { showLines($('make-output'), [], refusal); return; }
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
  takeDrops($('banner-drop'), function (files) { takeBanner(files.filter(isBitmap)); });
  $('make-banner').addEventListener('change', function () {
    takeBanner(Array.prototype.slice.call(this.files));
    this.value = '';
  });
  $('banner-clear').addEventListener('click', clearBanner);
  clearBanner();
  $('save-all').addEventListener('click', function () { saveFiles([]); });
  $('add-button').addEventListener('click', addToSetup);
  $('make-button').addEventListener('click', makeSetup);
  $('command-clear').addEventListener('click', function () { $('command-file').value = ''; });
  engine.ready().then(function (result) {
    setStatus(result.error ? 'The page could not start: ' + result.error : 'Ready.');
    performance.mark('ready');
  });
})();
