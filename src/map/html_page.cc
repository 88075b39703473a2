#include "map/html_page.h"

#include <nlohmann/json.hpp>

#include "common/console.h"

namespace hop {

namespace {

const char kStyle[] = R"CSS(
html,body{margin:0;height:100%;overflow:hidden;font-family:"DejaVu Sans",Arial,sans-serif;
  background:#ffffff;color:#202020}
#karte{position:absolute;left:0;top:0;right:486px;bottom:0;overflow:hidden;cursor:grab;
  background:#ffffff;outline:none}
#karte.zieht{cursor:grabbing}
#karte svg{display:block;width:100%;height:100%}
#seite{position:absolute;right:0;top:0;bottom:0;width:470px;padding:8px;overflow:auto;
  border-left:1px solid #c8c8c0;background:#fbfbf8;font-size:13px}
#seite h1{font-size:17px;margin:4px 0 6px}
#suche{display:flex;gap:6px;margin:8px 0}
#suche input{flex:1;font:inherit;padding:3px 5px;text-transform:uppercase}
#meldung{min-height:1.2em;margin:2px 0;color:#a02020}
pre{font-family:"DejaVu Sans Mono","Liberation Mono",monospace;font-size:11px;
  white-space:pre-wrap;overflow-x:auto;background:#ffffff;border:1px solid #e0e0d8;padding:6px;margin:6px 0}
.hilfe{color:#606060;font-size:12px}
.wahl{fill:none;stroke:#000000;stroke-width:2;pointer-events:none}
)CSS";

const char kScript[] = R"JS(
(function () {
  'use strict';
  var pane = document.getElementById('karte');
  var svg = pane.querySelector('svg');
  var W = parseFloat(svg.getAttribute('width')), H = parseFloat(svg.getAttribute('height'));
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  svg.setAttribute('preserveAspectRatio', 'xMinYMin meet');
  var reports = JSON.parse(document.getElementById('berichte').textContent);
  var calls = Object.keys(reports).sort();
  var bericht = document.getElementById('bericht');
  var meldung = document.getElementById('meldung');
  var hint = bericht.textContent;
  var view = {x: 0, y: 0, s: 1};
  var chosen = null, ring = null;

  function apply() {
    var w = pane.clientWidth / view.s, h = pane.clientHeight / view.s;
    svg.setAttribute('viewBox', view.x + ' ' + view.y + ' ' + w + ' ' + h);
    if (view.s !== labelledAt && !relabelPending) {
      relabelPending = true;
      window.requestAnimationFrame(relabel);
    }
  }

  // Calls at every zoom: the drawing's own labels are placed for its own size; at any other
  // zoom they are placed anew (the same greedy rule: right, left, above, below, never over a
  // label placed before or a station) at a constant size on the screen.
  var labels = svg.querySelector('g.labels');
  var ownLabels = labels.innerHTML;
  var mapHeight = parseFloat(svg.getAttribute('data-map-height'));
  var labelledAt = 1, relabelPending = false;
  var symbols = Array.prototype.slice.call(svg.querySelectorAll('defs > g[id]'));
  var sites = [];
  (function () {
    var degree = {};
    svg.querySelectorAll('g.links line[data-from]').forEach(function (l) {
      var a = l.getAttribute('data-from'), b = l.getAttribute('data-to');
      degree[a] = (degree[a] || 0) + 1;
      degree[b] = (degree[b] || 0) + 1;
    });
    svg.querySelectorAll('g.stations use[data-call]').forEach(function (u, i) {
      var call = u.getAttribute('data-call');
      sites.push({call: call, x: parseFloat(u.getAttribute('x')),
                  y: parseFloat(u.getAttribute('y')), rank: degree[call] || 0, i: i});
    });
    sites.sort(function (a, b) { return b.rank - a.rank || a.i - b.i; });
  })();
  function escapeText(t) {
    return t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  function relabel() {
    relabelPending = false;
    labelledAt = view.s;
    // Symbols keep their size on the screen when zooming in and shrink with the map when
    // zooming out; lines keep their width (non-scaling strokes).
    var m = Math.min(1, 1 / view.s);
    symbols.forEach(function (g) {
      if (m < 0.99) g.setAttribute('transform', 'scale(' + m + ')');
      else g.removeAttribute('transform');
    });
    svg.querySelectorAll('circle.ring').forEach(function (c) { c.setAttribute('r', 10 * m); });
    if (ring) ring.setAttribute('r', 13 * m);
    if (Math.abs(view.s - 1) < 0.01) {
      labels.innerHTML = ownLabels;
      labels.removeAttribute('style');
      labels.removeAttribute('data-zoom');
      return;
    }
    var k = 1 / view.s, h = 13 * k, cell = 40 * k, grid = new Map(), out = [];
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
    var r = 7 * m;
    sites.forEach(function (s) { add([s.x - r, s.y - r, s.x + r, s.y + r]); });
    sites.forEach(function (s) {
      var w = (6.6 * s.call.length + 2) * k, g = r + 2 * k;
      var places = [[s.x + g, s.y - h / 2], [s.x - g - w, s.y - h / 2],
                    [s.x - w / 2, s.y - g - h], [s.x - w / 2, s.y + g]];
      for (var p = 0; p < 4; ++p) {
        var b = [places[p][0], places[p][1], places[p][0] + w, places[p][1] + h];
        if (b[0] < 0 || b[1] < 16 * k || b[2] > W || b[3] > mapHeight || !free(b)) continue;
        add(b);
        out.push('<text x="' + (b[0] + k) + '" y="' + (b[3] - h * 0.2) + '">' +
                 escapeText(s.call) + '</text>');
        break;
      }
    });
    labels.innerHTML = out.join('');
    labels.setAttribute('style', 'font-size:' + 11 * k + 'px');
    labels.setAttribute('data-zoom', String(view.s));
  }
  function fit() {
    view.s = Math.min(1, pane.clientWidth / W, pane.clientHeight / H);
    view.x = 0;
    view.y = 0;
    apply();
    relabel();  // at once: the first picture shows the calls for its zoom
  }
  function zoom(f, cx, cy) {
    var wx = view.x + cx / view.s, wy = view.y + cy / view.s;
    view.s = Math.max(0.05, Math.min(40, view.s * f));
    view.x = wx - cx / view.s;
    view.y = wy - cy / view.s;
    apply();
  }
  function pan(dx, dy) {
    view.x -= dx / view.s;
    view.y -= dy / view.s;
    apply();
  }
  function marker(call) {
    if (!call) return null;
    return svg.querySelector('g.stations use[data-call="' + CSS.escape(call) + '"]');
  }
  function show(call) {
    if (!call) {
      bericht.textContent = hint;
      return;
    }
    var text = reports[call];
    if (text === undefined || text === '') text = call + ': kein Bericht vorhanden.';
    if (!marker(call)) text += '\n(ohne Locator: nicht auf der Karte)';
    bericht.textContent = text;
  }
  function choose(call, centre) {
    chosen = call;
    show(call);
    if (ring) ring.remove();
    ring = null;
    var m = marker(call);
    if (!m) return;
    var x = parseFloat(m.getAttribute('x')), y = parseFloat(m.getAttribute('y'));
    ring = document.createElementNS('http://www.w3.org/2000/svg', 'circle');
    ring.setAttribute('class', 'wahl');
    ring.setAttribute('cx', x);
    ring.setAttribute('cy', y);
    ring.setAttribute('r', 13 * Math.min(1, 1 / view.s));
    svg.appendChild(ring);
    if (centre) {
      view.s = Math.max(view.s, 1);
      view.x = x - pane.clientWidth / 2 / view.s;
      view.y = y - pane.clientHeight / 2 / view.s;
      apply();
    }
  }
  function stationAt(target) {
    var el = target && target.closest ? target.closest('g.stations use[data-call]') : null;
    return el ? el.getAttribute('data-call') : null;
  }

  pane.addEventListener('mouseover', function (e) {
    var call = stationAt(e.target);
    if (call) show(call);
  });
  pane.addEventListener('mouseout', function (e) {
    if (stationAt(e.target)) show(chosen);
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
      var call = stationAt(e.target);
      if (call) choose(call, false);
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
    var q = document.getElementById('call').value.trim().toUpperCase();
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
  window.addEventListener('resize', apply);
  fit();
  // hopwatch-karte.html#CALL opens with that station chosen.
  var wanted = decodeURIComponent(location.hash.slice(1)).toUpperCase();
  if (wanted && reports.hasOwnProperty(wanted)) choose(wanted, true);
  pane.setAttribute('data-bereit', '1');
})();
)JS";

}  // namespace

std::string ScriptSafeJson(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

std::string RenderHtmlPage(const MapNetwork& network, const SvgMap& map, const MapRoute* route) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  nlohmann::ordered_json reports = nlohmann::ordered_json::object();
  for (const MapStation& s : network.stations)
    reports[utf8.FromCp437(s.call)] = utf8.FromCp437(s.report);
  int drawn = 0;
  for (const MapStation& s : network.stations) drawn += s.hasPosition ? 1 : 0;
  std::string page;
  page.reserve(map.svg.size() + 4096);
  page += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>Packet-Radio-Netz \xE2\x80\x93 Karte</title>\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n<body>\n<div id=\"karte\" tabindex=\"0\">\n";
  page += map.svg;
  page += "</div>\n<aside id=\"seite\">\n<h1>Packet-Radio-Netz</h1>\n<p>";
  page += std::to_string(network.stations.size()) + " Stationen (" + std::to_string(drawn) +
          " auf der Karte), " + std::to_string(network.links.size()) + " Verbindungen</p>\n";
  page +=
      "<form id=\"suche\"><input id=\"call\" type=\"search\" placeholder=\"Call suchen\" "
      "autocomplete=\"off\" spellcheck=\"false\"><button type=\"submit\">Suchen</button></form>\n"
      "<p id=\"meldung\"></p>\n"
      "<pre id=\"bericht\">Eine Station zeigen: mit der Maus darauf zeigen, anklicken oder "
      "ihr Call suchen.</pre>\n";
  if (route != nullptr) page += "<pre id=\"route\">" + XmlText(route->report, true) + "</pre>\n";
  page +=
      "<p class=\"hilfe\">Verschieben: ziehen oder Pfeiltasten. Zoomen: Mausrad oder + und -. "
      "Ganze Karte: 0.</p>\n</aside>\n<script type=\"application/json\" id=\"berichte\">";
  page += ScriptSafeJson(reports.dump());
  page += "</script>\n<script>";
  page += kScript;
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace hop
