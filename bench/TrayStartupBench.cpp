// Start-up to the tray icon docked and drawn: the app in mock mode against
// the smallest Qt Widgets program with a tray icon, on a private X display
// with a tray host (the tests' desktop peer: Xvfb and trayer). The clock runs
// from the launch until the program's icon window has been taken into the
// tray (reparented into a window of the tray host and mapped there) and shows more
// than one colour; the program's own "tray-ready" line must have come too.
// One warm-up launch of each, then alternated launches; medians, and the
// ratio app ÷ bare program. A second bench compares their memory a second
// after start-up, with the app's largest shares by library.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Desktop
{
    QTemporaryDir state;
    QString display, bus;
    bool up = false;

    Desktop()
    {
        QProcess start;
        start.start(QStringLiteral(MIRVON_DESKTOP_SCRIPT), {QStringLiteral("start"), state.path()});
        up = start.waitForFinished(60000) && start.exitCode() == 0;
        if (!up) {
            std::fprintf(stderr, "The private desktop did not start: %s\n", start.readAllStandardError().constData());
            return;
        }
        display = readFile(QStringLiteral("display"));
        bus = readFile(QStringLiteral("address"));
    }
    ~Desktop()
    {
        QProcess::execute(QStringLiteral(MIRVON_DESKTOP_SCRIPT), {QStringLiteral("stop"), state.path()});
    }
    QString readFile(const QString &name) const
    {
        QFile f(state.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

// Watches the display for a process's icon window being docked in the tray.
class TrayWatch
{
public:
    explicit TrayWatch(const QString &display) : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Reparenting out of the root window is reported to the root.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        m_trayAtom = atom("_NET_SYSTEM_TRAY_S0");
        m_idMask = xcb_get_setup(m_connection)->resource_id_mask;
        xcb_flush(m_connection);
    }
    ~TrayWatch() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection) && m_pidAtom != XCB_NONE; }

    void expect(qint64 pid)
    {
        m_pid = pid;
        m_icon.reset();
        // Events left from the previous program are not this one's.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // True once the expected process's icon is docked, mapped and drawn.
    bool docked()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
                const auto *reparent = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
                if (inTrayHost(reparent->parent) && pidOf(reparent->window) == m_pid)
                    m_icon = reparent->window;
            }
            std::free(event);
        }
        return m_icon && viewable(*m_icon) && drawn(*m_icon);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        const auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    qint64 pidOf(xcb_window_t window)
    {
        const auto cookie = xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return -1;
        return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    }

    // The app's first window is reparented too, into the window manager's
    // frame: only a window made by the client that owns the tray selection
    // (the same resource id base) is the tray's.
    bool inTrayHost(xcb_window_t parent)
    {
        const auto cookie = xcb_get_selection_owner(m_connection, m_trayAtom);
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(m_connection, cookie, nullptr), &std::free);
        return reply && reply->owner != XCB_NONE && (reply->owner & ~m_idMask) == (parent & ~m_idMask);
    }

    bool viewable(xcb_window_t window)
    {
        const auto cookie = xcb_get_window_attributes(m_connection, window);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(m_connection, cookie, nullptr), &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // More than one colour on screen inside the icon window: something drew.
    bool drawn(xcb_window_t window)
    {
        const auto geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return false;
        const uint16_t w = geometry->width, h = geometry->height;
        std::free(geometry);
        const auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
        if (!image || image->depth < 24)
            return false;
        const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image.get()));
        const int count = xcb_get_image_data_length(image.get()) / 4;
        for (int i = 1; i < count; ++i)
            if ((pixels[i] & 0xffffff) != (pixels[0] & 0xffffff))
                return true;
        return false;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_atom_t m_trayAtom = XCB_NONE;
    uint32_t m_idMask = 0;
    qint64 m_pid = -1;
    std::optional<xcb_window_t> m_icon;
};

// The processor time a process and its threads have had so far, in
// milliseconds: unlike the wall clock, it hardly moves with the machine's
// other work.
double cpuMillis(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

struct Launch
{
    double wallMs = -1; // launch to the icon docked and drawn, ready line printed
    double cpuMs = -1;  // the processor time the program took for it
};

// One launch; wallMs is -1 when the icon was not up within 20 s.
Launch timeToDockedIcon(const Desktop &desktop, TrayWatch &watch, const QString &program, const QTemporaryDir &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.bus);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MIRVON_MOCK"), QStringLiteral("1"));
    env.insert(QStringLiteral("MIRVON_REPORT_READY"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    if (!p.waitForStarted(5000))
        return {};
    watch.expect(p.processId());
    QByteArray out;
    bool ready = false, docked = false;
    Launch launch;
    while (clock.elapsed() < 20000) {
        p.waitForReadyRead(0);
        out += p.readAllStandardOutput();
        ready = ready || out.contains("tray-ready");
        docked = docked || watch.docked();
        if (ready && docked) {
            launch = {clock.nsecsElapsed() / 1e6, cpuMillis(p.processId())};
            break;
        }
        QThread::usleep(200);
    }
    if (launch.wallMs < 0)
        std::fprintf(stderr, "%s: %s within 20 s\n", qPrintable(program),
                     !ready && !docked ? "neither the ready line nor the docked icon"
                     : !ready          ? "no ready line"
                                       : "the icon was not docked and drawn");
    p.kill();
    p.waitForFinished();
    return launch;
}

// What a process holds, from /proc: resident and proportional set sizes in
// kilobytes, and the proportional share by what is mapped (a library's file
// name, "[heap]", "anonymous").
struct Memory
{
    double rssKb = 0;
    double pssKb = 0;
    QMap<QString, double> pssByMapping;
    QMap<QString, double> rssByMapping;
};

Memory memoryOf(qint64 pid)
{
    Memory memory;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return memory;
    QString mapping;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            mapping = fields.size() >= 6 ? QString::fromUtf8(fields[5]).section(QLatin1Char('/'), -1)
                                         : QStringLiteral("anonymous");
        } else if (fields.value(0) == "Rss:") {
            memory.rssKb += fields.value(1).toDouble();
            memory.rssByMapping[mapping] += fields.value(1).toDouble();
        } else if (fields.value(0) == "Pss:") {
            memory.pssKb += fields.value(1).toDouble();
            memory.pssByMapping[mapping] += fields.value(1).toDouble();
        }
    }
    return memory;
}

// The shared libraries the database client brings, by file name. The app links
// most of them in from their archives; those left shared (OpenSSL) count here.
bool isDatabaseLibrary(const QString &name)
{
    static const QStringList parts{"absl", "grpc", "gpr", "upb", "protobuf", "ssl", "crypto", "sqlite", "cares",
                                   "re2", "address_sorting", "krb5", "gssapi", "k5crypto", "keyutils", "com_err"};
    return name.startsWith(QLatin1String("lib"))
        && std::any_of(parts.cbegin(), parts.cend(), [&](const QString &part) { return name.contains(part); });
}

// Memory a second after the icon is up, once the first window has been made.
Memory memoryAfterStart(const Desktop &desktop, TrayWatch &watch, const QString &program, const QTemporaryDir &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.bus);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MIRVON_MOCK"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    p.setProcessEnvironment(env);
    p.start(program, {});
    if (!p.waitForStarted(5000))
        return {};
    watch.expect(p.processId());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && !watch.docked())
        QThread::usleep(1000);
    QThread::msleep(1000);
    const Memory memory = memoryOf(p.processId());
    p.kill();
    p.waitForFinished();
    return memory;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void TrayStartupAgainstBaseline(benchmark::State &state)
{
    Desktop desktop;
    if (!desktop.up) {
        state.SkipWithError("no private desktop");
        return;
    }
    TrayWatch watch(desktop.display);
    if (!watch.ok()) {
        state.SkipWithError("cannot watch the private display");
        return;
    }
    QTemporaryDir home;
    const auto launch = [&](const char *program) {
        return timeToDockedIcon(desktop, watch, QString::fromUtf8(program), home);
    };
    // Warm-up: the libraries and fonts into the page cache, the settings
    // folders made.
    if (launch(MIRVON_BINARY).wallMs < 0 || launch(MIRVON_BASELINE).wallMs < 0) {
        state.SkipWithError("a program's icon never docked in the tray");
        return;
    }
    std::vector<double> appWall, baseWall, appCpu, baseCpu;
    for (auto _ : state) {
        const Launch a = launch(MIRVON_BINARY);
        const Launch b = launch(MIRVON_BASELINE);
        if (a.wallMs < 0 || b.wallMs < 0) {
            state.SkipWithError("a program's icon never docked in the tray");
            return;
        }
        appWall.push_back(a.wallMs);
        baseWall.push_back(b.wallMs);
        appCpu.push_back(a.cpuMs);
        baseCpu.push_back(b.cpuMs);
        state.SetIterationTime(a.wallMs / 1000);
    }
    const double ours = median(appWall), bare = median(baseWall);
    const double oursCpu = median(appCpu), bareCpu = median(baseCpu);
    state.counters["app_ms"] = ours;
    state.counters["baseline_ms"] = bare;
    state.counters["ratio"] = ours / bare;
    state.counters["cpu_ratio"] = oursCpu / bareCpu;
    std::printf("start-up to the tray icon docked and drawn, median of %zu after a warm-up:\n"
                "  wall clock: app %.1f ms, minimal Qt tray program %.1f ms, ratio %.2f\n"
                "  processor time until then: app %.1f ms, minimal Qt tray program %.1f ms, ratio %.2f\n",
                appWall.size(), ours, bare, ours / bare, oursCpu, bareCpu, oursCpu / bareCpu);
}

void MemoryInMockModeAgainstBaseline(benchmark::State &state)
{
    Desktop desktop;
    TrayWatch watch(desktop.display);
    if (!desktop.up || !watch.ok()) {
        state.SkipWithError("no private desktop");
        return;
    }
    QTemporaryDir home;
    Memory app, bare;
    for (auto _ : state) {
        app = memoryAfterStart(desktop, watch, QStringLiteral(MIRVON_BINARY), home);
        bare = memoryAfterStart(desktop, watch, QStringLiteral(MIRVON_BASELINE), home);
    }
    if (app.pssKb <= 0 || bare.pssKb <= 0) {
        state.SkipWithError("no memory figures");
        return;
    }
    double database = 0, databaseResident = 0;
    for (auto it = app.pssByMapping.cbegin(); it != app.pssByMapping.cend(); ++it)
        if (isDatabaseLibrary(it.key())) {
            database += it.value();
            databaseResident += app.rssByMapping.value(it.key());
        }
    state.counters["rss_ratio"] = app.rssKb / bare.rssKb;
    state.counters["pss_ratio"] = app.pssKb / bare.pssKb;
    std::printf("memory in mock mode a second after the icon is up:\n"
                "  resident: app %.1f MB, minimal Qt tray program %.1f MB, ratio %.2f\n"
                "  proportional: app %.1f MB, minimal Qt tray program %.1f MB, ratio %.2f\n"
                "  the database client's shared libraries: %.1f MB resident, %.1f MB proportional\n"
                "  the app's largest resident shares beyond the minimal program's (resident, proportional):\n",
                app.rssKb / 1024, bare.rssKb / 1024, app.rssKb / bare.rssKb, app.pssKb / 1024, bare.pssKb / 1024,
                app.pssKb / bare.pssKb, databaseResident / 1024, database / 1024);
    QList<std::pair<double, QString>> extra;
    for (auto it = app.rssByMapping.cbegin(); it != app.rssByMapping.cend(); ++it)
        extra.append({it.value() - bare.rssByMapping.value(it.key()), it.key()});
    std::sort(extra.begin(), extra.end(), std::greater<>());
    for (qsizetype i = 0; i < qMin<qsizetype>(12, extra.size()); ++i) {
        const QString &name = extra[i].second;
        const double pss = app.pssByMapping.value(name) - bare.pssByMapping.value(name);
        std::printf("    %-36s %6.1f MB %6.1f MB\n", qPrintable(name), extra[i].first / 1024, pss / 1024);
    }
}

} // namespace

BENCHMARK(MemoryInMockModeAgainstBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TrayStartupAgainstBaseline)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
