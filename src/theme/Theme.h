#pragma once

#include <QColor>
#include <QFont>

// The app's colour roles, corner radius and font roles. Colours are written as
// HSL triples and converted by hslColor so every window shares the same tints.
// The app runs in the light appearance; each dynamic role also keeps its dark
// variant (dynamicColor) for a dark palette.
namespace Theme {

struct Hsl
{
    double h = 0; // degrees
    double s = 0; // percent
    double l = 0; // percent
};

// The sRGB colour of an HSL triple, alpha 1.
QColor hslColor(double hue, double saturation, double lightness);
QColor fixedColor(Hsl hsl);
QColor dynamicColor(bool dark, Hsl darkHsl, Hsl lightHsl);

// Colour roles in the light appearance.
const QColor &accent();
const QColor &background();
const QColor &bar();
const QColor &barInk();
const QColor &surface();
const QColor &ink();
const QColor &muted();
const QColor &border();
const QColor &mutedBackground();
const QColor &brandShade();

// Text in a tint: `hue` made darker, in the steps of QColor::darker, until it
// reads at `ratio` or more on the opaque `background` it is drawn on. The
// named desktop colours and the muted role are made for fills and symbols;
// as small text several of them fall under 4.5:1 on white or on their own
// tints. A hue that already reads comes back as it is.
QColor readableOn(const QColor &hue, const QColor &background, double ratio = 4.5);
// What `top` at `opacity` looks like painted over the opaque `under`.
QColor blended(const QColor &top, double opacity, const QColor &under);

// The same roles for a dark appearance (fixed roles are the same in both).
enum class Role { accent, background, bar, barInk, surface, ink, muted, border, mutedBackground, brandShade };
QColor role(Role role, bool dark);

// Corner radius of cards, section tabs and section cards.
constexpr int radius = 8;

// Family names the code uses; registerFonts maps them to the packed fonts.
inline constexpr const char *interFamily = "Inter Variable";
inline constexpr const char *displayFamily = "Fraunces";

// Loads the packed font files and maps "Inter Variable" to them. Safe to call
// more than once; returns false when a file could not be loaded.
bool registerFonts();
// Starts reading the font files on a thread of their own, so start-up can go
// on meanwhile; registerFonts then waits for them. Once, after the
// application object exists.
void preloadFonts();

// Sizes are in pixels, the unit the point sizes of the design stand for on screen.
QFont interFont(int size, QFont::Weight weight = QFont::Normal);
// Display titles: Fraunces, semibold.
QFont displayFont(int size);
const QFont &bodyFont();  // Inter 13 regular, the default font of every window
// The body font as a value, without reading the font files: for what start-up
// makes before the first frame and draws with later, once they are read.
QFont bodyFontRequest();
const QFont &smallFont(); // Inter 11 regular

// The desktop's named text styles the views ask for ("title 2", "caption"),
// at the sizes and weights of the design, in the app's family.
enum class TextStyle { largeTitle, title1, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };
QFont textStyle(TextStyle style);

// Sets the body font as the application font and the accent as highlight.
void applyToApplication();

} // namespace Theme
