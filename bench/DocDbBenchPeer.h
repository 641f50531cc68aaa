#pragma once

// What the database benches share: the emulator peer they start, the
// rules-free owner's token they sign with, and how they count CPU time.
#include "CpuTime.h"

#include <DocDb.h>

#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

class OwnerToken : public docdb::TokenProvider
{
public:
    QString currentUserId() const override { return {}; }
    void getToken(bool, Callback done) override { done(Token{QStringLiteral("owner"), {}}, std::nullopt); }
};

// Starts the emulator with its state in state; its loopback address, or
// nothing (said on stderr) when it did not start. Stop it with stopEmulator.
inline QString startEmulator(const QTemporaryDir &state)
{
    if (QProcess::execute(QStringLiteral(MIRVON_PEER_SCRIPTS "/firestore-emulator.sh"), {"start", state.path()}) != 0) {
        std::fprintf(stderr, "the database emulator did not start\n");
        return {};
    }
    QFile address(state.filePath("address"));
    return address.open(QIODevice::ReadOnly) ? QString::fromUtf8(address.readAll()).trimmed() : QString();
}

// A script of bench/node with the official Node client, against the
// emulator at address; its standard error goes to ours.
inline QProcess *node(const QString &address, const QString &script, const QStringList &arguments, QObject *parent)
{
    auto *process = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NODE_PATH", QStringLiteral(MIRVON_PEER_MODULES));
    env.insert("FIRESTORE_EMULATOR_HOST", address);
    env.insert("METADATA_SERVER_DETECTION", "none");
    env.insert("CI", "true");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start("node", QStringList{QStringLiteral(MIRVON_BENCH_NODE "/") + script} + arguments);
    return process;
}

inline void stopEmulator(const QTemporaryDir &state)
{
    QProcess::execute(QStringLiteral(MIRVON_PEER_SCRIPTS "/firestore-emulator.sh"), {"stop", state.path()});
}
