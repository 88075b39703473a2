/*
 * Assembles the web page as one string: head with styles, the SVG map, a side panel with search,
 * switch, reports and legend, then the stations' reports as JSON and the script. Text reaches the
 * page in two ways: model texts in code page 437 go through XmlText or the converter, while
 * literals written straight into the markup are already UTF-8. The route and heard parts appear
 * only when there is a route or a comparison, and the base map's legend entries only when the
 * drawing contains a base map.
 */
#include "map/html_page.h"

#include <nlohmann/json.hpp>

#include "builder/check_findings.h"
#include "common/console.h"
#include "map/heard_marks.h"
#include "map/html_page_assets.h"
#include "map/route_caption.h"

namespace hop {

namespace {

// Only the word of the style is used. The look of the line comes from the class cls in the page's
// styles, which is why callers may leave colour and width empty. The word is escaped here.
std::string LegendLine(const LinkStyle& s, const std::string& cls) {
  return "<div class=\"zeile\"><svg width=\"36\" height=\"14\"><line class=\"" + cls +
         "\" x1=\"1\" y1=\"7\" x2=\"35\" y2=\"7\"/></svg>" + XmlText(s.word) + "</div>\n";
}

// Unlike LegendLine this puts word in unchanged, so the caller passes text that is already escaped
// and in UTF-8. The viewBox has its origin in the middle, so a shape drawn around 0,0 is centred.
std::string LegendSymbol(const std::string& shape, const std::string& fill,
                         const std::string& word) {
  return "<div class=\"zeile\"><svg width=\"36\" height=\"16\" viewBox=\"-18 -8 36 16\"><g "
         "fill=\"" +
         fill + "\" stroke=\"#ffffff\">" + shape + "</g></svg>" + word + "</div>\n";
}

// The legend beside the map, at the page's own size whatever the zoom: links by state, stations
// by type, the route, the base map, and the weak points with their switch.
// The switch for the weak points, with their numbers.
std::string WeakSwitch(const WeakPoints& weak, bool showWeak) {
  // The literals below are split after \xBC because a hex escape takes in every hex digit that
  // follows, and the "c" of "cke" is one.
  std::string html = "<label id=\"schalter\"><input type=\"checkbox\" id=\"schwach\"";
  if (showWeak) html += " checked";
  return html + "> Schwachstellen zeigen (" + std::to_string(weak.criticalList.size()) +
         " kritisch, " + std::to_string(weak.bridgeList.size()) +
         (weak.bridgeList.size() == 1 ? " Br\xC3\xBC"
                                        "cke)"
                                      : " Br\xC3\xBC"
                                        "cken)") +
         "</label>\n";
}

// What --heard adds beside the map: the counts, and the heard nodes and links that the lists
// lack and the map cannot draw (no position), by name.
std::string HeardPanel(const MapNetwork& n) {
  // Precondition: n.heard is set. The caller tests it.
  const MapHeard& h = *n.heard;
  std::string html = "<section id=\"gehoert\">\n<h2>Geh\xC3\xB6rt in den letzten " +
                     std::to_string(h.days) + " Tagen</h2>\n<p>";
  html += std::to_string(h.confirmed) + " best\xC3\xA4tigt, " + std::to_string(h.quiet) +
          " still, " + std::to_string(h.unjudged) + " nicht beurteilbar; " +
          Counted(static_cast<int>(h.newLinks.size()), "neuer Link", "neue Links") + ", " +
          Counted(static_cast<int>(h.newNodes.size()), "neuer Knoten", "neue Knoten") + "</p>\n";
  std::string items;
  for (const MapHeardNode& node : h.newNodes)
    items += "<li data-call=\"" + XmlText(node.call) + "\">Knoten " + XmlText(node.call) +
             (node.alias.empty() ? "" : " (Alias " + XmlText(node.alias) + ")") + "</li>\n";
  // Only links that the map could not draw are named here, though the count above includes all new
  // links.
  for (const MapHeardLink& l : h.newLinks) {
    if (h.Drawn(l, n.stations)) continue;
    items += "<li data-from=\"" + XmlText(l.callA) + "\" data-to=\"" + XmlText(l.callB) +
             "\">Link <span class=\"nb\">" + XmlText(l.callA) + " \xE2\x80\x93 " +
             XmlText(l.callB) + "</span></li>\n";
  }
  // Without items the heading and the list are left out, and only the counts remain.
  if (!items.empty())
    html +=
        "<p>Neu geh\xC3\xB6rt, ohne Position nicht auf der Karte:</p>\n<ul>\n" + items + "</ul>\n";
  return html + "</section>\n";
}

std::string Legend(const MapNetwork& n, const MapRoute* route, bool base) {
  std::string html =
      "<details id=\"legende\" open><summary>Legende</summary>\n<div class=\"spalten\">\n<div>\n";
  // The number picks the style and also names the class: 2 gives "k2". The sequence only decides
  // the order in the legend.
  for (int i : {0, 2, 5, 1, 3, 4}) html += LegendLine(LinkStyleFor(i), "k" + std::to_string(i));
  if (route != nullptr) html += LegendLine(LinkStyle{"Route", kRouteColor, 6, ""}, "route");
  if (n.heard) {
    // These words are in code page 437 (\x94 is o umlaut, \x84 is a umlaut), since LegendLine
    // passes them through XmlText.
    html += LegendLine(LinkStyle{"geh\x94rt, best\x84tigt", "", 0, ""}, "bestaetigt");
    html += LegendLine(LinkStyle{"still geworden", "", 0, ""}, "still");
    html += LegendLine(LinkStyle{"neu geh\x94rt", "", 0, ""}, "neu");
  }
  if (base) {
    // The rectangle's own stroke overrides the white one that LegendSymbol sets on the group
    // around it.
    html += LegendSymbol("<rect x=\"-15\" y=\"-6\" width=\"30\" height=\"12\" fill=\"" +
                             std::string(kLandColor) + "\" stroke=\"#8fa9bf\"/>",
                         kLandColor, "Land");
    html +=
        "<div class=\"zeile\"><svg width=\"36\" height=\"14\"><line class=\"grenze\" x1=\"1\" "
        "y1=\"7\" x2=\"35\" y2=\"7\"/></svg>Grenze</div>\n";
  }
  html += "</div>\n<div>\n";
  // Shape, colour and word are taken by the same index, so the three must stay in step for the
  // types 0 to 7.
  for (int i = 0; i < 8; ++i)
    html += LegendSymbol(StationSymbolShape(i), StationStyleFor(i).color,
                         XmlText(StationStyleFor(i).word));
  html += "<div class=\"zeile\">blass: geplant oder defekt</div>\n";
  html +=
      "<div class=\"zeile\"><svg width=\"36\" height=\"16\" viewBox=\"-18 -8 36 16\"><g "
      "class=\"gruppe\"><circle r=\"7.5\"/><text y=\"3.5\" style=\"font-size:9px\">5</text>"
      "</g></svg>Gruppe naher Stationen</div>\n";
  html +=
      "</div>\n</div>\n<div class=\"spalten\">\n"
      "<div class=\"zeile\"><svg width=\"36\" height=\"16\" viewBox=\"-18 -8 36 16\"><circle "
      "class=\"kritisch\" r=\"7\"/></svg>kritische Station</div>\n"
      "<div class=\"zeile\"><svg width=\"36\" height=\"14\"><line class=\"bruecke\" x1=\"4\" "
      "y1=\"7\" x2=\"32\" y2=\"7\"/></svg>Br\xC3\xBC"
      "cke</div>\n</div>\n";
  if (base) html += "<div class=\"quelle\">Grundkarte: Natural Earth (gemeinfrei)</div>\n";
  html += "</details>\n";
  return html;
}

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

// Works line by line and keeps the line breaks as they are: "a\nb" gives two lines with no break
// added at the end.
std::string RouteReportHtml(const std::string& report) {
  std::string html;
  size_t begin = 0;
  while (begin < report.size()) {
    size_t end = report.find('\n', begin);
    // The last line may lack its newline. Then end is the size of the report, no newline is
    // written below, and begin moves past the end, which stops the loop.
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(begin, end - begin);
    if (LinkSymbolSpans(line).empty()) {
      html += XmlText(line);
    } else {
      // The pieces between the blanks where the line may break, each kept whole.
      std::vector<std::string> pieces = WrapCaptionLine(line, 0);
      // The blank between two pieces is written outside the spans, so the browser can break there
      // but not within a piece. An empty piece gets no span, but the blank before it is still
      // written.
      for (size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) html += ' ';
        if (!pieces[k].empty()) html += "<span class=\"nb\">" + XmlText(pieces[k]) + "</span>";
      }
    }
    if (end < report.size()) html += '\n';
    begin = end + 1;
  }
  return html;
}

// map.svg is put in unchanged, so it must be finished markup, drawn from the same network for the
// counts and reports to fit. A null route leaves out both the report and its line in the legend.
std::string RenderHtmlPage(const MapNetwork& network, const SvgMap& map, const MapRoute* route,
                           const WeakPoints& weak, bool showWeak) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  // Starts as an object so that a network without stations gives {} and not null.
  nlohmann::ordered_json reports = nlohmann::ordered_json::object();
  // Filed under the call as drawn: the script finds a station's report by its data-call.
  for (const MapStation& s : network.stations)
    reports[DrawnText(s.call)] = utf8.FromCp437(s.report);
  int drawn = 0;
  for (const MapStation& s : network.stations) drawn += s.hasPosition ? 1 : 0;
  std::string page;
  page.reserve(map.svg.size() + 4096);
  page += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>Packet-Radio-Netz \xE2\x80\x93 Karte</title>\n<style>\n";
  page += HtmlPageStyle();
  // Read from the drawing itself, so the page's class, the legend and the credit line agree with
  // what was drawn. It depends on the exact start of the group's tag; a change in the SVG writer
  // has to be made here too.
  bool base = map.svg.find("<g class=\"basis\"") != std::string::npos;
  page += "</style>\n</head>\n<body>\n<div id=\"karte\"";
  if (base) page += " class=\"basis\"";
  page += " tabindex=\"0\">\n";
  page += map.svg;
  page += "</div>\n<aside id=\"seite\">\n<h1>Packet-Radio-Netz</h1>\n<p>";
  page += std::to_string(network.stations.size()) + " Stationen (" + std::to_string(drawn) +
          " auf der Karte), " + std::to_string(network.links.size()) + " Verbindungen</p>\n";
  page +=
      "<form id=\"suche\"><input id=\"call\" type=\"search\" placeholder=\"Call suchen\" "
      "autocomplete=\"off\" spellcheck=\"false\"><button type=\"submit\">Suchen</button></form>\n"
      "<p id=\"meldung\"></p>\n" +
      WeakSwitch(weak, showWeak) +
      "<pre id=\"bericht\">Eine Station zeigen: mit der Maus darauf zeigen, anklicken oder "
      "ihr Call suchen.</pre>\n";
  if (route != nullptr) page += "<pre id=\"route\">" + RouteReportHtml(route->report) + "</pre>\n";
  if (network.heard) page += HeardPanel(network);
  page += Legend(network, route, base);
  page +=
      "<p class=\"hilfe\">Verschieben: ziehen oder Pfeiltasten. Zoomen: Mausrad oder + und -. "
      "Ganze Karte: 0.</p>\n</aside>\n<script type=\"application/json\" id=\"berichte\">";
  // Escaped after dump, so that calls used as keys are covered as well as the reports.
  page += ScriptSafeJson(reports.dump());
  page += "</script>\n<script>\n";
  // Stands last in the body: the elements and the report data before it are already parsed when
  // the script runs.
  page += HtmlPageScript();
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace hop
