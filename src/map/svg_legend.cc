// What stands below the SVG map: the legend of connections and stations, the scale bar, the
// weak points and base map named, the band of what hopheard heard, and the route report as the
// caption, wrapped to the picture's width.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "map/heard_marks.h"
#include "map/route_caption.h"
#include "map/svg_builder.h"

namespace hop {
namespace {

// Rounds km down to 1, 2 or 5 times a power of ten. For 96.7 the power is 10 and 5 * 10 still
// fits, so 50 is returned; 150 gives 100. km must be above zero, since its logarithm is taken.
double NiceKm(double km) {
  double p = std::pow(10.0, std::floor(std::log10(km)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= km) return m * p;
  return p;
}

}  // namespace

// Height of the part below the map, for a caption that is already wrapped. HeardHeight() counts
// heardLines_, so Build() fills that field first. Three caption lines without a heard band need
// 195 + 10 + 3 * 15 = 250 pixels.
double SvgBuilder::Footer(size_t captionLines) const {
  return kLegendHeight + HeardHeight() + (captionLines == 0 ? 0 : 10 + kCaptionLine * captionLines);
}

// The 44 pixels cover the heading, the row of marks and the space around them. HeardLegend()
// advances by the same amounts, 20 pixels per row and then kHeardLine per text line, so the two
// have to change together.
double SvgBuilder::HeardHeight() const {
  if (!n_.heard || o_.forPage) return 0;
  return 44 + kHeardLine * static_cast<double>(heardLines_.size());
}

// Builds the text from the new nodes and from those new links that Drawn() does not report as
// drawn; with neither there are no lines. The result belongs in heardLines_, from which both the
// height and the text of the band are taken.
std::vector<std::string> SvgBuilder::HeardLines(double width) const {
  if (!n_.heard || o_.forPage) return {};
  const MapHeard& h = *n_.heard;
  std::string nodes, links;
  for (const MapHeardNode& node : h.newNodes) nodes += (nodes.empty() ? "" : ", ") + node.call;
  for (const MapHeardLink& l : h.newLinks)
    if (!h.Drawn(l, n_.stations)) links += (links.empty() ? "" : ", ") + l.callA + "/" + l.callB;
  if (nodes.empty() && links.empty()) return {};
  std::string text = "Neu geh\x94rt, nicht auf der Karte:";
  if (!nodes.empty()) text += " Knoten " + nodes + (links.empty() ? "" : ";");
  if (!links.empty()) text += " Links " + links;
  // 20 pixels stay free on either side: a width of 820 gives 780 / 6 = 130 characters. A very
  // narrow picture still gets 20.
  size_t chars = static_cast<size_t>(std::max(20.0, (width - 40) / kLegendCharWidth));
  return WrapCaptionLine(text, chars);
}

// Empty lines inside the report stay; those at its start and end go. A report of nothing but empty
// lines gives no caption, and Footer() then reserves no space for one.
std::vector<std::string> SvgBuilder::CaptionLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

std::vector<std::string> SvgBuilder::Wrapped(const std::vector<std::string>& lines, double width) {
  // A width of 700 gives 660 / 7.2 = 91 characters, the fraction being cut off.
  size_t chars = static_cast<size_t>(std::max(20.0, (width - 40) / kCaptionCharWidth));
  std::vector<std::string> out;
  for (const std::string& line : lines)
    for (std::string& piece : WrapCaptionLine(line, chars)) out.push_back(std::move(piece));
  return out;
}

// y is the baseline of the text, and the sample line lies 4 pixels above it to meet the middle of
// the letters. Its colour, width and dashes come from the style rule Head() wrote for cls; s
// supplies just the word.
void SvgBuilder::LegendLink(double x, double y, const LinkStyle& s, const std::string& cls) {
  out_ << "<line class=\"" << cls << "\" x1=\"" << Num(x) << "\" y1=\"" << Num(y - 4) << "\" x2=\""
       << Num(x + 34) << "\" y2=\"" << Num(y - 4) << "\"/><text x=\"" << Num(x + 42) << "\" y=\""
       << Num(y) << "\">" << s.word << "</text>\n";
}

// Three columns at x = 20, 230 and 440 with fixed rows. They must end within kLegendHeight,
// because the heard band or the caption begins there.
void SvgBuilder::Legend(const std::vector<std::string>& caption) {
  double top = mapHeight_ + 24;
  int drawn = 0;
  for (const MapStation& s : n_.stations) drawn += s.hasPosition ? 1 : 0;
  out_ << "<g class=\"legend\">\n<text class=\"head\" x=\"20\" y=\"" << Num(top)
       << "\">Verbindungen</text>\n<g class=\"links\">\n";
  // The rows follow this order, not that of the table. The index picks both the word and the
  // class, so a sample and the map's lines of that state share one style rule.
  const int linkOrder[] = {0, 2, 5, 1, 3, 4};
  double y = top + 20;
  for (int i : linkOrder) {
    LegendLink(20, y, kLinkStyles[i], "k" + std::to_string(i));
    y += 16;
  }
  if (route_ != nullptr) {
    static const LinkStyle kRoute{"Route", kRouteColor, 6, ""};
    LegendLink(20, y, kRoute, "route");
  }
  out_ << "</g>\n<text class=\"head\" x=\"230\" y=\"" << Num(top)
       << "\">Stationen</text>\n<g class=\"stations\">\n";
  y = top + 20;
  for (int i = 0; i < 8; ++i) {
    // Drawn in place, not as a <use>: the page resizes the map's symbols when it zooms.
    out_ << "<g transform=\"translate(237 " << Num(y - 4) << ")\" fill=\""
         << kStationStyles[i].color << "\">" << kSymbolShapes[i] << "</g><text x=\"252\" y=\""
         << Num(y) << "\">" << XmlText(kStationStyles[i].word) << "</text>\n";
    y += 16;
  }
  out_ << "</g>\n<text x=\"230\" y=\"" << Num(y + 4) << "\">blass: geplant oder defekt</text>\n";
  ScaleBar(440, top);
  out_ << "<text x=\"440\" y=\"" << Num(top + 70) << "\">" << drawn << " Stationen auf der Karte, "
       << (n_.stations.size() - drawn) << " ohne Locator</text>\n";
  // These rows begin below the scale bar and the station count. The last literal is split because
  // a c directly after \xBC would be read as another hex digit.
  if (o_.weak != nullptr) {
    y = top + 98;
    out_ << "<text class=\"head\" x=\"440\" y=\"" << Num(y) << "\">Schwachstellen</text>\n"
         << "<circle class=\"kritisch\" cx=\"457\" cy=\"" << Num(y + 16) << "\" r=\"7\"/>"
         << "<text x=\"482\" y=\"" << Num(y + 20) << "\">kritische Station</text>\n"
         << "<line class=\"bruecke\" x1=\"440\" y1=\"" << Num(y + 32) << "\" x2=\"474\" y2=\""
         << Num(y + 32) << "\"/><text x=\"482\" y=\"" << Num(y + 36) << "\">Br\xC3\xBC"
         << "cke</text>\n";
  }
  if (o_.base != nullptr)
    out_ << "<text x=\"440\" y=\"" << Num(top + 162) << "\">Grundkarte: Natural Earth "
         << ScaleFor(*o_.base, p_.scale).name << "</text>\n";
  out_ << "</g>\n";
  if (n_.heard) HeardLegend(mapHeight_ + kLegendHeight);
  if (caption.empty()) return;
  out_ << "<g class=\"caption\">\n";
  // With this start the last baseline lies 10 pixels above the picture's lower edge, the 10 that
  // Footer() adds for a caption.
  double cy = mapHeight_ + kLegendHeight + HeardHeight() + kCaptionLine;
  for (const std::string& line : caption) {
    out_ << "<text x=\"20\" y=\"" << Num(cy) << "\" xml:space=\"preserve\">" << XmlText(line)
         << "</text>\n";
    cy += kCaptionLine;
  }
  out_ << "</g>\n";
}

// Reads n_.heard without testing it, so the caller has to.
void SvgBuilder::HeardLegend(double top) {
  const MapHeard& h = *n_.heard;
  out_ << "<g class=\"legend\">\n<text class=\"head\" x=\"20\" y=\"" << Num(top)
       << "\">Geh\xC3\xB6rt in den letzten " << h.days << " Tagen (hopheard)</text>\n"
       << "<g class=\"gehoert\">\n";
  struct Mark {
    const char* cls;
    std::string word;
  } marks[] = {{"bestaetigt", "best\xC3\xA4tigt: " + std::to_string(h.confirmed)},
               {"still", "still: " + std::to_string(h.quiet)},
               {"neu", "neu, nicht in der Linkliste: " + std::to_string(h.newLinks.size())}};
  double x = 20, y = top + 20;
  for (const Mark& m : marks) {
    out_ << "<line class=\"" << m.cls << "\" x1=\"" << Num(x) << "\" y1=\"" << Num(y - 4)
         << "\" x2=\"" << Num(x + 34) << "\" y2=\"" << Num(y - 4) << "\"/><text x=\"" << Num(x + 42)
         << "\" y=\"" << Num(y) << "\">" << m.word << "</text>\n";
    x += 210;
  }
  out_ << "</g>\n";
  y += 20;
  for (const std::string& line : heardLines_) {
    out_ << "<text x=\"20\" y=\"" << Num(y) << "\" xml:space=\"preserve\">" << XmlText(line)
         << "</text>\n";
    y += kHeardLine;
  }
  out_ << "</g>\n";
}

void SvgBuilder::ScaleBar(double x, double top) {
  double perKm = p_.PixelsPerKm();
  double km = NiceKm(200 / perKm);
  double len = km * perKm;
  double y = top + 30;
  out_ << "<text class=\"head\" x=\"" << Num(x) << "\" y=\"" << Num(top) << "\">Ma\xC3\x9F"
       << "stab</text>\n<path d=\"M" << Num(x) << " " << Num(y) << "v8h" << Num(len) << "v-8\""
       << " fill=\"none\" stroke=\"#202020\" stroke-width=\"1.5\"/>\n<text x=\"" << Num(x)
       << "\" y=\"" << Num(y + 22) << "\">0</text><text x=\"" << Num(x + len - 10) << "\" y=\""
       << Num(y + 22) << "\">" << DegreeText(km) << " km</text>\n";
}
}  // namespace hop
