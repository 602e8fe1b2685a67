// Watches Ulakhan's window from outside, on the X server it runs on, as an operator sees it.
//
//   ulakhan-window-probe wait-window [--min-width PX] [--timeout MS]
//     Prints "shown_ms=N window=ID" once a top-level window titled "Ulakhan" at least PX wide
//     (800: the main window, not a box) is mapped, N counted from the probe's start.
//   ulakhan-window-probe act --window ID [--pid PID] --do COMMAND
//                            (--region X,Y,W,H [--bands N] | --box) [--timeout MS] [--settle MS]
//     Runs COMMAND (an xdotool line) and waits until what it asked for is on the screen:
//     --region: the area (relative to the window) changed and each of its N bands holds text,
//     the same on two looks 20 ms apart (rows drawn, not rows still to come; with --filled
//     an area already showing them counts, changed or not); --box: a
//     window titled "Ulakhan" narrower than the main one is mapped (a question box).
//     Prints "shown_ms=N gap_ms=G rss_kb=R": N from the start of COMMAND (-1 when MS passed),
//     G the longest the program's event loop left an X event unanswered meanwhile and for
//     --settle MS after (the window manager's ping, _NET_WM_PING, answered by the event loop
//     itself), R the most resident memory of PID meanwhile.
//   ulakhan-window-probe gaps --window ID [--pid PID] --seconds S
//     Prints "gap_ms=G rss_kb=R" over S seconds of doing nothing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string arg(int argc, char** argv, const char* name, const char* fallback = "") {
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}
bool flag(int argc, char** argv, const char* name) {
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

long rssKb(long pid) {
  if (pid <= 0) return -1;
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Top {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// The mapped top-level windows titled "Ulakhan".
std::vector<Top> ulakhanWindows(Display* d) {
  std::vector<Top> out;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, "Ulakhan") == 0) out.push_back({children[i], a.x, a.y, a.width, a.height});
      XFree(name);
    }
  }
  if (children) XFree(children);
  return out;
}

// The window manager's ping, answered from the program's event loop: how long it went
// unanswered is how long the loop was held. The answer goes to the root window's substructure
// redirect, which a window manager holds; so for as long as it runs the probe is that window
// manager (the virtual server has none), mapping and placing windows as they ask.
class Pinger {
 public:
  Pinger(Display* d, Window w) : m_d(d), m_w(w) {
    m_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    m_ping = XInternAtom(d, "_NET_WM_PING", False);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask | SubstructureRedirectMask);
  }
  void tick() {
    while (XPending(m_d)) {
      XEvent e;
      XNextEvent(m_d, &e);
      if (e.type == MapRequest) {
        XMapWindow(m_d, e.xmaprequest.window);
      } else if (e.type == ConfigureRequest) {
        XWindowChanges c{};
        c.x = e.xconfigurerequest.x;
        c.y = e.xconfigurerequest.y;
        c.width = e.xconfigurerequest.width;
        c.height = e.xconfigurerequest.height;
        c.border_width = e.xconfigurerequest.border_width;
        c.sibling = e.xconfigurerequest.above;
        c.stack_mode = e.xconfigurerequest.detail;
        XConfigureWindow(m_d, e.xconfigurerequest.window, unsigned(e.xconfigurerequest.value_mask), &c);
      } else if (e.type == ClientMessage && e.xclient.message_type == m_protocols &&
          Atom(e.xclient.data.l[0]) == m_ping && e.xclient.data.l[1] == m_seq && m_out) {
        m_longest = std::max(m_longest, msSince(m_sent));
        m_out = false;
      }
    }
    if (m_out) {
      m_longest = std::max(m_longest, msSince(m_sent));
      XFlush(m_d);
      return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = m_w;
    e.xclient.message_type = m_protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(m_ping);
    e.xclient.data.l[1] = ++m_seq;
    e.xclient.data.l[2] = long(m_w);
    XSendEvent(m_d, m_w, False, NoEventMask, &e);
    XFlush(m_d);
    m_sent = Clock::now();
    m_out = true;
  }
  long long longest() const { return m_longest; }

 private:
  Display* m_d;
  Window m_w;
  Atom m_protocols = 0, m_ping = 0;
  long m_seq = 0;
  bool m_out = false;
  Clock::time_point m_sent;
  long long m_longest = 0;
};

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

// The area's pixels, as grey levels.
std::vector<unsigned char> grab(Display* d, Window w, const Area& a) {
  std::vector<unsigned char> out;
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), a.x, a.y, &rx, &ry, &child);
  XImage* img = XGetImage(d, DefaultRootWindow(d), rx, ry, unsigned(a.w), unsigned(a.h), AllPlanes, ZPixmap);
  if (!img) return out;
  out.resize(size_t(a.w) * size_t(a.h));
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      out[size_t(y) * size_t(a.w) + size_t(x)] = static_cast<unsigned char>((r * 30 + g * 59 + b * 11) / 100);
    }
  XDestroyImage(img);
  return out;
}

// Each band holds text: enough pixels far darker or lighter than the band's own background
// (dark text on white, white text on a selected row).
bool everyBandHasText(const std::vector<unsigned char>& px, const Area& a, int bands) {
  const int h = a.h / bands;
  for (int b = 0; b < bands; ++b) {
    long sum = 0;
    for (int y = b * h; y < (b + 1) * h; ++y)
      for (int x = 0; x < a.w; ++x) sum += px[size_t(y) * size_t(a.w) + size_t(x)];
    const int mean = int(sum / std::max(1, h * a.w));
    int ink = 0;
    for (int y = b * h; y < (b + 1) * h; ++y)
      for (int x = 0; x < a.w; ++x)
        if (std::abs(int(px[size_t(y) * size_t(a.w) + size_t(x)]) - mean) > 80) ++ink;
    if (ink < 12) return false;
  }
  return true;
}

int waitWindow(int argc, char** argv) {
  const auto start = Clock::now();
  const int minWidth = std::atoi(arg(argc, argv, "--min-width", "800").c_str());
  const long long timeout = std::atoll(arg(argc, argv, "--timeout", "30000").c_str());
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  while (msSince(start) < timeout) {
    for (const Top& t : ulakhanWindows(d))
      if (t.width >= minWidth) {
        std::printf("shown_ms=%lld window=%lu\n", msSince(start), t.id);
        return 0;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("shown_ms=-1 window=0\n");
  return 1;
}

int act(int argc, char** argv) {
  const Window w = std::strtoul(arg(argc, argv, "--window").c_str(), nullptr, 0);
  const long pid = std::atol(arg(argc, argv, "--pid", "0").c_str());
  const std::string command = arg(argc, argv, "--do");
  const long long timeout = std::atoll(arg(argc, argv, "--timeout", "60000").c_str());
  const long long settle = std::atoll(arg(argc, argv, "--settle", "1000").c_str());
  const bool box = flag(argc, argv, "--box");
  const bool filled = flag(argc, argv, "--filled");
  Area area;
  const std::string region = arg(argc, argv, "--region");
  if (!box && std::sscanf(region.c_str(), "%d,%d,%d,%d", &area.x, &area.y, &area.w, &area.h) != 4) {
    std::fprintf(stderr, "act: --region X,Y,W,H or --box\n");
    return 2;
  }
  const int bands = std::max(1, std::atoi(arg(argc, argv, "--bands", "4").c_str()));
  Display* d = XOpenDisplay(nullptr);   // pings
  Display* s = XOpenDisplay(nullptr);   // looks
  if (!d || !s || !w) {
    std::fprintf(stderr, "act: no X display or no --window\n");
    return 2;
  }
  XWindowAttributes main;
  XGetWindowAttributes(s, w, &main);
  Pinger ping(d, w);
  ping.tick();
  const std::vector<unsigned char> before = box ? std::vector<unsigned char>() : grab(s, w, area);
  long rss = rssKb(pid);

  const auto start = Clock::now();
  // The command runs beside the watching: an xdotool line returns at once.
  std::thread run([command] { (void)!std::system(command.c_str()); });
  long long shown = -1;
  std::vector<unsigned char> last;
  Clock::time_point shownAt;
  auto lastLook = Clock::now() - std::chrono::seconds(1);
  while (true) {
    ping.tick();
    if (msSince(lastLook) >= 20) {
      lastLook = Clock::now();
      rss = std::max(rss, rssKb(pid));
      if (shown < 0 && box) {
        for (const Top& t : ulakhanWindows(s))
          if (t.id != w && t.width < main.width) shown = msSince(start);
      } else if (shown < 0) {
        std::vector<unsigned char> now = grab(s, w, area);
        const bool changed = filled || now != before;
        if (changed && now == last && everyBandHasText(now, area, bands)) shown = msSince(start) - 20;
        last = std::move(now);
      }
      if (shown >= 0 && shownAt == Clock::time_point()) shownAt = Clock::now();
    }
    if (shown >= 0 && msSince(shownAt) >= settle) break;
    if (shown < 0 && msSince(start) >= timeout) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.join();
  std::printf("shown_ms=%lld gap_ms=%lld rss_kb=%ld\n", shown, ping.longest(), rss);
  return shown >= 0 ? 0 : 1;
}

int gaps(int argc, char** argv) {
  const Window w = std::strtoul(arg(argc, argv, "--window").c_str(), nullptr, 0);
  const long pid = std::atol(arg(argc, argv, "--pid", "0").c_str());
  const long long seconds = std::atoll(arg(argc, argv, "--seconds", "10").c_str());
  Display* d = XOpenDisplay(nullptr);
  if (!d || !w) return 2;
  Pinger ping(d, w);
  long rss = rssKb(pid);
  const auto start = Clock::now();
  while (msSince(start) < seconds * 1000) {
    ping.tick();
    rss = std::max(rss, rssKb(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("gap_ms=%lld rss_kb=%ld\n", ping.longest(), rss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A window gone, or an area off the screen, is something to look at again, not a crash.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "wait-window") return waitWindow(argc, argv);
  if (what == "act") return act(argc, argv);
  if (what == "gaps") return gaps(argc, argv);
  std::fprintf(stderr, "usage: ulakhan-window-probe wait-window|act|gaps ... (see the source's head)\n");
  return 2;
}
