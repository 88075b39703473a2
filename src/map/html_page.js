(function () {
  'use strict';
  var pane = document.getElementById('karte');
  var svg = pane.querySelector('svg');
  var W = parseFloat(svg.getAttribute('width')), H = parseFloat(svg.getAttribute('height'));
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  svg.setAttribute('preserveAspectRatio', 'xMinYMin meet');
  var NS = 'http://www.w3.org/2000/svg';
  var reports = JSON.parse(document.getElementById('berichte').textContent);
  var calls = Object.keys(reports).sort();
  var bericht = document.getElementById('bericht');
  var meldung = document.getElementById('meldung');
  var hint = bericht.textContent;
  var fitBox = svg.getAttribute('data-fit').split(' ').map(Number);
  var view = {x: 0, y: 0, s: 1}, fitScale = 1;
  // The pane's size when the view was last set, and whether the view is still the whole map.
  var paneW = 0, paneH = 0, whole = true;
  var chosen = null, ring = null;
  var GROUP = 36;  // screen pixels: places nearer than this to a busier one join its group

  // Stations by call, and the places they stand on (stations sharing a position spread around
  // it at a constant distance on the screen).
  var byCall = {}, places = [], placeAt = {};
  (function () {
    var degree = {};
    svg.querySelectorAll('g.links line[data-from]').forEach(function (l) {
      var a = l.getAttribute('data-from'), b = l.getAttribute('data-to');
      degree[a] = (degree[a] || 0) + 1;
      degree[b] = (degree[b] || 0) + 1;
    });
    svg.querySelectorAll('g.stations use[data-call]').forEach(function (u, i) {
      var call = u.getAttribute('data-call');
      var x = parseFloat(u.getAttribute('x')), y = parseFloat(u.getAttribute('y'));
      var cx = u.hasAttribute('data-cx') ? parseFloat(u.getAttribute('data-cx')) : x;
      var cy = u.hasAttribute('data-cy') ? parseFloat(u.getAttribute('data-cy')) : y;
      var st = {call: call, el: u, cx: cx, cy: cy, ox: x - cx, oy: y - cy, x: x, y: y,
                rank: degree[call] || 0, i: i, hidden: false, extra: []};
      byCall[call] = st;
      var key = cx + ' ' + cy;
      if (!placeAt[key]) {
        placeAt[key] = {x: cx, y: cy, members: [], rank: 0, i: places.length};
        places.push(placeAt[key]);
      }
      placeAt[key].members.push(st);
      placeAt[key].rank += st.rank;
      st.place = placeAt[key];
    });
    svg.querySelectorAll('circle.ring[data-call], circle.kritisch[data-call], line.bein[data-call]')
      .forEach(function (e) {
        var st = byCall[e.getAttribute('data-call')];
        if (st) st.extra.push(e);
      });
  })();
  var byRank = places.slice().sort(function (a, b) { return b.rank - a.rank || a.i - b.i; });
  var routeCalls = {};
  svg.querySelectorAll('circle.ring[data-call]').forEach(function (c) {
    routeCalls[c.getAttribute('data-call')] = true;
  });
  var symbols = Array.prototype.slice.call(svg.querySelectorAll('defs > g[id]'));
  var labels = svg.querySelector('g.labels');
  var groupLayer = document.createElementNS(NS, 'g');
  groupLayer.setAttribute('class', 'gruppen');
  labels.parentNode.insertBefore(groupLayer, labels);
  var weakSwitch = document.getElementById('schwach');
  var groups = [];
  var labelledAt = null, relabelPending = false;

  function apply() {
    paneW = pane.clientWidth;
    paneH = pane.clientHeight;
    var w = paneW / view.s, h = paneH / view.s;
    svg.setAttribute('viewBox', view.x + ' ' + view.y + ' ' + w + ' ' + h);
    if (view.s !== labelledAt && !relabelPending) {
      relabelPending = true;
      window.requestAnimationFrame(relabel);
    }
  }
  // Calls are upper-cased as the viewer does it, a to z only: a sharp s stays what it is
  // (toUpperCase would make it SS, which names no call).
  function upcase(t) {
    return t.replace(/[a-z]+/g, function (w) { return w.toUpperCase(); });
  }
  function escapeText(t) {
    return t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  // Always shown on their own: the chosen station, the route's and, while shown, the weak ones.
  function single(place) {
    var weak = weakSwitch && weakSwitch.checked;
    return place.members.some(function (st) {
      return st.call === chosen || routeCalls[st.call] ||
             (weak && st.extra.some(function (e) { return e.tagName === 'circle' &&
                                                          e.getAttribute('class') === 'kritisch'; }));
    });
  }
  // Places nearer than GROUP pixels on the screen to a busier one join its group.
  function group(k) {
    var r = GROUP * k, cell = new Map(), out = [];
    function key(cx, cy) { return cx * 1000003 + cy; }
    byRank.forEach(function (p) {
      p.group = null;
      if (single(p)) return;
      var c = key(Math.floor(p.x / r), Math.floor(p.y / r));
      if (!cell.has(c)) cell.set(c, []);
      cell.get(c).push(p);
    });
    byRank.forEach(function (p) {
      if (p.group || single(p)) return;
      var g = {places: [p], x: p.x, y: p.y, count: p.members.length};
      p.group = g;
      var gx = Math.floor(p.x / r), gy = Math.floor(p.y / r);
      for (var dx = -1; dx <= 1; ++dx)
        for (var dy = -1; dy <= 1; ++dy) {
          var list = cell.get(key(gx + dx, gy + dy)) || [];
          list.forEach(function (q) {
            if (q.group || Math.abs(q.x - p.x) >= r || Math.abs(q.y - p.y) >= r) return;
            q.group = g;
            g.places.push(q);
            g.count += q.members.length;
          });
        }
      if (g.places.length > 1) out.push(g);
      else p.group = null;
    });
    out.forEach(function (g) {
      var sx = 0, sy = 0;
      g.places.forEach(function (p) { sx += p.x; sy += p.y; });
      g.x = sx / g.places.length;
      g.y = sy / g.places.length;
    });
    return out;
  }
  function relabel() {
    relabelPending = false;
    labelledAt = view.s;
    // Symbols, rings and spread stations keep their size on the screen at every zoom; lines
    // keep their width (non-scaling strokes).
    var k = 1 / view.s;
    symbols.forEach(function (g) { g.setAttribute('transform', 'scale(' + k + ')'); });
    groups = group(k);
    var hiddenNow = {};
    groups.forEach(function (g) {
      g.places.forEach(function (p) {
        p.members.forEach(function (st) { hiddenNow[st.call] = true; });
      });
    });
    places.forEach(function (p) {
      p.members.forEach(function (st) {
        var hide = !!hiddenNow[st.call];
        st.x = st.cx + st.ox * k;
        st.y = st.cy + st.oy * k;
        if (st.ox || st.oy) {
          st.el.setAttribute('x', st.x);
          st.el.setAttribute('y', st.y);
        }
        if (hide !== st.hidden) st.el.style.display = hide ? 'none' : '';
        st.hidden = hide;
        st.extra.forEach(function (e) {
          if (e.tagName === 'line') {
            e.setAttribute('x2', st.x);
            e.setAttribute('y2', st.y);
          } else {
            e.setAttribute('cx', st.x);
            e.setAttribute('cy', st.y);
            e.setAttribute('r', (e.getAttribute('class') === 'ring' ? 10 : 11) * k);
          }
          e.style.display = hide ? 'none' : '';
        });
      });
    });
    var parts = [];
    groups.forEach(function (g, i) {
      var r = g.count >= 100 ? 15 : g.count >= 10 ? 13 : 11;
      parts.push('<g class="gruppe" data-gruppe="' + i + '" transform="translate(' + g.x + ' ' +
                 g.y + ') scale(' + k + ')"><circle r="' + r + '"/><text y="4">' + g.count +
                 '</text></g>');
    });
    groupLayer.innerHTML = parts.join('');
    if (ring && chosen && byCall[chosen]) {
      ring.setAttribute('cx', byCall[chosen].x);
      ring.setAttribute('cy', byCall[chosen].y);
      ring.setAttribute('r', 13 * k);
    }
    placeLabels(k);
  }
  // Calls where they find room, at a constant size on the screen: the chosen station first, then
  // the busiest; right, left, above, below, never over a label placed before, a station or a
  // group.
  function placeLabels(k) {
    var h = 13 * k, cell = 40 * k, grid = new Map(), out = [];
    function key(cx, cy) { return cx * 1000003 + cy; }
    function each(b, f) {
      for (var cx = Math.floor(b[0] / cell); cx <= Math.floor(b[2] / cell); ++cx)
        for (var cy = Math.floor(b[1] / cell); cy <= Math.floor(b[3] / cell); ++cy)
          if (f(key(cx, cy)) === false) return;
    }
    function add(b) {
      each(b, function (c) {
        if (!grid.has(c)) grid.set(c, []);
        grid.get(c).push(b);
      });
    }
    function free(b) {
      var ok = true;
      each(b, function (c) {
        var list = grid.get(c) || [];
        for (var j = 0; j < list.length; ++j) {
          var o = list[j];
          if (b[0] < o[2] && o[0] < b[2] && b[1] < o[3] && o[1] < b[3]) {
            ok = false;
            return false;
          }
        }
      });
      return ok;
    }
    var r = 7 * k, shown = [];
    places.forEach(function (p) {
      p.members.forEach(function (st) {
        if (st.hidden) return;
        add([st.x - r, st.y - r, st.x + r, st.y + r]);
        shown.push(st);
      });
    });
    groups.forEach(function (g) {
      var gr = 16 * k;
      add([g.x - gr, g.y - gr, g.x + gr, g.y + gr]);
    });
    shown.sort(function (a, b) {
      return (b.call === chosen) - (a.call === chosen) || b.rank - a.rank || a.i - b.i;
    });
    shown.forEach(function (st) {
      var w = (6.6 * st.call.length + 2) * k, g = r + 2 * k;
      var at = [[st.x + g, st.y - h / 2], [st.x - g - w, st.y - h / 2],
                [st.x - w / 2, st.y - g - h], [st.x - w / 2, st.y + g]];
      for (var p = 0; p < 4; ++p) {
        var b = [at[p][0], at[p][1], at[p][0] + w, at[p][1] + h];
        if (!free(b)) continue;
        add(b);
        out.push('<text x="' + (b[0] + k) + '" y="' + (b[3] - h * 0.2) + '" data-call="' +
                 escapeText(st.call).replace(/"/g, '&quot;') + '">' + escapeText(st.call) +
                 '</text>');
        break;
      }
    });
    labels.innerHTML = out.join('');
    labels.setAttribute('style', 'font-size:' + 11 * k + 'px');
    labels.setAttribute('data-zoom', String(view.s));
  }
  // The whole network (or the region asked for) fills the map pane.
  function fit() {
    var pad = 24, bw = Math.max(fitBox[2] - fitBox[0], 1), bh = Math.max(fitBox[3] - fitBox[1], 1);
    fitScale = Math.max(0.02, Math.min((pane.clientWidth - 2 * pad) / bw,
                                       (pane.clientHeight - 2 * pad) / bh));
    view.s = fitScale;
    view.x = (fitBox[0] + fitBox[2]) / 2 - pane.clientWidth / 2 / view.s;
    view.y = (fitBox[1] + fitBox[3]) / 2 - pane.clientHeight / 2 / view.s;
    apply();
    whole = true;
    relabel();  // at once: the first picture shows the calls for its zoom
  }
  // A pane of another size (the window resized, or enlarged by the browser after the first
  // layout): the whole map fitted anew, else the point at the pane's centre kept there.
  function resized() {
    if (pane.clientWidth === paneW && pane.clientHeight === paneH) return;
    if (whole) {
      fit();
      return;
    }
    var x = view.x + paneW / 2 / view.s, y = view.y + paneH / 2 / view.s;
    view.x = x - pane.clientWidth / 2 / view.s;
    view.y = y - pane.clientHeight / 2 / view.s;
    apply();
  }
  function limit(s) { return Math.max(fitScale / 8, Math.min(Math.max(60, fitScale * 8), s)); }
  function zoom(f, cx, cy) {
    var wx = view.x + cx / view.s, wy = view.y + cy / view.s;
    view.s = limit(view.s * f);
    view.x = wx - cx / view.s;
    view.y = wy - cy / view.s;
    whole = false;
    apply();
  }
  function pan(dx, dy) {
    view.x -= dx / view.s;
    view.y -= dy / view.s;
    whole = false;
    apply();
  }
  function show(call) {
    if (!call) {
      bericht.textContent = hint;
      return;
    }
    var text = reports[call];
    if (text === undefined || text === '') text = call + ': kein Bericht vorhanden.';
    if (!byCall[call]) text += '\n(ohne Locator: nicht auf der Karte)';
    bericht.textContent = text;
  }
  function showGroup(g) {
    var names = [];
    g.places.forEach(function (p) {
      p.members.forEach(function (st) { names.push(st.call); });
    });
    names.sort();
    bericht.textContent = g.count + ' Stationen: ' + names.join(', ') +
                          '\n(anklicken oder hineinzoomen, um sie einzeln zu sehen)';
  }
  // The zoom at which a station stands apart from every other place, so that its symbol and its
  // call can be seen.
  function apartScale(st) {
    var d = Infinity;
    places.forEach(function (p) {
      if (p === st.place) return;
      d = Math.min(d, Math.max(Math.abs(p.x - st.cx), Math.abs(p.y - st.cy)));
    });
    return d === Infinity ? 0 : 1.3 * (GROUP + 8) / d;
  }
  function centreOn(x, y) {
    view.x = x - pane.clientWidth / 2 / view.s;
    view.y = y - pane.clientHeight / 2 / view.s;
    whole = false;
    apply();
  }
  function choose(call, centre) {
    chosen = call;
    show(call);
    if (ring) ring.remove();
    ring = null;
    var st = byCall[call];
    if (!st) return;
    ring = document.createElementNS(NS, 'circle');
    ring.setAttribute('class', 'wahl');
    svg.insertBefore(ring, labels);
    if (centre) {
      view.s = limit(Math.max(view.s, fitScale * 2, apartScale(st)));
      centreOn(st.cx + st.ox / view.s, st.cy + st.oy / view.s);
    }
    relabel();
  }
  function zoomToGroup(g) {
    var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    g.places.forEach(function (p) {
      x0 = Math.min(x0, p.x); y0 = Math.min(y0, p.y);
      x1 = Math.max(x1, p.x); y1 = Math.max(y1, p.y);
    });
    var s = Math.min((pane.clientWidth - 120) / Math.max(x1 - x0, 1e-6),
                     (pane.clientHeight - 120) / Math.max(y1 - y0, 1e-6));
    view.s = limit(Math.max(view.s * 2, Math.min(s, view.s * 8)));
    centreOn((x0 + x1) / 2, (y0 + y1) / 2);
  }
  function stationAt(target) {
    var el = target && target.closest ? target.closest('g.stations use[data-call]') : null;
    return el ? el.getAttribute('data-call') : null;
  }
  function groupAt(target) {
    var el = target && target.closest ? target.closest('g.gruppe') : null;
    return el ? groups[parseInt(el.getAttribute('data-gruppe'), 10)] : null;
  }

  pane.addEventListener('mouseover', function (e) {
    var call = stationAt(e.target), g = groupAt(e.target);
    if (call) show(call);
    else if (g) showGroup(g);
  });
  pane.addEventListener('mouseout', function (e) {
    if (stationAt(e.target) || groupAt(e.target)) show(chosen);
  });
  var drag = null;
  pane.addEventListener('pointerdown', function (e) {
    drag = {x: e.clientX, y: e.clientY, moved: false};
    pane.focus();
  });
  window.addEventListener('pointermove', function (e) {
    if (!drag) return;
    var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 4) return;
    drag.moved = true;
    pane.classList.add('zieht');
    pan(dx, dy);
    drag.x = e.clientX;
    drag.y = e.clientY;
  });
  window.addEventListener('pointerup', function (e) {
    if (drag && !drag.moved) {
      var call = stationAt(e.target), g = groupAt(e.target);
      if (call) choose(call, false);
      else if (g) zoomToGroup(g);
    }
    drag = null;
    pane.classList.remove('zieht');
  });
  pane.addEventListener('wheel', function (e) {
    e.preventDefault();
    var r = pane.getBoundingClientRect();
    zoom(e.deltaY < 0 ? 1.25 : 0.8, e.clientX - r.left, e.clientY - r.top);
  }, {passive: false});
  document.addEventListener('keydown', function (e) {
    if (e.target && e.target.tagName === 'INPUT') return;
    var step = 60, cx = pane.clientWidth / 2, cy = pane.clientHeight / 2;
    switch (e.key) {
      case 'ArrowLeft': pan(step, 0); break;
      case 'ArrowRight': pan(-step, 0); break;
      case 'ArrowUp': pan(0, step); break;
      case 'ArrowDown': pan(0, -step); break;
      case '+': case '=': zoom(1.25, cx, cy); break;
      case '-': case '_': zoom(0.8, cx, cy); break;
      case '0': fit(); break;
      default: return;
    }
    e.preventDefault();
  });
  document.getElementById('suche').addEventListener('submit', function (e) {
    e.preventDefault();
    var q = upcase(document.getElementById('call').value.trim());
    meldung.textContent = '';
    if (!q) return;
    var found = reports.hasOwnProperty(q) ? q : null;
    for (var i = 0; !found && i < calls.length; ++i)
      if (calls[i].indexOf(q) === 0) found = calls[i];
    if (!found) {
      meldung.textContent = 'Call nicht gefunden: ' + q;
      return;
    }
    choose(found, true);
  });
  if (weakSwitch) {
    var showWeak = function () {
      pane.classList.toggle('schwach-an', weakSwitch.checked);
      relabel();
    };
    weakSwitch.addEventListener('change', showWeak);
    pane.classList.toggle('schwach-an', weakSwitch.checked);
  }
  window.addEventListener('resize', resized);
  fit();
  // hopwatch-karte.html#CALL opens with that station chosen, centred and near enough to read.
  var wanted = '';
  try {
    wanted = upcase(decodeURIComponent(location.hash.slice(1)));
  } catch (e) {
    wanted = '';  // a malformed address part names no call
  }
  if (wanted && reports.hasOwnProperty(wanted)) choose(wanted, true);
  pane.setAttribute('data-bereit', '1');
})();
