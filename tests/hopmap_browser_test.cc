// The map's web page in a real browser: headless Chromium takes a screenshot, and the pixels at
// the stations' and links' projected positions must have the colours they are drawn in; the
// page's script must have run and must show a station's report when asked for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hopheard_tell_fixture.h"
#include "hopmap_fixture.h"
#include "util/e2e.h"

#ifdef HOP_HAVE_PNG
#include <png.h>
#endif

namespace hop::test {
namespace {

// HOP_CHROMIUM wins over the two fixed paths and is taken as it stands, without the execute check
// the others get, so a mistyped value shows up later as a failed browser run and not as a skip.
// SetUp takes an empty result as no browser found.
std::string FindChromium() {
  if (const char* env = std::getenv("HOP_CHROMIUM")) return env;
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// Channels are ints so that the difference of two colours can be negative, and so that -1 can
// stand for a pixel that was not seen, which a byte could not hold.
struct Rgb {
  int r, g, b;
};

// A decoded screenshot: rows from the top down without padding, three bytes a pixel in the order
// red, green, blue. At does no range check, so its callers clip to width and height first.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    // With a width of 1000, pixel (5, 2) starts at byte (2 * 1000 + 5) * 3 = 6015. The cast
    // carries the product out in size_t, so a large picture does not overflow int.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

#ifdef HOP_HAVE_PNG
// Reads in libpng's two steps: the first call reads the header and gives the size, the second
// decodes into the buffer made in between. The size may already be set when decoding fails, so the
// image is of use only after a true result.
bool ReadPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // The format has to be chosen before PNG_IMAGE_SIZE is asked, because the macro takes the bytes
  // per pixel from it: 1000 x 700 in RGB needs 2,100,000 bytes.
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 asks for rows packed without gaps, the layout that At computes with.
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}
#endif

// True when a pixel within one of (x, y) has the colour, each channel within 12.
bool ColourNear(const Image& image, double x, double y, Rgb want, Rgb* seen) {
  // The projected position is fractional, so it is rounded to the nearest pixel and the nine
  // pixels around that one are tried, itself among them.
  int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int px = cx + dx, py = cy + dy;
      // A position on the picture's edge has neighbours outside it, for which At would read beyond
      // the buffer.
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      Rgb c = image.At(px, py);
      // A wanted channel of 0x1f, which is 31, accepts 19 to 43. All three channels have to fit in
      // the same pixel.
      if (std::abs(c.r - want.r) <= 12 && std::abs(c.g - want.g) <= 12 &&
          std::abs(c.b - want.b) <= 12)
        return true;
      // Only the centre pixel is handed back, for the failure message. If the centre lies outside
      // the picture, the caller's value stays as it was.
      if (dx == 0 && dy == 0) *seen = c;
    }
  return false;
}

class HopmapBrowserTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test's body from running. Without libpng even the
  // tests that read only the DOM are skipped. The browser is looked for before hopbuild's result
  // is checked, so on a machine without one a failed build shows here as a skip.
  void SetUp() override {
#ifndef HOP_HAVE_PNG
    GTEST_SKIP() << "built without libpng (Debian package libpng-dev): cannot read screenshots";
#endif
    chromium_ = FindChromium();
    if (chromium_.empty())
      GTEST_SKIP() << "no headless browser found (Debian package chromium, or set HOP_CHROMIUM)";
    // hopbuild ran in the constructor of net_, which only stored the result. Without this check a
    // failed build would show up as puzzling errors about the page.
    ASSERT_EQ(net_.built.status, 0) << net_.built.out;
  }

  // Makes one browser launch and waits for its end. The caller's options follow the common ones
  // and the address comes last. With --dump-dom the result's output is the DOM as it stands after
  // the page's scripts ran, not the file's text.
  RunResult Browser(const std::vector<std::string>& extra, const std::string& url) {
    // Each launch gets a profile of its own, p0, p1 and so on, so no lock or stored state of an
    // earlier launch can disturb it. The scale factor of 1 makes one CSS pixel one screenshot
    // pixel, on which the comparison of probed positions with picture pixels rests.
    std::vector<std::string> args = {
        chromium_,
        "--headless",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--user-data-dir=" + profile_.path() + "/p" + std::to_string(runs_++),
        "--hide-scrollbars",
        "--force-device-scale-factor=1"};
    // Chromium refuses to start as root with its sandbox on, as happens in many containers.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(url);
    // A browser that hangs must not hang the suite.
    std::string program = "/usr/bin/timeout";
    // timeout expects the duration first and then the command, so 120 goes in front of the
    // browser's path, which is already the first argument. After 120 seconds the browser is ended
    // and timeout returns a status other than 0.
    args.insert(args.begin(), "120");
    // HOME points to the temporary profile folder, so that the browser does not touch the settings
    // of the user running the tests.
    return test::Run(program, args, net_.work.path(), {{"HOME", profile_.path()}});
  }

  // The page with a probe script appended, opened in the browser (with #hash when given): what
  // the probe pushed into `lines`, one a line.
  std::string Probe(const std::string& page, const std::string& probe, const std::string& window,
                    const std::string& hash = "") {
    // The probe goes into a copy, probe.html, and karte.html stays as hopmap wrote it, so a later
    // launch can still open the page without a probe.
    std::string html = ReadFile(net_.work / page);
    // The last closing body tag is taken, so the probe's script stands behind everything else in
    // the body and finds the page's elements already there. The check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    size_t end = html.rfind("</body>");
    EXPECT_NE(end, std::string::npos);
    // The function around the probe keeps its variables apart from the page's own globals. The
    // output element is made only after the probe's last statement, so a probe that throws leaves
    // no element behind and is noticed below.
    std::string wrapped = "<script>\n(function () {\n  var lines = [];\n" + probe +
                          "\n  var out = document.createElement('pre');\n  out.id = 'probe';\n"
                          "  out.textContent = lines.join('\\n');\n"
                          "  document.body.appendChild(out);\n})();\n</script>";
    WriteFile(net_.work / "probe.html", html.substr(0, end) + wrapped + html.substr(end));
    // The slash binds tighter than the plus, so the path is put together first and then gets the
    // scheme in front and the hash behind.
    RunResult r = Browser({window, "--dump-dom"}, "file://" + net_.work / "probe.html" + hash);
    EXPECT_EQ(r.status, 0) << r.err;
    // The dump also holds the probe's source, but that source makes the element with createElement
    // and never spells this tag out. Finding the tag therefore proves that the script ran to its
    // end.
    size_t b = r.out.find("<pre id=\"probe\">");
    if (b == std::string::npos) {
      ADD_FAILURE() << "the probe did not run";
      return "";
    }
    // A "<" in the probe's text is written as an entity in the dump, so the next closing tag is
    // the real end of the output.
    b += std::strlen("<pre id=\"probe\">");
    return Unescaped(r.out.substr(b, r.out.find("</pre>", b) - b));
  }
  // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand
  // first would turn it into "<". Each replacement shortens the text, so the loops end.
  static std::string Unescaped(std::string t) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                            {"&gt;", ">"},
                            {"&quot;", "\""},
                            {"&amp;", "&"}})
      for (size_t p; (p = t.find(from)) != std::string::npos;) t.replace(p, from.size(), to);
    return t;
  }

  // The page karte.html of the lists given in place of the fixture's; false when a step failed.
  ::testing::AssertionResult PageOf(const std::string& stations, const std::string& links,
                                    const std::vector<std::string>& options = {}) {
    WriteFile(net_.data / "Hopwatch.STN", stations);
    WriteFile(net_.data / "Hopwatch.LNK", links);
    SetMtime(net_.data / "Hopwatch.STN", 2000000);
    SetMtime(net_.data / "Hopwatch.LNK", 2000000);
    RunResult built = test::Run(Binary("hopbuild"), {}, net_.data.path());
    if (built.status != 0) return ::testing::AssertionFailure() << built.out;
    std::vector<std::string> args = {"--html", "karte.html"};
    args.insert(args.end(), options.begin(), options.end());
    RunResult map = net_.Map(args);
    if (map.status != 0) return ::testing::AssertionFailure() << map.out;
    return ::testing::AssertionSuccess();
  }

  MapNetworkDir net_;
  TempDir profile_;
  std::string chromium_;
  int runs_ = 0;
};

// Screen positions of the drawing's points as the page shows them, and the map pane's box:
// written by a probe into the page, one "name x y" a line.
const char kPositionProbe[] = R"JS(
  var svg = document.querySelector('#karte svg'), m = svg.getScreenCTM();
  function at(name, x, y) {
    var p = svg.createSVGPoint();
    p.x = x;
    p.y = y;
    p = p.matrixTransform(m);
    lines.push(name + ' ' + p.x.toFixed(1) + ' ' + p.y.toFixed(1));
  }
  svg.querySelectorAll('g.stations use[data-call]').forEach(function (u) {
    at(u.getAttribute('data-call'), +u.getAttribute('x'), +u.getAttribute('y'));
  });
  svg.querySelectorAll('g.links line[data-from], g.routes line.route').forEach(function (l) {
    at((l.getAttribute('class') === 'route' ? 'route:' : 'link:') + l.getAttribute('data-from') +
       '-' + l.getAttribute('data-to'), (+l.getAttribute('x1') + +l.getAttribute('x2')) / 2,
       (+l.getAttribute('y1') + +l.getAttribute('y2')) / 2);
  });
  var r = document.getElementById('karte').getBoundingClientRect();
  lines.push('pane ' + r.width + ' ' + r.height);
)JS";

// The browser lays a page out in a viewport smaller than the window and enlarges the viewport
// to the window's size just before it takes the screenshot. So that the probe sees the page as
// the screenshot does, it lets the map pane grow by the difference first and tells the page of
// the resize.
std::string AtTheScreenshotsSize(const std::string& window) {
  std::string height = window.substr(window.find(',') + 1);
  return "  var full = " + height + R"JS(, pane = document.getElementById('karte');
  if (full > window.innerHeight) {
    pane.style.bottom = (window.innerHeight - full) + 'px';
    window.dispatchEvent(new Event('resize'));
  }
)JS";
}

// Asking the map for an absent name with [] gives this default, a point outside the picture. The
// tests therefore check count first where a missing name should be reported as such.
struct Point {
  double x = -1, y = -1;
};

// Splits at white space, which works because the names, such as "link:QQ0AA-QQ0BB", hold no
// blanks. The pane's line has the same shape, with its width landing in x and its height in y. A
// name that comes twice keeps its last position.
std::map<std::string, Point> ReadPositions(const std::string& text) {
  std::map<std::string, Point> out;
  std::istringstream in(text);
  std::string name;
  Point p;
  while (in >> name >> p.x >> p.y) out[name] = p;
  return out;
}

#ifdef HOP_HAVE_BASE_MAP
// The colour is somewhere on a ring around the point (beside a symbol, under no label).
bool ColourAround(const Image& image, Point c, double r0, double r1, Rgb want) {
  // Radii of 9 and 14 scan a square of 29 x 29 pixels and keep those whose distance from the
  // centre lies between the two. The inner radius leaves out the station's symbol itself.
  for (int dy = static_cast<int>(-r1); dy <= r1; ++dy)
    for (int dx = static_cast<int>(-r1); dx <= r1; ++dx) {
      double d = std::hypot(dx, dy);
      int x = static_cast<int>(std::lround(c.x)) + dx, y = static_cast<int>(std::lround(c.y)) + dy;
      if (d < r0 || d > r1 || x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      Rgb p = image.At(x, y);
      // One fitting pixel is enough, since parts of the ring may be covered by lines or labels.
      if (std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3)
        return true;
    }
  return false;
}
#endif

TEST_F(HopmapBrowserTest, ScreenshotShowsTheWholeNetworkOnTheBaseMap) {
#ifdef HOP_HAVE_PNG
  RunResult map = net_.Map({"--html", "karte.html", "--route", "QQ0AA", "QQ3FF"});
  ASSERT_EQ(map.status, 0) << map.out;
  for (const char* window : {"1500,1100", "1000,700"}) {
    SCOPED_TRACE(window);
    std::map<std::string, Point> at =
        ReadPositions(Probe("karte.html", AtTheScreenshotsSize(window) + kPositionProbe,
                            std::string("--window-size=") + window));
    ASSERT_EQ(at.count("pane"), 1u);
    std::string shot = net_.work / "karte.png";
    RunResult r = Browser({std::string("--window-size=") + window, "--screenshot=" + shot},
                          "file://" + net_.work / "karte.html");
    Image image;
    ASSERT_TRUE(ReadPng(shot, image)) << "no screenshot: " << r.status << "\n" << r.err;

    struct Sample {
      const char* what;
      Rgb colour;
    } samples[] = {
        {"QQ0AA", {0x1f, 0x5f, 0xbf}},             // Digipeater
        {"QQ0BB", {0xc0, 0x39, 0x2b}},             // Mailbox
        {"QQ1DD", {0x8e, 0x44, 0xad}},             // Gateway
        {"QQ3FF", {0x2c, 0x3e, 0x50}},             // TCP/IP-Server
        {"link:QQ0AA-QQ0BB", {0x1a, 0x7f, 0x37}},  // in operation
        {"route:QQ0AA-QQ1DD", {0xff, 0x00, 0xff}},
        {"route:QQ1DD-QQ3FF", {0xff, 0x00, 0xff}},
    };
    for (const Sample& p : samples) {
      ASSERT_EQ(at.count(p.what), 1u) << p.what;
      Rgb seen{-1, -1, -1};
      EXPECT_TRUE(ColourNear(image, at[p.what].x, at[p.what].y, p.colour, &seen))
          << p.what << " at " << at[p.what].x << "," << at[p.what].y << ": seen " << seen.r << ","
          << seen.g << "," << seen.b;
    }
#ifdef HOP_HAVE_BASE_MAP
    // Every station of this network stands on land (Germany): the land colour shows beside it.
    for (const char* call : {"QQ0AA", "QQ0BB", "QQ1DD", "QQ2EE", "QQ3FF"})
      EXPECT_TRUE(ColourAround(image, at[call], 9, 14, {0xf3, 0xf0, 0xe2})) << call;
#endif
    // The whole-map view: the stations span nearly all of the pane's width or height.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const char* call : {"QQ0AA", "QQ0BB", "QQ1DD", "QQ2EE", "QQ3FF"}) {
      x0 = std::min(x0, at[call].x), x1 = std::max(x1, at[call].x);
      y0 = std::min(y0, at[call].y), y1 = std::max(y1, at[call].y);
    }
    double spanX = (x1 - x0) / at["pane"].x, spanY = (y1 - y0) / at["pane"].y;
    EXPECT_GE(std::max(spanX, spanY), 0.9) << spanX << " " << spanY;
  }
#endif
}

// The hash is given in small letters and must still choose QQ0BB.
TEST_F(HopmapBrowserTest, PageScriptRunsAndShowsTheChosenStationsReport) {
  RunResult map = net_.Map({"--html", "karte.html"});
  ASSERT_EQ(map.status, 0) << map.out;
  RunResult r = Browser({"--window-size=1500,1800", "--dump-dom"},
                        "file://" + net_.work / "karte.html#qq0bb");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("data-bereit=\"1\""), std::string::npos) << "the page's script did not run";
  // Both tags are part of the text looked for, so the report has to fill the element exactly, with
  // nothing before or after it.
  EXPECT_NE(r.out.find(std::string("<pre id=\"bericht\">") + kMapReportQQ0BB + "</pre>"),
            std::string::npos)
      << r.out.substr(r.out.find("<aside"), 2000);
  EXPECT_NE(r.out.find("<circle class=\"wahl\""), std::string::npos);  // the chosen station
  // A mistyped address part is no call, and the page works all the same.
  RunResult odd = Browser({"--window-size=1200,900", "--dump-dom"},
                          "file://" + net_.work / "karte.html#QQ%E0%A4%A");
  // The hash ends in an incomplete percent escape, on which decodeURIComponent throws. The
  // attribute must be there all the same.
  EXPECT_NE(odd.out.find("data-bereit=\"1\""), std::string::npos) << "the page's script stopped";
}

// Calls with control codes or a sharp s (kOddCallStations): pointed at, searched for as typed
// (lower case, and the start of a call) and named in the page's address, each shows its own
// report.
TEST_F(HopmapBrowserTest, OddCallsAreFoundAndShowTheirOwnReports) {
  ASSERT_TRUE(PageOf(kOddCallStations, kOddCallLinks));
  // The report's first line, its control codes as "?" so that the probe's text stays plain.
  const std::string shown = R"JS(
    function shown() {
      return document.getElementById('bericht').textContent.split('\n')[0]
          .replace(/[\u0000-\u001f]/g, '?');
    }
  )JS";
  const std::string probe = shown + R"JS(
    function search(text) {
      document.getElementById('call').value = text;
      document.getElementById('suche').requestSubmit();
      lines.push('search ' + text + ': ' + shown() + document.getElementById('meldung').textContent);
    }
    search('qq\u00df1');
    search('qq??x');
    search('qq\u00df');
    var u = document.querySelector('g.stations use[data-call="QQ??X"]');
    u.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));
    lines.push('pointed: ' + shown());
  )JS";
  const std::string sharp =
      "Informationen zu QQ\xC3\x9F"
      "1     (in Betrieb)  Stand: 10/93";
  const std::string control = "Informationen zu QQ??X    (in Betrieb)  Stand: 10/93";
  EXPECT_EQ(Probe("karte.html", probe, "--window-size=1200,900"),
            "search qq\xC3\x9F"
            "1: " +
                sharp + "\nsearch qq??x: " + control + "\nsearch qq\xC3\x9F: " + sharp +
                "\npointed: " + control);
  const std::string opened = shown + "  lines.push(shown());\n";
  for (const char* hash : {"#qq%C3%9F1", "#QQ%C3%9F1"})
    EXPECT_EQ(Probe("karte.html", opened, "--window-size=1200,900", hash), sharp) << hash;
  EXPECT_EQ(Probe("karte.html", opened, "--window-size=1200,900", "#QQ%3F%3FX"), control);
}

// A page made with --weak-points shows the marks from the start, before any click: the critical
// station's ring on its symbol (spread around a shared locator) and the bridges' bands. The
// switch then hides them.
TEST_F(HopmapBrowserTest, PageWithWeakPointsShowsTheMarksAtTheStart) {
  ASSERT_TRUE(PageOf(kSharedLocatorStations, kSharedLocatorLinks, {"--weak-points"}));
  const char probe[] = R"JS(
    var pane = document.getElementById('karte'), box = document.getElementById('schwach');
    var halo = pane.querySelector('circle.kritisch[data-call="QQ0AA"]');
    var band = pane.querySelector('line.bruecke');
    var use = pane.querySelector('g.stations use[data-call="QQ0AA"]');
    function seen() {  // the marks' layers are what the switch shows and hides
      return getComputedStyle(halo.closest('g.schwach')).display + ' ' +
             getComputedStyle(band.closest('g.schwach')).display;
    }
    lines.push('start ' + box.checked + ' ' + seen() + ' ' +
               (halo.getAttribute('cx') === use.getAttribute('x') &&
                halo.getAttribute('cy') === use.getAttribute('y') ? 'on the symbol' : 'elsewhere'));
    box.click();
    lines.push('clicked ' + seen());
  )JS";
  EXPECT_EQ(Probe("karte.html", probe, "--window-size=1200,900"),
            "start true inline inline on the symbol\nclicked none none");
}

// The page's own handlers, driven by events as a user's mouse and keyboard would send them; a
// probe script appended to a copy of the page writes what it saw into the page.
const char kProbe[] = R"JS(<script>
(function () {
  var lines = [];
  var pane = document.getElementById('karte'), svg = pane.querySelector('svg');
  function box() { return svg.getAttribute('viewBox').split(' ').map(Number); }
  function key(k) { document.dispatchEvent(new KeyboardEvent('keydown', {key: k, bubbles: true})); }
  function search(text) {
    document.getElementById('call').value = text;
    document.getElementById('suche').requestSubmit();
  }
  search('qq0b');
  lines.push('search=' + document.getElementById('bericht').textContent.split('\n')[0]);
  search('zzz');
  lines.push('unknown=' + document.getElementById('meldung').textContent);
  key('0');
  var b0 = box();
  key('+');
  var b1 = box();
  lines.push('plus=' + (b1[2] / b0[2]).toFixed(4));
  key('ArrowLeft');
  var b2 = box();
  lines.push('left=' + ((b2[0] - b1[0]) * pane.clientWidth / b1[2]).toFixed(2) + ',' +
             (b2[1] - b1[1]).toFixed(2));
  key('-');
  var b3 = box();
  lines.push('minus=' + (b3[2] / b2[2]).toFixed(4));
  var r = pane.getBoundingClientRect();
  var wx = b3[0] + 100 * b3[2] / pane.clientWidth;
  pane.dispatchEvent(new WheelEvent('wheel', {deltaY: -100, clientX: r.left + 100,
                                              clientY: r.top + 100, bubbles: true,
                                              cancelable: true}));
  var b4 = box();
  lines.push('wheel=' + (b4[2] / b3[2]).toFixed(4) + ',' +
             (b4[0] + 100 * b4[2] / pane.clientWidth - wx).toFixed(6));
  pane.dispatchEvent(new PointerEvent('pointerdown', {clientX: 200, clientY: 200, bubbles: true}));
  window.dispatchEvent(new PointerEvent('pointermove', {clientX: 260, clientY: 230}));
  window.dispatchEvent(new PointerEvent('pointerup', {clientX: 260, clientY: 230}));
  var b5 = box();
  var s = pane.clientWidth / b5[2];
  lines.push('drag=' + ((b5[0] - b4[0]) * s).toFixed(2) + ',' + ((b5[1] - b4[1]) * s).toFixed(2));
  var out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = lines.join('\n');
  document.body.appendChild(out);
})();
</script>)JS";

// kProbe brings its own script tags and output element, so it is put into the page here and not
// through Probe, which would wrap it a second time. The single steps build on one another: each
// compares the view box with the one just before its event.
TEST_F(HopmapBrowserTest, SearchKeyboardWheelAndDragWork) {
  RunResult map = net_.Map({"--html", "karte.html"});
  ASSERT_EQ(map.status, 0) << map.out;
  std::string page = ReadFile(net_.work / "karte.html");
  size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  WriteFile(net_.work / "probe.html", page.substr(0, end) + kProbe + page.substr(end));
  RunResult r =
      Browser({"--window-size=1500,1800", "--dump-dom"}, "file://" + net_.work / "probe.html");
  ASSERT_EQ(r.status, 0) << r.err;
  // One search for the whole element checks the order and the absence of further lines. A drag by
  // 60 right and 30 down moves the view box by -60 and -30, because the map follows the pointer.
  // The zeros are strict: toFixed prints a tiny negative remainder as "-0.00", which would not
  // match.
  EXPECT_NE(r.out.find("<pre id=\"probe\">"
                       "search=Informationen zu QQ0BB    (im Test)  Stand: 02/94\n"
                       "unknown=Call nicht gefunden: ZZZ\n"
                       "plus=0.8000\n"       // + zooms in by a quarter
                       "left=-60.00,0.00\n"  // 60 pixels on the screen
                       "minus=1.2500\n"
                       "wheel=0.8000,0.000000\n"  // the point under the mouse stays put
                       "drag=-60.00,-30.00</pre>"),
            std::string::npos)
      << r.out.substr(r.out.find("<pre id=\"probe\">") == std::string::npos
                          ? 0
                          : r.out.find("<pre id=\"probe\">"),
                      400);
}

TEST_F(HopmapBrowserTest, ZoomedOutPagePlacesTheCallsAnew) {
  RunResult map = net_.Map({"--html", "karte.html"});
  ASSERT_EQ(map.status, 0) << map.out;
  // Too small a window for the whole drawing: the page starts zoomed out, and the calls are
  // placed anew at their size on the screen.
  RunResult r =
      Browser({"--window-size=900,700", "--dump-dom"}, "file://" + net_.work / "karte.html");
  ASSERT_EQ(r.status, 0) << r.err;
  // The inline font size on the group is the sign that the script placed the calls.
  size_t group = r.out.find("<g class=\"labels\" style=\"font-size:");
  ASSERT_NE(group, std::string::npos) << "no labels placed for the zoom";
  // Cut at the group's closing tag, so that a call elsewhere on the page, in a report for
  // instance, cannot satisfy the checks below.
  std::string labels = r.out.substr(group, r.out.find("</g>", group) - group);
  // "0." matches a zoom below 1, such as 0.62, but not 1.25.
  EXPECT_NE(labels.find("data-zoom=\"0."), std::string::npos) << labels;
  EXPECT_NE(labels.find(">QQ0BB</text>"), std::string::npos) << labels;  // an outlying station
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

// A crowded network: 40 stations on neighbouring subsquares of JO40, five sharing JO42UJ, four
// far away; a chain through the crowd, the five and the far ones hanging on it.
class CrowdedMapTest : public HopmapBrowserTest {
 protected:
  void SetUp() override {
    HopmapBrowserTest::SetUp();
    if (IsSkipped()) return;
    std::vector<std::string> calls;
    std::vector<std::string> locators;
    for (int i = 0; i < 40; ++i) {
      locators.push_back(std::string("JO40") + static_cast<char>('F' + i % 8) +
                         static_cast<char>('A' + i / 8));
    }
    for (int i = 0; i < 5; ++i) locators.push_back("JO42UJ");
    for (const char* far : {"JN48QM", "JO62QM", "JN39AA", "JO54AA"}) locators.push_back(far);
    std::string stations, links;
    for (size_t i = 0; i < locators.size(); ++i) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "QQ%03zu    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,%s,Ort,\r\n", i,
                    locators[i].c_str());
      stations += line;
      if (i > 0) {
        std::snprintf(line, sizeof line, "QQ%03zu    ,QQ%03zu    ,OK,9310,  9600\r\n",
                      i < 40 ? i - 1 : 20, i);
        links += line;
      }
    }
    ASSERT_TRUE(PageOf(stations, links));
  }
};

// What the page shows: groups with their counts, the stations shown singly with their screen
// positions and whether their call is placed, the chosen station's, and the pane's centre.
const char kViewProbe[] = R"JS(
  var pane = document.getElementById('karte'), svg = pane.querySelector('svg');
  var box = pane.getBoundingClientRect(), inGroups = 0, groups = 0, single = 0;
  svg.querySelectorAll('g.gruppe').forEach(function (g) {
    ++groups;
    inGroups += parseInt(g.querySelector('text').textContent, 10);
  });
  svg.querySelectorAll('g.stations use[data-call]').forEach(function (u) {
    if (u.style.display === 'none') return;
    ++single;
    var r = u.getBoundingClientRect(), call = u.getAttribute('data-call');
    var label = svg.querySelector('g.labels text[data-call="' + call + '"]');
    lines.push('station ' + call + ' ' + ((r.left + r.right) / 2 - box.left).toFixed(1) + ' ' +
               ((r.top + r.bottom) / 2 - box.top).toFixed(1) + ' ' +
               (label ? label.getBoundingClientRect().height.toFixed(1) : '0'));
  });
  lines.push('groups ' + groups + ' ' + inGroups + ' ' + single);
  lines.push('pane ' + box.width + ' ' + box.height);
  lines.push('report ' + document.getElementById('bericht').textContent.split('\n')[0]);
)JS";

// A view as kViewProbe reports it. The map holds only the stations shown singly, and a label
// height of 0 means that the call was not placed.
struct View {
  int groups = 0, inGroups = 0, single = 0;
  double width = 0, height = 0;
  std::map<std::string, std::vector<double>> stations;  // x, y, label height
  std::string report;
};

// Lines with an unknown first word are passed over, which lets a caller leave a separator in the
// text. Stations of several views would pile up in one map, so such a text has to be cut before it
// is read.
View ReadView(const std::string& text) {
  View v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "station") {
      std::string call;
      double x, y, h;
      words >> call >> x >> y >> h;
      v.stations[call] = {x, y, h};
    } else if (what == "groups") {
      words >> v.groups >> v.inGroups >> v.single;
    } else if (what == "pane") {
      words >> v.width >> v.height;
    } else if (what == "report") {
      // The report's first line contains blanks, so the rest of the line is taken whole after the
      // blank behind the tag.
      std::getline(words >> std::ws, v.report);
    }
  }
  return v;
}

TEST_F(CrowdedMapTest, NearbyStationsAreGroupedAtTheWholeNetworkScale) {
  View v = ReadView(Probe("karte.html", kViewProbe, "--window-size=1400,1000"));
  EXPECT_GE(v.groups, 1);
  // The probe counts symbols that are not hidden as single, so a station drawn both in a group and
  // alone would push the sum above 49.
  EXPECT_EQ(v.inGroups + v.single, 49);  // every station once, alone or counted in a group
  EXPECT_GE(v.inGroups, 30);             // the crowd of JO40 is grouped
  for (const char* far : {"QQ045", "QQ046", "QQ047", "QQ048"})
    EXPECT_EQ(v.stations.count(far), 1u) << far << " stands alone";
}

// QQ017 stands inside the crowd and QQ042 shares its position with four others, the two cases in
// which a chosen station could stay hidden in a group.
TEST_F(CrowdedMapTest, ChosenStationIsCentredAndReadableAndSharedPositionsSpread) {
  for (const char* call : {"QQ017", "QQ042"}) {
    SCOPED_TRACE(call);
    View v = ReadView(
        Probe("karte.html", kViewProbe, "--window-size=1400,1000", std::string("#") + call));
    ASSERT_EQ(v.stations.count(call), 1u) << "not shown on its own";
    const std::vector<double>& s = v.stations[call];
    // In a pane 1000 wide the symbol may stand from 450 to 550.
    EXPECT_NEAR(s[0], v.width / 2, v.width * 0.05);
    EXPECT_NEAR(s[1], v.height / 2, v.height * 0.05);
    EXPECT_GE(s[2], 10) << "its call is not placed at a readable size";
    EXPECT_EQ(v.report.rfind(std::string("Informationen zu ") + call, 0), 0u) << v.report;
  }
  // The five stations of JO42UJ, around their common position, each to be seen and chosen.
  View v = ReadView(Probe("karte.html", kViewProbe, "--window-size=1400,1000", "#QQ042"));
  // Goes through the ten pairs of the five stations QQ040 to QQ044.
  for (int a = 40; a < 45; ++a)
    for (int b = a + 1; b < 45; ++b) {
      std::string ca = "QQ0" + std::to_string(a), cb = "QQ0" + std::to_string(b);
      // A missing station would give an empty vector from [], and reading its first element would
      // be out of range.
      ASSERT_TRUE(v.stations.count(ca) && v.stations.count(cb)) << ca << " " << cb;
      double d =
          std::hypot(v.stations[ca][0] - v.stations[cb][0], v.stations[ca][1] - v.stations[cb][1]);
      EXPECT_GE(d, 12) << ca << " and " << cb << " overlap";
    }
}

// The window changes its size (the pane grows or shrinks): the whole-map view still fills the
// pane, and a chosen station stays at its centre.
TEST_F(CrowdedMapTest, ViewFollowsThePanesSize) {
  for (const char* bottom : {"-300px", "250px"}) {
    SCOPED_TRACE(bottom);
    const std::string resize = std::string("  document.getElementById('karte').style.bottom = '") +
                               bottom + "';\n  window.dispatchEvent(new Event('resize'));\n";
    View whole = ReadView(Probe("karte.html", resize + kViewProbe, "--window-size=1400,1000"));
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& [call, s] : whole.stations) {
      x0 = std::min(x0, s[0]), x1 = std::max(x1, s[0]);
      y0 = std::min(y0, s[1]), y1 = std::max(y1, s[1]);
    }
    ASSERT_GE(whole.stations.size(), 4u);
    EXPECT_GE(std::max((x1 - x0) / whole.width, (y1 - y0) / whole.height), 0.9)
        << x0 << ".." << x1 << " " << y0 << ".." << y1 << " in " << whole.width << "x"
        << whole.height;
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, whole.width);
    EXPECT_LE(y1, whole.height);
    View chosen =
        ReadView(Probe("karte.html", resize + kViewProbe, "--window-size=1400,1000", "#QQ017"));
    ASSERT_EQ(chosen.stations.count("QQ017"), 1u);
    EXPECT_NEAR(chosen.stations["QQ017"][0], chosen.width / 2, chosen.width * 0.05);
    EXPECT_NEAR(chosen.stations["QQ017"][1], chosen.height / 2, chosen.height * 0.05);
  }
}

// The same probe text is pasted in twice, in one function. That works because it declares its
// variables with var, which may be repeated, and sets its counters back to 0 each time.
TEST_F(CrowdedMapTest, ZoomingInOpensTheGroups) {
  // The search chooses a station in the crowd and zooms to it; the groups open around it.
  const std::string probe = std::string(kViewProbe) + R"JS(
    lines.push('---');
    document.getElementById('call').value = 'QQ017';
    document.getElementById('suche').requestSubmit();
  )JS" + kViewProbe;
  std::string text = Probe("karte.html", probe, "--window-size=1400,1000");
  size_t cut = text.find("---");
  ASSERT_NE(cut, std::string::npos);
  // The second part begins with the separator, which ReadView passes over.
  View before = ReadView(text.substr(0, cut)), after = ReadView(text.substr(cut));
  EXPECT_LT(after.inGroups, before.inGroups);
  EXPECT_EQ(after.stations.count("QQ017"), 1u);
  // QQ016 and QQ018 stand in JO40FC and JO40HC, the subsquares to the left and right of QQ017's
  // JO40GC.
  EXPECT_EQ(after.stations.count("QQ016") + after.stations.count("QQ018"), 2u)
      << "its neighbours in the chain stand apart at this zoom";
}

TEST_F(HopmapBrowserTest, RouteRingsKeepTheirSizeOnTheScreen) {
  RunResult map = net_.Map({"--html", "karte.html", "--route", "QQ0AA", "QQ3FF"});
  ASSERT_EQ(map.status, 0) << map.out;
  // The stroke is in screen pixels already when it does not scale; otherwise it is in drawing
  // units and is multiplied by the current scale. The measured box does not include the stroke, so
  // its width is twice the radius.
  const std::string ring = R"JS(
    var e = document.querySelector('circle.ring[data-call="QQ1DD"]'), c = e.getBoundingClientRect();
    var style = getComputedStyle(e), stroke = parseFloat(style.strokeWidth);
    if (style.vectorEffect !== 'non-scaling-stroke') stroke *= e.getScreenCTM().a;
    lines.push(c.width.toFixed(1) + ' ' + stroke.toFixed(2) + ' ' +
               document.querySelector('g.labels').getAttribute('data-zoom'));
  )JS";
  std::string probe = ring + R"JS(
    document.getElementById('call').value = 'QQ1DD';
    document.getElementById('suche').requestSubmit();
  )JS" + ring;
  std::istringstream in(Probe("karte.html", probe, "--window-size=1200,900"));
  double w0, s0, z0, w1, s1, z1;
  // A missing zoom attribute is printed as "null", which makes the reading of the numbers fail
  // here.
  ASSERT_TRUE(in >> w0 >> s0 >> z0 >> w1 >> s1 >> z1);
  // Without a real change of zoom the equal sizes below would prove nothing. The 1.99 leaves room
  // for rounding at a doubling: from 0.8 the zoom must reach 1.592.
  EXPECT_GE(z1, z0 * 1.99) << "the search zooms in";
  EXPECT_NEAR(w1, w0, 1.0);
  EXPECT_NEAR(s0, 2.5, 0.01);  // the ring's line, on the screen
  EXPECT_NEAR(s1, 2.5, 0.01);
  EXPECT_NEAR(w0, 20, 1.5);  // radius 10 on the screen
}

// At 1000x700 the legend beside the map is at the page's own size, the weak points' switch
// works, and no piece of the route caption is broken across lines.
TEST_F(HopmapBrowserTest, LegendSwitchAndCaptionAtASmallWindow) {
  // Uses the example network in place of the fixture's. Only the page is written to net_.work,
  // where Probe looks for it.
  TempDir data;
  for (const char* f : {"Hopwatch.STN", "Hopwatch.LNK"})
    WriteFile(data / f, ReadFile(SourcePath(std::string("examples/network/") + f)));
  SetMtime(data / "Hopwatch.STN", 1000000);
  SetMtime(data / "Hopwatch.LNK", 1000000);
  ASSERT_EQ(test::Run(Binary("hopbuild"), {}, data.path()).status, 0);
  RunResult map =
      test::Run(Binary("hopmap"),
                {"--html", net_.work / "karte.html", "--route", "QQ0MBX", "QQ2MBX"}, data.path());
  ASSERT_EQ(map.status, 0) << map.out;
  // The display value is read before and after the click, so the test shows both that the weak
  // points start hidden and that the switch brings them up. An inline span has more than one
  // client rectangle when it is broken across lines.
  const char probe[] = R"JS(
    var legend = document.getElementById('legende'), smallest = 100;
    legend.querySelectorAll('.zeile').forEach(function (z) {
      smallest = Math.min(smallest, parseFloat(getComputedStyle(z).fontSize));
    });
    var lr = legend.getBoundingClientRect();
    lines.push('legend ' + smallest + ' ' + (lr.right <= window.innerWidth ? 'inside' : 'outside'));
    var halo = document.querySelector('#karte circle.kritisch').closest('g.schwach');
    lines.push('weak ' + getComputedStyle(halo).display);
    document.getElementById('schwach').click();
    lines.push('weak ' + getComputedStyle(halo).display);
    var broken = 0, pieces = 0;
    document.querySelectorAll('#route span.nb').forEach(function (s) {
      ++pieces;
      if (s.getClientRects().length > 1) ++broken;
    });
    var pre = document.getElementById('route').getBoundingClientRect();
    lines.push('caption ' + pieces + ' ' + broken + ' ' + Math.round(pre.height));
  )JS";
  std::istringstream in(Probe("karte.html", probe, "--window-size=1000,700"));
  std::string word, inside, off, on;
  double font = 0;
  // The count of broken pieces starts at -1, so that a reading that stopped earlier does not pass
  // for none broken.
  int pieces = 0, broken = -1, height = 0;
  in >> word >> font >> inside >> word >> off >> word >> on >> word >> pieces >> broken >> height;
  EXPECT_GE(font, 12);
  EXPECT_EQ(inside, "inside");
  EXPECT_EQ(off, "none");
  EXPECT_EQ(on, "inline");
  EXPECT_EQ(pieces, 19);  // ten calls and nine link symbols
  EXPECT_EQ(broken, 0);
}

// With --heard the page draws what was heard as its legend says: the new link dashed in blue
// along its whole length at its width on the screen, the confirmed band green; seen in the
// screenshot as well as in the styles the page computes.
TEST_F(HopmapBrowserTest, HeardLinksAreDrawnAsTheLegendSays) {
#ifdef HOP_HAVE_PNG
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  {
    HeardDbWriter w(net_.data / "hopheard.db");
    for (const char* call : {"QQ0AA", "QQ0BB", "QQ3FF"})
      w.Station({call, std::nullopt, now - 86400, now - 600, 5, now - 600});
    w.Link({"QQ0AA", "QQ0BB", now - 86400, now - 3600, 200, "QQ0BB"});
    w.Link({"QQ0BB", "QQ3FF", now - 86400, now - 3600, 150, "QQ3FF"});
  }
  RunResult map = net_.Map({"--heard", "--html", "karte.html"});
  ASSERT_EQ(map.status, 0) << map.out;
  const std::string window = "1400,1000";
  const std::string probe = AtTheScreenshotsSize(window) + R"JS(
    var svg = document.querySelector('#karte svg'), m = svg.getScreenCTM();
    function at(x, y) {
      var p = svg.createSVGPoint();
      p.x = x;
      p.y = y;
      p = p.matrixTransform(m);
      return p.x.toFixed(1) + ' ' + p.y.toFixed(1);
    }
    svg.querySelectorAll('g.gehoert line').forEach(function (l) {
      var s = getComputedStyle(l);
      lines.push(l.getAttribute('class') + ' ' + l.getAttribute('data-from') + '-' +
                 l.getAttribute('data-to') + ' ' + at(+l.getAttribute('x1'), +l.getAttribute('y1')) +
                 ' ' + at(+l.getAttribute('x2'), +l.getAttribute('y2')) + ' ' +
                 s.stroke.replace(/ /g, '') + ' ' + s.strokeWidth + ' ' +
                 s.strokeDasharray.replace(/ /g, '') + ' ' + s.vectorEffect);
    });
  )JS";
  std::istringstream in(Probe("karte.html", probe, "--window-size=" + window));
  struct Drawn {
    std::string link;
    double x1, y1, x2, y2;
    std::string stroke, width, dash, effect;
  };
  std::map<std::string, Drawn> drawn;
  std::string cls;
  Drawn d;
  while (in >> cls >> d.link >> d.x1 >> d.y1 >> d.x2 >> d.y2 >> d.stroke >> d.width >> d.dash >>
         d.effect)
    drawn[cls] = d;
  ASSERT_EQ(drawn.count("neu"), 1u);
  ASSERT_EQ(drawn.count("bestaetigt"), 1u);
  EXPECT_EQ(drawn["neu"].link, "QQ0BB-QQ3FF");
  EXPECT_EQ(drawn["neu"].stroke, "rgb(10,108,255)");
  EXPECT_EQ(drawn["neu"].width, "2.5px");
  EXPECT_EQ(drawn["neu"].dash, "8px,5px");
  EXPECT_EQ(drawn["neu"].effect, "non-scaling-stroke");
  EXPECT_EQ(drawn["bestaetigt"].link, "QQ0AA-QQ0BB");
  EXPECT_EQ(drawn["bestaetigt"].stroke, "rgb(34,197,94)");

  std::string shot = net_.work / "karte.png";
  RunResult r = Browser({"--window-size=" + window, "--screenshot=" + shot},
                        "file://" + net_.work / "karte.html");
  Image image;
  ASSERT_TRUE(ReadPng(shot, image)) << "no screenshot: " << r.status << "\n" << r.err;
  // Dashes of 8 and gaps of 5 pixels: about six tenths of the points along it are blue.
  const Drawn& n = drawn["neu"];
  int blue = 0, points = 60;
  for (int k = 0; k < points; ++k) {
    double t = 0.15 + 0.7 * k / (points - 1);
    Rgb seen{-1, -1, -1};
    blue += ColourNear(image, n.x1 + t * (n.x2 - n.x1), n.y1 + t * (n.y2 - n.y1),
                       {0x0a, 0x6c, 0xff}, &seen)
                ? 1
                : 0;
  }
  EXPECT_GE(blue, points * 4 / 10);
  EXPECT_LE(blue, points * 9 / 10) << "a dashed line has its gaps";
#endif
}

}  // namespace
}  // namespace hop::test
