#include "AboutWindow.h"

#include "BrandMark.h"
#include "PlainText.h"
#include "Theme.h"
#include "Updater.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int logoSize = 72;
constexpr int leastWidth = 320;
} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About Mirvon"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::surface());
    setPalette(palette);
    // Without auto-fill, the Window colour set above would not paint the background.
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(6);
    column->addWidget(new BrandMark(logoSize, this), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    // Creates a label, moves it into the dialog, centres it and appends it to the column, then
    // returns it so that the caller can name it.
    const auto centred = [this, column](const QString &text, const QFont &font, const QColor &ink) {
        QLabel *label = PlainText::label(text, font, ink);
        label->setParent(this);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
        return label;
    };
    centred(QStringLiteral("Mirvon"), Theme::displayFont(22), Theme::ink())->setObjectName(QStringLiteral("name"));
    centred(QStringLiteral("Version ") + Updater::versionString(), Theme::bodyFont(), Theme::muted())
        ->setObjectName(QStringLiteral("version"));
    column->addSpacing(8);
    centred(copyrightLine(), Theme::textStyle(Theme::TextStyle::caption), Theme::muted())
        ->setObjectName(QStringLiteral("copyright"));
    column->addSpacing(14);
    // Return and Space close it, as they do a message box.
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignHCenter);
    // Focus starts on OK. The fixed size set next only widens the hint: a 280-pixel-wide hint
    // becomes 320 pixels, a 400-pixel one stays 400, and the height is the hint's.
    ok->setFocus(Qt::OtherFocusReason);
    // Wide enough for the window manager to show its whole title.
    setFixedSize(sizeHint().expandedTo(QSize(leastWidth, 0)));
}

QString AboutWindow::copyrightLine()
{
    // fromUtf8 keeps the non-ASCII sign in the literal intact.
    return QString::fromUtf8("© 2026 Mirvon");
}
