// The map's web page in a real browser: headless Chromium takes a screenshot, and the pixels at
// the stations' and links' projected positions must have the colours they are drawn in; the
// page's script must have run and must show a station's report when asked for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "hopmap_fixture.h"
#include "util/e2e.h"

#ifdef HOP_HAVE_PNG
#include <png.h>
#endif

namespace hop::test {
namespace {

std::string FindChromium() {
  if (const char* env = std::getenv("HOP_CHROMIUM")) return env;
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

struct Rgb {
  int r, g, b;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

#ifdef HOP_HAVE_PNG
bool ReadPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}
#endif

// The drawing's projection, worked out by hand for the test network: westmost QQ3FF at
// 7.0416667, northmost QQ0BB at 52.5208333, 4.375 degrees of latitude in 920 pixels, longitudes
// scaled by cos(50.2208333) (the mean latitude of the five stations with a position).
constexpr double kLonMin = 7.0416667, kLatMax = 52.5208333;
constexpr double kScale = 920 / 4.375, kKx = 0.6398303;
double PixelX(double lon) { return 40 + (lon - kLonMin) * kKx * kScale; }
double PixelY(double lat) { return 40 + (kLatMax - lat) * kScale; }

// True when a pixel within one of (x, y) has the colour, each channel within 12.
bool ColourNear(const Image& image, double x, double y, Rgb want, Rgb* seen) {
  int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int px = cx + dx, py = cy + dy;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      Rgb c = image.At(px, py);
      if (std::abs(c.r - want.r) <= 12 && std::abs(c.g - want.g) <= 12 &&
          std::abs(c.b - want.b) <= 12)
        return true;
      if (dx == 0 && dy == 0) *seen = c;
    }
  return false;
}

class HopmapBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef HOP_HAVE_PNG
    GTEST_SKIP() << "built without libpng (Debian package libpng-dev): cannot read screenshots";
#endif
    chromium_ = FindChromium();
    if (chromium_.empty())
      GTEST_SKIP() << "no headless browser found (Debian package chromium, or set HOP_CHROMIUM)";
    ASSERT_EQ(net_.built.status, 0) << net_.built.out;
  }

  RunResult Browser(const std::vector<std::string>& extra, const std::string& url) {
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
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(url);
    // A browser that hangs must not hang the suite.
    std::string program = "/usr/bin/timeout";
    args.insert(args.begin(), "120");
    return test::Run(program, args, net_.work.path(), {{"HOME", profile_.path()}});
  }

  MapNetworkDir net_;
  TempDir profile_;
  std::string chromium_;
  int runs_ = 0;
};

TEST_F(HopmapBrowserTest, ScreenshotShowsStationsLinksAndRouteWhereTheyBelong) {
#ifdef HOP_HAVE_PNG
  RunResult map = net_.Map({"--html", "karte.html", "--route", "QQ0AA", "QQ3FF"});
  ASSERT_EQ(map.status, 0) << map.out;
  // Large enough for the whole drawing at its own size (the page then shows it unscaled at
  // the top left); the browser's viewport is somewhat smaller than its window.
  std::string shot = net_.work / "karte.png";
  RunResult r = Browser({"--window-size=1500,1800", "--screenshot=" + shot},
                        "file://" + net_.work / "karte.html");
  Image image;
  ASSERT_TRUE(ReadPng(shot, image)) << "no screenshot: " << r.status << "\n" << r.err;

  struct Probe {
    const char* what;
    double lon, lat;
    Rgb colour;
  } probes[] = {
      {"QQ0AA, Digipeater", 9.375, 48.5208333, {0x1f, 0x5f, 0xbf}},
      {"QQ0BB, Mailbox", 13.375, 52.5208333, {0xc0, 0x39, 0x2b}},
      {"QQ1DD, Gateway", 11.625, 48.1458333, {0x8e, 0x44, 0xad}},
      {"QQ3FF, TCP/IP-Server", 7.0416667, 51.8125, {0x2c, 0x3e, 0x50}},
      {"QQ0AA-QQ0BB in operation",
       (9.375 + 13.375) / 2,
       (48.5208333 + 52.5208333) / 2,
       {0x1a, 0x7f, 0x37}},
      {"route QQ0AA-QQ1DD",
       (9.375 + 11.625) / 2,
       (48.5208333 + 48.1458333) / 2,
       {0xff, 0x00, 0xff}},
      {"route QQ1DD-QQ3FF over its link",
       (11.625 + 7.0416667) / 2,
       (48.1458333 + 51.8125) / 2,
       {0xff, 0x00, 0xff}},
      {"open country", 12.6, 49.3, {0xf7, 0xf7, 0xf0}},
  };
  for (const Probe& p : probes) {
    Rgb seen{-1, -1, -1};
    double x = PixelX(p.lon), y = PixelY(p.lat);
    EXPECT_TRUE(ColourNear(image, x, y, p.colour, &seen))
        << p.what << " at " << x << "," << y << ": seen " << seen.r << "," << seen.g << ","
        << seen.b;
  }
#endif
}

TEST_F(HopmapBrowserTest, PageScriptRunsAndShowsTheChosenStationsReport) {
  RunResult map = net_.Map({"--html", "karte.html"});
  ASSERT_EQ(map.status, 0) << map.out;
  RunResult r = Browser({"--window-size=1500,1800", "--dump-dom"},
                        "file://" + net_.work / "karte.html#qq0bb");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("data-bereit=\"1\""), std::string::npos) << "the page's script did not run";
  EXPECT_NE(r.out.find(std::string("<pre id=\"bericht\">") + kMapReportQQ0BB + "</pre>"),
            std::string::npos)
      << r.out.substr(r.out.find("<aside"), 2000);
  EXPECT_NE(r.out.find("<circle class=\"wahl\""), std::string::npos);  // the chosen station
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
  lines.push('left=' + (b2[0] - b1[0]).toFixed(2) + ',' + (b2[1] - b1[1]).toFixed(2));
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
  EXPECT_NE(r.out.find("<pre id=\"probe\">"
                       "search=Informationen zu QQ0BB    (im Test)  Stand: 02/94\n"
                       "unknown=Call nicht gefunden: ZZZ\n"
                       "plus=0.8000\n"       // + zooms in by a quarter
                       "left=-48.00,0.00\n"  // 60 pixels on the screen at zoom 1.25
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
  size_t group = r.out.find("<g class=\"labels\" style=\"font-size:");
  ASSERT_NE(group, std::string::npos) << "no labels placed for the zoom";
  std::string labels = r.out.substr(group, r.out.find("</g>", group) - group);
  EXPECT_NE(labels.find("data-zoom=\"0."), std::string::npos) << labels;
  EXPECT_NE(labels.find(">QQ0BB</text>"), std::string::npos) << labels;  // an outlying station
}

}  // namespace
}  // namespace hop::test
