#pragma once

#include <QDialog>

// The app's own About window: the logo, the name, the version and the
// copyright line, at a fixed size with no maximise button.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);

    static QString copyrightLine();
};
