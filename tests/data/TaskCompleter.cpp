// Completes the repeating task of KilledCompletion.h while the service
// cannot be reached, then dies at once as a killed app does, with no
// cleanup: what is left is what the completion put in the store file before
// it returned.
//   data_task_completer PROJECT DATA_FOLDER
#include "KilledCompletion.h"

#include <AppConfig.h>
#include <Clock.h>
#include <DocDb.h>
#include <MTask.h>
#include <TaskStore.h>

#include <QCoreApplication>

#include <signal.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    AppConfig config = AppConfig::current();
    config.projectId = QString::fromLocal8Bit(argv[1]);
    config.firestoreEmulatorHost = QStringLiteral("127.0.0.1:9"); // nothing answers there
    AppConfig::set(config);
    docdb::Settings settings;
    settings.dataFolder = QString::fromLocal8Bit(argv[2]);
    docdb::Settings::set(settings);
    Clock::set(KilledCompletion::completedAt());

    const std::optional<MTask> task = MTask::fromDocument(KilledCompletion::taskId, KilledCompletion::taskData());
    if (!task)
        return 3;
    TaskStore store;
    store.start(KilledCompletion::org, KilledCompletion::member);
    QCoro::Task<void> completing = store.complete(*task);
    ::kill(::getpid(), SIGKILL);
    return 1;
}
