// Makes one write while the service cannot be reached, then dies at once as
// a killed app does, with no cleanup: what was written is what the call
// left in the store file before it returned.
//   docdb_offline_writer PROJECT DATA_FOLDER
#include <AppConfig.h>
#include <DocDb.h>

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
    QCoro::Task<docdb::Status> write = docdb::Database::instance().document("tasks/killed").value().set(
        {{"title", "k"}, {"at", docdb::ServerTimestamp{}}});
    ::kill(::getpid(), SIGKILL);
    return 1;
}
