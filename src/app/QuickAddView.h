#pragma once

#include "QuickAddParser.h"
#include "TaskStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class PopOnTrue;
class QLabel;
class QLineEdit;

// The content of the quick-add panel: one large field for a task line, a live
// preview of what it will become, Return to add it.
class QuickAddView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool added READ added NOTIFY addedChanged)
    Q_PROPERTY(QString addedLabel READ addedLabel NOTIFY addedLabelChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    static constexpr int width = 560;
    static constexpr int hideDelayMs = 320;

    // What the view reads of the session.
    struct Context
    {
        QPointer<TaskStore> tasks;
        std::function<bool()> isSignedIn; // asked on every show, change and submit
    };

    explicit QuickAddView(Context context, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    bool added() const { return m_added; }
    QString addedLabel() const { return m_addedLabel; }
    // The status line as shown: the confirmation, a refusal, or the preview.
    QString status() const;
    bool signInWarningShown() const;
    QLineEdit *field() const { return m_field; }

    // "Today", the due day's label, or "No date".
    static QString dayPart(const QuickAddParser::Result &result);
    // The preview line for a typed line, parsed at the current moment.
    static QString preview(const QString &text);

    // Return in the field.
    void submit();

    // Starts adding the parsed line to the store without waiting for it; the
    // refusal to show instead when the store cannot write it (the sample
    // data of mock mode, no org open, or a write that failed before it
    // began). Every quick-add field adds through this.
    static std::optional<QString> startAdd(TaskStore *tasks, const QuickAddParser::Result &result);

Q_SIGNALS:
    void textChanged();
    void addedChanged();
    void addedLabelChanged();
    void statusChanged();
    // The add has started; the panel should go now.
    void hideRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setAdded(bool added, const QString &label);
    void setRefusal(const QString &refusal);
    void refreshStatus();
    bool signedIn() const;

    Context m_context;
    QLineEdit *m_field = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_signIn = nullptr;
    PopOnTrue *m_pop = nullptr;
    bool m_added = false;
    QString m_addedLabel;
    QString m_refusal; // why the last Return added nothing, until the line changes
};
