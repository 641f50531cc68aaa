#pragma once

#include "AppEnvironment.h"
#include "TaskSheet.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class MainWindow;
class NoOrgView;
class SignedOutPlaceholder;
class TaskActions;
class TaskPage;

// The app's window "main": signed out, the placeholder that offers the
// sign-in window; signed in with a selected org among the member's orgs, the
// task page; otherwise the no-org view. Holds the window's model (list
// view, query, selection, collapsed sections, the open task) for as long as
// it lives, and presents the open task in a sheet.
class MainWindowView : public QMainWindow
{
    Q_OBJECT

public:
    enum class Body { signedOut, tasks, noOrg };

    explicit MainWindowView(const AppEnvironment &environment, QWidget *parent = nullptr);
    ~MainWindowView() override;

    MainWindow *model() const { return model_; }
    Body body() const { return body_; }
    // The task page while it is the body; null otherwise.
    TaskPage *taskPage() const;
    SignedOutPlaceholder *signedOutPlaceholder() const;
    NoOrgView *noOrgView() const;
    // The task sheet while it is up.
    TaskSheet *sheet() const { return sheet_; }

private:
    Body wantedBody() const;
    void refreshBody();
    void refreshSheet();

    AppEnvironment env_;
    std::unique_ptr<TaskActions> actions_;
    MainWindow *model_;
    Body body_ = Body::signedOut;
    bool built_ = false;
    QPointer<TaskSheet> sheet_;
};
