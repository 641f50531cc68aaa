/*
 * Turns each colour role's HSL triples into QColors, caching the light-appearance ones in
 * function-local statics, and derives text colours that meet a contrast ratio or show a tint
 * blended over a background. Fonts come from the packed resource directory: preloadFonts may start
 * reading them on another thread, sharing mutex-guarded state with registerFonts. The first
 * registerFonts takes that result, or reads the files itself, then installs family substitutions
 * and caches whether it all worked. Every font helper except bodyFontRequest calls registerFonts
 * before building its QFont, and applyToApplication pushes the body font and the role colours into
 * the application palette.
 */
#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QToolTip>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

namespace Theme {

namespace {

// One RGB channel of the HSL-to-RGB conversion: t is the hue shifted by a third, wrapped into
// 0..1, then mapped piecewise between the low bound p and the high bound q. With p 0.2, q 0.8 and
// t 0.1 the result is 0.2 + 0.6 * 6 * 0.1 = 0.56.
double channel(double p, double q, double t)
{
    // A shift of a third either way leaves t between -1/3 and 4/3, so one wrap in each direction
    // is enough.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// A role's triple for the dark and for the light appearance; bar, barInk and brandShade use the
// same triple in both.
struct RoleDef
{
    Hsl dark;
    Hsl light;
};

RoleDef definition(Role role)
{
    switch (role) {
    case Role::accent: return {{248, 82, 70}, {248, 76, 62}};
    case Role::background: return {{222, 47, 7}, {210, 40, 98}};
    case Role::bar: return {{222, 47, 11}, {222, 47, 11}};
    case Role::barInk: return {{210, 40, 98}, {210, 40, 98}};
    case Role::surface: return {{222, 47, 9}, {0, 0, 100}};
    case Role::ink: return {{210, 40, 98}, {222.2, 84, 4.9}};
    case Role::muted: return {{215, 20, 65}, {215.4, 16.3, 46.9}};
    case Role::border: return {{217, 33, 17}, {214.3, 31.8, 91.4}};
    case Role::mutedBackground: return {{217, 33, 17}, {210, 40, 96.1}};
    case Role::brandShade: return {{248, 45, 14}, {248, 45, 14}};
    }
    // Reached only for a value outside the enum; the zero triple converts to black.
    return {};
}

} // namespace

QColor hslColor(double hue, double saturation, double lightness)
{
    // The inputs become fractions, and q and p are the upper and lower channel bounds: l 0.7 and s
    // 0.82 give q = 0.7 + 0.82 - 0.574 = 0.946 and p = 1.4 - 0.946 = 0.454.
    const double h = hue / 360, s = saturation / 100, l = lightness / 100;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    // Red takes the hue plus a third, green the hue itself and blue the hue minus a third.
    return QColor::fromRgbF(float(channel(p, q, h + 1.0 / 3)), float(channel(p, q, h)),
                            float(channel(p, q, h - 1.0 / 3)), 1.0f);
}

QColor fixedColor(Hsl hsl) { return hslColor(hsl.h, hsl.s, hsl.l); }

QColor dynamicColor(bool dark, Hsl darkHsl, Hsl lightHsl) { return fixedColor(dark ? darkHsl : lightHsl); }

// Picks the dark or the light triple from the table; the named accessors below all ask for the
// light one.
QColor role(Role which, bool dark)
{
    const RoleDef d = definition(which);
    return dynamicColor(dark, d.dark, d.light);
}

// Function-local statics: built once on first use, thread-safe.
const QColor &accent() { static const QColor c = role(Role::accent, false); return c; }
const QColor &background() { static const QColor c = role(Role::background, false); return c; }
const QColor &bar() { static const QColor c = role(Role::bar, false); return c; }
const QColor &barInk() { static const QColor c = role(Role::barInk, false); return c; }
const QColor &surface() { static const QColor c = role(Role::surface, false); return c; }
const QColor &ink() { static const QColor c = role(Role::ink, false); return c; }
const QColor &muted() { static const QColor c = role(Role::muted, false); return c; }
const QColor &border() { static const QColor c = role(Role::border, false); return c; }
const QColor &mutedBackground() { static const QColor c = role(Role::mutedBackground, false); return c; }
const QColor &brandShade() { static const QColor c = role(Role::brandShade, false); return c; }

namespace {

// Relative luminance of an opaque sRGB colour.
double luminance(const QColor &c)
{
    // Each channel is linearised around the 0.03928 threshold and then weighted; alpha is never
    // read, so a translucent colour counts as opaque.
    const auto linear = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double ratioOf(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, each offset by 0.05, so the ratio runs from 1 for equal colours to 21
    // for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The first check is the opaque hue itself. Each pass darkens the original rather than the last
// result, by a factor that grows 5 each time, and the loop also ends once the value reaches 0. So
// on a background too dark for any ink to reach the ratio, black comes back.
QColor readableOn(const QColor &hue, const QColor &background, double ratio)
{
    QColor opaque = hue.toRgb();
    opaque.setAlphaF(1);
    QColor ink = opaque;
    // Five percent a step; black ends the loop for any ratio up to 21.
    for (int factor = 105; ratioOf(ink, background) < ratio && ink.value() > 0; factor += 5)
        ink = opaque.darker(factor);
    return ink;
}

// The coverage is top's own alpha times opacity, and each channel mixes linearly: a coverage of
// 0.3 turns red 1 over red 0 into 0.3. The result is opaque whatever alpha either input had.
QColor blended(const QColor &top, double opacity, const QColor &under)
{
    const double a = top.alphaF() * opacity;
    const auto mix = [a](float t, float u) { return float(t * a + u * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                            mix(top.blueF(), under.blueF()));
}

namespace {

// ok turns false when any file fails to load; the two lists hold the families found, sorted by
// file name.
struct LoadedFonts
{
    bool ok = true;
    QStringList inter;
    QStringList display;
};

// Reads the packed files into the font database (which may be done on any
// thread); the family names found in them come back.
LoadedFonts loadFontFiles()
{
    LoadedFonts fonts;
    const QDir dir(QStringLiteral(":/theme/fonts"));
    // Files are visited in name order, so the first family in each list comes from the
    // earliest-named file that loaded.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0) {
            fonts.ok = false;
            continue;
        }
        // Files whose names start with "inter" feed the Inter list; every other file counts as a
        // display face.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        (name.startsWith(QLatin1String("inter")) ? fonts.inter : fonts.display) += families;
    }
    return fonts;
}

// The files are read once: by preloadFonts' thread or, when nothing started
// that, by the first registerFonts.
struct FontReading
{
    // Guards started and result, which preloadFonts and registerFonts may touch from different
    // threads.
    std::mutex mutex;
    bool started = false;
    std::future<LoadedFonts> result;
};

FontReading &reading()
{
    // A function-local static, so the state exists before either caller uses it, whichever of the
    // two runs first.
    static FontReading state;
    return state;
}

} // namespace

// Only the first call starts the thread. Once registerFonts has claimed the state, started is
// already set and this returns at once.
void preloadFonts()
{
    FontReading &state = reading();
    const std::lock_guard lock(state.mutex);
    if (state.started)
        return;
    state.started = true;
    state.result = std::async(std::launch::async, &loadFontFiles);
}

bool registerFonts()
{
    // A static local is initialised once: concurrent first callers wait for it, and later calls
    // only return the cached result.
    static const bool loaded = [] {
        std::future<LoadedFonts> preloaded;
        {
            FontReading &state = reading();
            const std::lock_guard lock(state.mutex);
            // Setting started here keeps a later preloadFonts from starting a second read after
            // the files were taken.
            state.started = true;
            preloaded = std::move(state.result);
        }
        // An empty future means no preload ran, so the files are read on this thread; get blocks
        // until the preload thread finishes.
        const LoadedFonts fonts = preloaded.valid() ? preloaded.get() : loadFontFiles();
        // Success needs every file to load and at least one family on each side.
        bool ok = fonts.ok && !fonts.inter.isEmpty() && !fonts.display.isEmpty();
        // Code names the family "Inter Variable"; the static files call it "Inter".
        if (!fonts.inter.isEmpty())
            QFont::insertSubstitution(QString::fromLatin1(interFamily), fonts.inter.first());
        // A display substitution is added only when the file's family differs from the name the
        // code asks for.
        if (!fonts.display.isEmpty() && fonts.display.first() != QLatin1String(displayFamily))
            QFont::insertSubstitution(QString::fromLatin1(displayFamily), fonts.display.first());
        return ok;
    }();
    return loaded;
}

namespace {

QFont interRequest(int size, QFont::Weight weight)
{
    // Asks for the code's family name, which the substitution from registerFonts maps to the
    // family the Inter files declare.
    QFont font(QString::fromLatin1(interFamily));
    font.setPixelSize(size);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

QFont interFont(int size, QFont::Weight weight)
{
    registerFonts();
    return interRequest(size, weight);
}

// The same request as bodyFont, but without calling registerFonts, so it never waits on the font
// thread.
QFont bodyFontRequest() { return interRequest(13, QFont::Normal); }

QFont displayFont(int size)
{
    registerFonts();
    QFont font(QString::fromLatin1(displayFamily));
    font.setPixelSize(size);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont textStyle(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return interFont(26);
    case TextStyle::title1: return interFont(22);
    case TextStyle::title2: return interFont(17);
    case TextStyle::title3: return interFont(15);
    case TextStyle::headline: return interFont(13, QFont::Bold);
    case TextStyle::body: return interFont(13);
    case TextStyle::callout: return interFont(12);
    case TextStyle::subheadline: return interFont(11);
    case TextStyle::footnote: return interFont(10);
    case TextStyle::caption: return interFont(10);
    case TextStyle::caption2: return interFont(10, QFont::Medium);
    }
    // Reached only for a value outside the enum: the body size.
    return interFont(13);
}

// Built once; the first call registers the fonts, waiting for a preload if one is still running.
const QFont &bodyFont() { static const QFont f = interFont(13); return f; }
const QFont &smallFont() { static const QFont f = interFont(11); return f; }

void applyToApplication()
{
    registerFonts();
    QApplication::setFont(bodyFont());
    // Starts from the current application palette, so roles not set here keep their values.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, background());
    palette.setColor(QPalette::Base, surface());
    palette.setColor(QPalette::WindowText, ink());
    palette.setColor(QPalette::Text, ink());
    palette.setColor(QPalette::ButtonText, ink());
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, surface());
    palette.setColor(QPalette::PlaceholderText, muted());
    QApplication::setPalette(palette);
    QToolTip::setFont(smallFont());
}

} // namespace Theme
