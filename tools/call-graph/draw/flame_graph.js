// flame_graph.js: the script of call-graph's flame graphs, written into each
// SVG file that call-graph flame draws, after the data that it draws: the
// frames in the order that they stand in, each followed by those above it.
//
// It draws the frames, the widest with their names cut to fit; shows a
// frame's figures on hover; zooms into a frame on a click, its callers
// greyed below it; lights the frames whose names match a regular
// expression, and says what share of the samples they cover, each sample
// once. The search and the zoom are kept in the address, "#search=REGEX",
// "#zoom=FRAME" (the frame's number in the order of the data), joined by
// "&", so that a link shows what its sender saw.
'use strict';
(() => {
  const svgNamespace = 'http://www.w3.org/2000/svg';
  const data = JSON.parse(document.getElementById('flame-data').textContent);
  const {layout, names, depth, name, weight} = data;
  const frameSamples = data.frameSamples || weight;
  const compared = data.before !== undefined;
  const count = depth.length;
  const framesGroup = document.getElementById('frames');
  const details = document.getElementById('details');
  const matchedText = document.getElementById('matched');
  const reset = document.getElementById('reset');
  const search = document.getElementById('search');

  /* ============================== The tree ============================== */

  // Each frame's caller (-1 for the root), and the end of the frames above
  // it: those of frame i are i + 1 to end[i] - 1.
  const caller = new Int32Array(count);
  const end = new Int32Array(count);
  {
    const path = [];
    for (let i = 0; i < count; ++i) {
      while (path.length > depth[i]) {
        end[path.pop()] = i;
      }
      caller[i] = path.length > 0 ? path[path.length - 1] : -1;
      path.push(i);
    }
    while (path.length > 0) {
      end[path.pop()] = count;
    }
  }

  /* ============================== Figures =============================== */

  const percent = (part, whole) => (whole > 0 ? (100 * part) / whole : 0).toFixed(2) + '%';
  const grouped = (value) => value.toLocaleString('en-US');
  const samplesText = (value) => grouped(value) + (value === 1 ? ' sample' : ' samples');
  const plainName = (i) => names[name[i]][0];
  const wholeName = (i) => names[name[i]][1] || names[name[i]][0];
  const onlyAfter = (i) => compared && data.weightBefore[i] === 0 && data.samplesBefore[i] === 0;

  // What the line of details and the tooltip say of frame i: its whole
  // name, its samples and its share of all, and of the frame zoomed into;
  // for a difference, its figures before and the change of its share.
  function described(i) {
    if (i === 0) {
      return 'all: ' + samplesText(data.samples);
    }
    let text = wholeName(i) + ': ' + samplesText(frameSamples[i]) + ', ' +
        percent(weight[i], data.total) + ' of all';
    if (data.unit !== 'samples') {
      text += ' (' + grouped(weight[i]) + ' ' + data.unit + ')';
    }
    if (zoomed !== 0) {
      text += ', ' + percent(weight[i], weight[zoomed]) + ' of ' + plainName(zoomed);
    }
    if (compared) {
      const before = data.before;
      if (onlyAfter(i)) {
        text += '; not in the earlier recording';
      } else {
        const change = 100 * (weight[i] / data.total - data.weightBefore[i] / before.total);
        text += '; before: ' + samplesText(data.samplesBefore[i]) + ', ' +
            percent(data.weightBefore[i], before.total) + '; change: ' +
            (change >= 0 ? '+' : '\u2212') + Math.abs(change).toFixed(2) + ' points';
      }
      if (data.gone[i] > 0) {
        text += '; before, ' + samplesText(data.gone[i]) + ' in callees that it no longer has';
      }
    }
    return text;
  }

  /* ============================== Drawing =============================== */

  // The frame zoomed into (0: the whole), and the frames that the search
  // lights, by frame, or null for no search.
  let zoomed = 0;
  let lit = null;

  // The width of a character of the labels, whose font has them all alike.
  const characterWidth = (() => {
    const probe = document.createElementNS(svgNamespace, 'text');
    probe.setAttribute('class', 'label');
    probe.textContent = 'MMMMMMMMMM';
    framesGroup.append(probe);
    const width = probe.getComputedTextLength() / 10 || 7.3;
    probe.remove();
    return width;
  })();

  // The name of frame i as a box `width` wide shows it: whole, or cut with
  // "…"; nothing where fewer than three characters fit.
  function label(i, width) {
    const fits = Math.floor((width - 6) / characterWidth);
    const shown = plainName(i);
    if (fits < 3) {
      return '';
    }
    return shown.length <= fits ? shown : shown.slice(0, fits - 1) + '\u2026';
  }

  // The top of the row of frames at depth d: the root at the bottom, or
  // at the top of an icicle.
  const rowTop = (d) => layout.top +
      (layout.inverted ? d : layout.rows - 1 - d) * layout.rowHeight;

  const fillOf = compared ? (i) => data.palette[data.fill[i]] : (i) => names[name[i]][2];

  // The class of frame i's box, in the way that it is drawn.
  function frameClass(i, greyed) {
    return 'frame' + (greyed ? ' caller' : '') + (lit !== null && lit[i] ? ' match' : '') +
        (onlyAfter(i) ? ' new' : '');
  }

  // Adds frame i's box, and its label where one fits, `width` wide at x.
  function addFrame(into, i, x, width, greyed) {
    const box = document.createElementNS(svgNamespace, 'rect');
    const top = rowTop(depth[i]);
    box.setAttribute('x', x.toFixed(2));
    box.setAttribute('y', top);
    box.setAttribute('width', (width > 2 ? width - 1 : width).toFixed(2));
    box.setAttribute('height', layout.rowHeight - 1);
    box.setAttribute('fill', fillOf(i));
    box.setAttribute('class', frameClass(i, greyed));
    box.frame = i;
    box.greyed = greyed;
    into.append(box);
    const text = label(i, width);
    if (text !== '') {
      const shown = document.createElementNS(svgNamespace, 'text');
      shown.setAttribute('class', greyed ? 'label caller-label' : 'label');
      shown.setAttribute('x', (x + 3).toFixed(2));
      shown.setAttribute('y', top + layout.rowHeight - 4.5);
      shown.textContent = text;
      into.append(shown);
    }
  }

  // Draws the frame zoomed into across the whole width, the frames above
  // it in proportion, and its callers greyed across the whole width too.
  function draw() {
    const drawn = document.createDocumentFragment();
    for (let i = caller[zoomed]; i >= 0; i = caller[i]) {
      addFrame(drawn, i, layout.left, layout.width, true);
    }
    const scale = weight[zoomed] > 0 ? layout.width / weight[zoomed] : 0;
    // Where the next frame of each depth starts.
    const nextX = new Float64Array(layout.rows + 1);
    nextX[depth[zoomed]] = layout.left;
    for (let i = zoomed; i < end[zoomed]; ++i) {
      const d = depth[i];
      const x = nextX[d];
      const width = i === zoomed ? layout.width : weight[i] * scale;
      nextX[d] = x + width;
      nextX[d + 1] = x;
      addFrame(drawn, i, x, width, false);
    }
    framesGroup.replaceChildren(drawn);
    reset.setAttribute('class', zoomed === 0 ? 'hidden' : '');
  }

  /* ============================== Search ================================ */

  // The weight of the frames i to stop - 1 and above them that lie in a lit
  // frame, each sample once: a lit frame's weight holds all above it.
  function litWeight(start, stop) {
    let sum = 0;
    for (let i = start; i < stop;) {
      if (lit[i]) {
        sum += weight[i];
        i = end[i];
      } else {
        ++i;
      }
    }
    return sum;
  }

  // Lights the frames whose plain or whole names match `pattern`, and says
  // what share of the samples they cover, of the frame zoomed into too; an
  // empty pattern lights none. The root is no function, and is never lit.
  function setSearch(pattern) {
    lit = null;
    matchedText.textContent = '';
    if (pattern !== '') {
      let expression;
      try {
        expression = new RegExp(pattern);
      } catch (error) {
        matchedText.textContent = 'Not a regular expression';
      }
      if (expression !== undefined) {
        const matches = names.map(([plain, whole], n) =>
          n > 0 && (expression.test(plain) || (whole !== '' && expression.test(whole))));
        lit = new Uint8Array(count);
        for (let i = 1; i < count; ++i) {
          lit[i] = matches[name[i]] ? 1 : 0;
        }
      }
    }
    showMatched();
    for (const box of framesGroup.children) {
      if (box.frame !== undefined) {
        box.setAttribute('class', frameClass(box.frame, box.greyed));
      }
    }
  }

  function showMatched() {
    if (lit === null) {
      return;
    }
    let text = 'Matched: ' + percent(litWeight(0, count), data.total);
    if (zoomed !== 0) {
      let litBelow = false;
      for (let i = zoomed; i >= 0; i = caller[i]) {
        litBelow = litBelow || lit[i] === 1;
      }
      const inZoomed = litBelow ? weight[zoomed] : litWeight(zoomed, end[zoomed]);
      text += ' (' + percent(inZoomed, weight[zoomed]) + ' of ' + plainName(zoomed) + ')';
    }
    matchedText.textContent = text;
  }

  /* ============================== Address =============================== */

  // The search and the zoom as the address gives them; what it gives wrong
  // is left out.
  function readAddress() {
    const state = {search: '', zoom: 0};
    for (const part of location.hash.slice(1).split('&')) {
      const equals = part.indexOf('=');
      const key = part.slice(0, equals);
      let value;
      try {
        value = decodeURIComponent(part.slice(equals + 1));
      } catch (error) {
        continue;
      }
      if (equals > 0 && key === 'search') {
        state.search = value;
      } else if (equals > 0 && key === 'zoom' && /^[0-9]+$/.test(value) && Number(value) < count) {
        state.zoom = Number(value);
      }
    }
    return state;
  }

  // Keeps the search and the zoom in the address, replacing it rather than
  // adding a step to the history at each key.
  function writeAddress() {
    const parts = [];
    if (search.value !== '') {
      parts.push('search=' + encodeURIComponent(search.value));
    }
    if (zoomed !== 0) {
      parts.push('zoom=' + zoomed);
    }
    const address = parts.length > 0 ? '#' + parts.join('&') : location.pathname + location.search;
    try {
      history.replaceState(null, '', address);
    } catch (error) {
      // A browser that keeps no history of a file's address keeps none.
    }
  }

  function zoomInto(i) {
    zoomed = i;
    draw();
    showMatched();
    writeAddress();
  }

  function followAddress() {
    const state = readAddress();
    search.value = state.search;
    zoomed = state.zoom;
    draw();
    setSearch(state.search);
  }

  /* ============================== Events ================================ */

  framesGroup.addEventListener('mouseover', (event) => {
    const i = event.target.frame;
    if (i === undefined) {
      return;
    }
    const text = described(i);
    details.textContent = text;
    // The tooltip, made when first wanted, and again once the zoom changed.
    let tooltip = event.target.firstChild;
    if (tooltip === null) {
      tooltip = event.target.appendChild(document.createElementNS(svgNamespace, 'title'));
    }
    tooltip.textContent = text;
  });
  framesGroup.addEventListener('mouseout', () => {
    details.textContent = '';
  });
  // A click on a frame zooms into it; on a greyed caller, back out to it.
  framesGroup.addEventListener('click', (event) => {
    if (event.target.frame !== undefined) {
      zoomInto(event.target.frame);
    }
  });
  reset.addEventListener('click', () => zoomInto(0));
  search.addEventListener('input', () => {
    setSearch(search.value);
    writeAddress();
  });
  // Ctrl-F (Cmd-F) goes to the search box, where the browser lets the page
  // have it; Escape there ends the search.
  window.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === 'f') {
      event.preventDefault();
      search.focus();
      search.select();
    } else if (event.key === 'Escape' && document.activeElement === search) {
      search.value = '';
      setSearch('');
      writeAddress();
    }
  });
  window.addEventListener('hashchange', followAddress);

  followAddress();
})();
