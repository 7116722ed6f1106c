// The page: controls, keys, the address, and drawing what the worker sends.
// The run itself (the viewer's session, compiled to WebAssembly) lives in the
// worker, so stepping never holds up the page.
'use strict';

// The model's options, one row each as the engine's table has them
// (hv_options): sent by the worker once the engine is loaded.
let modelControls = [];

// A row as the form shows it. kind: text, number, select, flag; `value` is
// the window's model.
function controlOf(row) {
  const kind = row.flag ? 'flag' : row.choices.length > 0 ? 'select' : row.step > 0 ? 'number' : 'text';
  const control = { name: row.name, label: row.label, kind, value: row.window };
  if (kind === 'select') control.choices = row.window === '' ? ['', ...row.choices] : row.choices;
  if (kind === 'number') Object.assign(control, { min: row.least, max: row.most, step: row.step });
  if (row.hint) control.hint = row.hint;
  return control;
}

// The viewer's actions (viewer/core/keymap.h, EAction) and keys (EKey).
const ACTION = { None: 0, TogglePause: 1, StepForward: 2, StepBack: 3, Faster: 4, Slower: 5, ThresholdUp: 6,
  ThresholdDown: 7, RestartNextSeed: 8, RestartSameSeed: 9, Save: 10, Quit: 11 };
const KEY = { Other: 0, Character: 1, Escape: 2, Left: 3, Right: 4 };

const $ = (id) => document.getElementById(id);
const state = {
  worker: null,
  info: null,        // the last frame's texts
  problems: [],      // the address's bad parameters
  options: [],       // the engine's model options, as hv_options gives them
  framesDrawn: 0,
  pending: null,     // the newest frame, waiting for the screen's refresh
  requests: new Map(),
  nextRequest: 1,
};
window.halvarine = state;  // for the page's tests and the curious

function fatal(message) {
  const p = $('fatal');
  p.textContent = message;
  p.hidden = false;
  $('title').textContent = 'not running';
}

// ---- Start-up ------------------------------------------------------------

function decodeBase64(text) {
  const binary = atob(text.replace(/\s+/g, ''));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The single file carries the worker's script and the module inline (a page
// opened from disk may not start a worker from a file); the hosted site
// fetches them beside the page.
function makeWorker() {
  const inline = $('worker-source');
  if (inline) {
    const url = URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' }));
    return new Worker(url);
  }
  return new Worker('worker.js');
}
async function engineBytes() {
  const inline = $('engine-wasm');
  if (inline) return decodeBase64(inline.textContent);
  const response = await fetch('halvarine-engine.wasm');
  if (!response.ok) throw new Error('halvarine-engine.wasm: ' + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

// The address's parameters as the engine reads them: name=value lines.
function addressQuery() {
  const lines = [];
  for (const [name, value] of new URLSearchParams(location.search)) lines.push(name + '=' + value);
  return lines.join('\n');
}

async function start() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fatal('This browser has no WebAssembly, which Halvarine\'s engine needs. Any current browser has it: ' +
          'Firefox, Chromium, Safari or Edge from 2018 on, with WebAssembly not switched off.');
    return;
  }
  if (typeof Worker !== 'function') {
    fatal('This browser cannot run Web Workers, which Halvarine runs its engine in.');
    return;
  }
  buildControls();
  bindEvents();
  let wasm;
  try {
    wasm = await engineBytes();
    state.worker = makeWorker();
  } catch (error) {
    fatal('The engine could not be loaded: ' + error.message);
    return;
  }
  state.worker.onmessage = (event) => receive(event.data);
  state.worker.onerror = (event) => fatal('The engine stopped: ' + (event.message || 'an error in its worker'));
  state.worker.postMessage({ type: 'init', wasm }, [wasm.buffer]);
}

// ---- Messages from the worker -------------------------------------------

function receive(m) {
  switch (m.type) {
    case 'ready':
      buildModelControls(m.options);
      send({ type: 'open', query: addressQuery() });
      sendSize();
      break;
    case 'opened':
      showProblems(m.problems);
      break;
    case 'seeding':
      // Until the run's first frame replaces it, as a restart's seeding too.
      $('title').textContent = `seeding the ${m.width} × ${m.height} world: ${Math.floor(m.share * 100)}%`;
      break;
    case 'frame':
      // Only the newest frame is drawn, at the screen's next refresh; every
      // frame is acknowledged so that the worker sends more.
      if (state.pending) send({ type: 'ack' });
      else requestAnimationFrame(drawPending);
      state.pending = m;
      break;
    case 'action':
      if (m.action === ACTION.Save) savePng();
      if (m.action === ACTION.Quit && state.info && state.info.state === 'running') act(ACTION.TogglePause);
      break;
    case 'file': case 'seed': case 'ensemble': {
      const resolve = state.requests.get(m.request);
      state.requests.delete(m.request);
      if (resolve) resolve(m);
      break;
    }
    case 'log':
      console.log(m.line);
      break;
    case 'error':
      fatal('The engine stopped: ' + m.message);
      break;
  }
}

function send(message, transfer) { if (state.worker) state.worker.postMessage(message, transfer || []); }
function ask(message) {
  const request = state.nextRequest++;
  return new Promise((resolve) => { state.requests.set(request, resolve); send({ ...message, request }); });
}
function act(action) { send({ type: 'act', action }); }

function showProblems(problems) {
  state.problems = problems;
  const list = $('problems');
  list.replaceChildren(...problems.map((p) => Object.assign(document.createElement('li'), { textContent: p })));
  list.hidden = problems.length === 0;
}

// ---- Drawing ---------------------------------------------------------------

function putImage(canvas, image) {
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
  }
  const ratio = window.devicePixelRatio || 1;
  if (canvas.id === 'grid') {
    canvas.style.width = image.width / ratio + 'px';
    canvas.style.height = image.height / ratio + 'px';
  }
  if (image.width > 0 && image.height > 0) {
    const data = new ImageData(new Uint8ClampedArray(image.bytes.buffer), image.width, image.height);
    canvas.getContext('2d').putImageData(data, 0, 0);
  }
}

function drawPending() {
  const frame = state.pending;
  state.pending = null;
  const started = performance.now();
  draw(frame);
  send({ type: 'ack' });
  state.lastFrameMs = { worker: frame.paintMs, page: performance.now() - started };
}

let lastAddress = '';
function draw(frame) {
  const info = frame.info;
  const first = state.info === null;
  state.info = info;
  if (frame.grid) putImage($('grid'), frame.grid);
  if (frame.chart) putImage($('chart'), frame.chart);
  $('line').textContent = info.line;
  const status = $('status');
  if (status.children.length !== info.status.length)
    status.replaceChildren(...info.status.map(() => document.createElement('li')));
  info.status.forEach((line, i) => { if (status.children[i].textContent !== line) status.children[i].textContent = line; });
  $('title').textContent = info.title;
  document.title = 'Halvarine - seed ' + info.seed + ' - step ' + info.step;
  $('cell').textContent = frame.cell.join('\n');
  const message = $('message');
  message.textContent = info.message + (info.detail ? '\n' + info.detail : '');
  message.classList.toggle('error', info.messageIsError);
  $('speed').textContent = info.speed;
  $('chart-step').textContent = 'step ' + info.step;
  $('play').textContent = info.state === 'running' ? 'Pause' : 'Play';
  document.body.dataset.step = info.step;
  document.body.dataset.state = info.state;
  updateThreshold(info);
  if (first) fillForm(info);
  const address = linkFor(info);
  $('link').value = address;
  // The address bar follows a run that stands still; a running one would
  // flood the browser's history API.
  if (info.state !== 'running' && address !== lastAddress) {
    lastAddress = address;
    try { history.replaceState(null, '', '?' + info.query); } catch (error) { /* some file:// pages refuse */ }
  }
  state.framesDrawn++;
}

function linkFor(info) { return location.href.split(/[?#]/)[0] + '?' + info.query; }

// ---- Controls ----------------------------------------------------------------

function buildModelControls(rows) {
  state.options = rows;
  modelControls = rows.map(controlOf);
  const box = $('controls');
  for (const control of modelControls) {
    const id = 'model-' + control.name;
    const label = Object.assign(document.createElement('label'), { htmlFor: id, textContent: control.label });
    let input;
    if (control.kind === 'select') {
      input = document.createElement('select');
      for (const choice of control.choices) input.append(new Option(choice, choice));
    } else {
      input = document.createElement('input');
      input.type = control.kind === 'flag' ? 'checkbox' : control.kind;
      for (const key of ['min', 'max', 'step']) if (key in control) input[key] = control[key];
      if (control.hint) input.placeholder = control.hint;
      if (control.kind === 'number') input.inputMode = 'decimal';
    }
    input.id = id;
    input.name = control.name;
    if (control.hint) input.title = control.hint;
    box.append(label, input);
  }
}

function buildControls() {
  const row = $('threshold-row');
  const label = Object.assign(document.createElement('label'), { htmlFor: 'threshold', textContent: 'Threshold' });
  const range = Object.assign(document.createElement('input'), { type: 'range', id: 'threshold', min: 0, step: 1 });
  range.title = 'the ratios that change some verdict, as ] and [ move; from the next step on';
  const output = Object.assign(document.createElement('output'), { id: 'threshold-value', htmlFor: 'threshold' });
  row.append(label, range, output);
}

// The live threshold: one rung of the ladder for the neighbourhood's size.
let thresholdDragging = false;
function updateThreshold(info) {
  const range = $('threshold');
  range.max = info.rungs.length - 1;
  // The rung that gives the same verdicts: the smallest at or above the threshold.
  const value = Math.max(info.threshold[0], info.threshold[1]);
  let rung = info.rungs.findIndex((r) => r >= value - 1e-12);
  if (rung < 0) rung = info.rungs.length - 1;
  if (!thresholdDragging) range.value = rung;
  $('threshold-value').textContent = info.thresholdText;
  range.setAttribute('aria-valuetext', info.thresholdText);
}

// The form shows the model the run was started with.
function fillForm(info) {
  const given = new URLSearchParams(info.query);
  for (const control of modelControls) {
    const input = $('model-' + control.name);
    const value = given.has(control.name) ? given.get(control.name) : control.value;
    if (control.kind === 'flag') input.checked = given.has(control.name) && value !== '0';
    else input.value = value;
  }
  $('seed').value = info.seed;
}

function formQuery(seed) {
  const lines = ['seed=' + seed];
  for (const control of modelControls) {
    const input = $('model-' + control.name);
    if (control.kind === 'flag') {
      if (input.checked) lines.push(control.name + '=1');
    } else if (input.value.trim() !== control.value) {
      lines.push(control.name + '=' + input.value.trim());
    }
  }
  if (state.info && state.info.state !== 'running') lines.push('paused=1');
  return lines.join('\n');
}

async function startFromForm(event) {
  event.preventDefault();
  const typed = $('seed').value.trim();
  const answer = await ask({ type: 'seed', text: typed });
  if (answer.seed < 0) {
    showProblems(['seed=' + typed + ': neither a second from 0 to 4294967295 nor a UTC date YYYY-MM-DD HH:MM:SS']);
    $('seed').focus();
    return;
  }
  const query = formQuery(answer.seed);
  state.info = null;  // refill the form from the run the engine made
  send({ type: 'open', query });
}

function download(name, blob) {
  const a = Object.assign(document.createElement('a'), { href: URL.createObjectURL(blob), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}
async function savePng() {
  const info = state.info;
  const m = await ask({ type: 'png' });
  download('halvarine-' + info.seed + '-' + info.step + '.png', new Blob([m.bytes], { type: m.mime }));
}
async function saveCsv() {
  const info = state.info;
  const m = await ask({ type: 'csv' });
  download('halvarine-' + info.seed + '-' + info.step + '.csv', new Blob([m.text], { type: m.mime }));
}
async function copyLink() {
  const field = $('link');
  try {
    await navigator.clipboard.writeText(field.value);
    $('message').textContent = 'link copied';
  } catch (error) {
    field.focus();
    field.select();
    $('message').textContent = 'link selected: copy it with Ctrl+C';
  }
}

// The grid and chart in device pixels, as large as their boxes.
function sendSize() {
  const ratio = window.devicePixelRatio || 1;
  const stage = $('stage').getBoundingClientRect();
  const chart = $('chart').getBoundingClientRect();
  send({ type: 'size',
    grid: [Math.max(1, Math.floor(stage.width * ratio)), Math.max(1, Math.floor(stage.height * ratio))],
    chart: [Math.max(1, Math.floor(chart.width * ratio)), Math.max(1, Math.floor(chart.height * ratio))] });
}

function pointerAt(event) {
  const canvas = $('grid');
  const box = canvas.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return null;
  return [Math.floor((event.clientX - box.left) * canvas.width / box.width),
          Math.floor((event.clientY - box.top) * canvas.height / box.height)];
}

// A key as the viewer's key map reads it: its unshifted character, or an arrow or Esc.
function keyFor(event) {
  if (event.key === 'ArrowLeft') return { key: KEY.Left, character: 0 };
  if (event.key === 'ArrowRight') return { key: KEY.Right, character: 0 };
  if (event.key === 'Escape') return { key: KEY.Escape, character: 0 };
  if (event.key.length === 1 && event.key.charCodeAt(0) < 127) {
    return { key: KEY.Character, character: event.key.toLowerCase().charCodeAt(0) };
  }
  return null;
}

function bindEvents() {
  for (const button of document.querySelectorAll('[data-action]'))
    button.addEventListener('click', () => act(Number(button.dataset.action)));
  $('model').addEventListener('submit', startFromForm);
  $('save-png').addEventListener('click', savePng);
  $('save-csv').addEventListener('click', saveCsv);
  $('copy-link').addEventListener('click', copyLink);
  const range = $('threshold');
  range.addEventListener('pointerdown', () => { thresholdDragging = true; });
  range.addEventListener('pointerup', () => { thresholdDragging = false; });
  range.addEventListener('input', () => {
    const rung = state.info.rungs[Number(range.value)];
    $('threshold-value').textContent = state.info.rungTexts[Number(range.value)];
    send({ type: 'threshold', value: rung });
  });
  const grid = $('grid');
  grid.addEventListener('pointermove', (event) => send({ type: 'hover', at: pointerAt(event) }));
  grid.addEventListener('pointerdown', (event) => send({ type: 'hover', at: pointerAt(event) }));
  grid.addEventListener('pointerleave', (event) => {
    if (event.pointerType === 'mouse') send({ type: 'hover', at: null });
  });
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const target = event.target;
    // Keys typed into a field are the field's; a button or the slider gets the viewer's keys except its own.
    if (target.matches('input:not([type=range]):not([type=checkbox]), select, textarea')) return;
    if (target.matches('button, [type=checkbox]') && (event.key === ' ' || event.key === 'Enter')) return;
    if (target.matches('[type=range]') && event.key.startsWith('Arrow')) return;
    const key = keyFor(event);
    if (!key) return;
    event.preventDefault();
    send({ type: 'key', ...key, shift: event.shiftKey, repeat: event.repeat });
  });
  new ResizeObserver(sendSize).observe($('stage'));
  new ResizeObserver(sendSize).observe($('chart'));
  window.addEventListener('resize', sendSize);
}

start();
