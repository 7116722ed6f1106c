// The page's worker: owns the engine module (HalvarineEngine, the Emscripten
// loader placed before this script) and its one run, steps it at the run's
// pace or as fast as it goes, and sends a frame whenever the page has drawn
// the last one. The page never waits on a step.
'use strict';

let M = null;           // the engine module
let gridSize = null;    // [width, height] device pixels the grid may take
let chartSize = null;
let hover = null;       // [x, y] device pixels over the grid, or null
// Frames sent and not yet drawn: two may be on their way, so that the worker
// paints the next while the page draws the last.
const MOST_IN_FLIGHT = 2;
let inFlight = 0;
let drawn = -1;         // the version last sent
let dirty = true;       // something the version does not count changed (a size, the pointer)
let pumping = false;
let stepsSent = 0;      // steps taken since the last frame

// Steps a turn at full speed: short enough that a frame or a click waits
// little for the turn to end.
const STEP_BUDGET_MS = 8;

const channel = new MessageChannel();
channel.port1.onmessage = pump;

function text(ptr) { return M.UTF8ToString(ptr); }
function json(ptr) { return JSON.parse(text(ptr)); }
function withString(value, call) {
  const size = M.lengthBytesUTF8(value) + 1;
  const ptr = M._malloc(size);
  M.stringToUTF8(value, ptr, size);
  try { return call(ptr); } finally { M._free(ptr); }
}
function bytes(ptr, size = M._hv_bytes_size()) {
  return M.HEAPU8.slice(ptr, ptr + size);
}

function schedule() {
  if (pumping || !M || !M._hv_wants_steps()) return;
  pumping = true;
  const wait = (M._hv_next_due() - performance.now() / 1000) * 1000;
  if (wait > 1) setTimeout(() => channel.port2.postMessage(0), wait);
  else channel.port2.postMessage(0);
}

function pump() {
  pumping = false;
  stepsSent += M._hv_tick(performance.now() / 1000, STEP_BUDGET_MS);
  sendFrame();
  schedule();
}

function sendFrame(force) {
  const version = M._hv_version();
  if (!force && (inFlight >= MOST_IN_FLIGHT || (version === drawn && !dirty))) return;
  const started = performance.now();
  const frame = { type: 'frame', info: json(M._hv_info()), steps: stepsSent };
  const transfer = [];
  if (gridSize) {
    const ptr = M._hv_grid(gridSize[0], gridSize[1]);
    frame.grid = { bytes: bytes(ptr, M._hv_image_bytes()), ...json(M._hv_image_size()) };
    transfer.push(frame.grid.bytes.buffer);
  }
  if (chartSize) {
    const ptr = M._hv_chart(chartSize[0], chartSize[1]);
    frame.chart = { bytes: bytes(ptr, M._hv_image_bytes()), width: chartSize[0], height: chartSize[1] };
    transfer.push(frame.chart.bytes.buffer);
  }
  frame.cell = json(hover ? M._hv_cell(hover[0], hover[1]) : M._hv_cell(-1, -1));
  frame.paintMs = performance.now() - started;  // for the page's measurements
  drawn = version;
  dirty = false;
  inFlight++;
  stepsSent = 0;
  postMessage(frame, transfer);
}

const handlers = {
  async init(m) {
    M = await HalvarineEngine({
      wasmBinary: m.wasm,
      print: (line) => postMessage({ type: 'log', line }),
      printErr: (line) => postMessage({ type: 'log', line }),
      // Called from inside a seeding, which holds the worker: the page, free,
      // shows it at once.
      onSeeding: (share, width, height) => postMessage({ type: 'seeding', share, width, height }),
    });
    postMessage({ type: 'ready', options: json(M._hv_options()) });
  },
  open(m) {
    const problems = withString(m.query, (ptr) => json(M._hv_open(ptr)));
    postMessage({ type: 'opened', problems });
    dirty = true;
  },
  size(m) { gridSize = m.grid; chartSize = m.chart; dirty = true; },
  hover(m) { hover = m.at; dirty = true; },
  ack() { inFlight = Math.max(0, inFlight - 1); },
  act(m) { M._hv_act(m.action); dirty = true; },
  key(m) {
    const action = M._hv_key(m.key, m.character, m.shift ? 1 : 0, m.repeat ? 1 : 0);
    if (action) postMessage({ type: 'action', action });
    dirty = true;
  },
  threshold(m) { M._hv_set_threshold(m.value); dirty = true; },
  png(m) {
    const data = bytes(M._hv_png());
    postMessage({ type: 'file', request: m.request, bytes: data, mime: 'image/png' }, [data.buffer]);
  },
  csv(m) {
    postMessage({ type: 'file', request: m.request, text: text(M._hv_csv()), mime: 'text/csv' });
  },
  seed(m) {
    postMessage({ type: 'seed', request: m.request, seed: withString(m.text, (ptr) => M._hv_parse_seed(ptr)) });
  },
  ensemble(m) {
    const started = performance.now();
    const csv = text(M._hv_ensemble(m.from, m.count, m.maxFrames));
    postMessage({ type: 'ensemble', request: m.request, csv, seconds: (performance.now() - started) / 1000 });
  },
};

onmessage = async (event) => {
  const m = event.data;
  try {
    await handlers[m.type](m);
    if (M && m.type !== 'init') {
      sendFrame(m.type === 'open');
      schedule();
    }
  } catch (error) {
    postMessage({ type: 'error', message: String(error && error.message || error) });
  }
};
