/*
 * Tests the JSON form of AuthTokens and the saved session store. The AuthTokensJson cases check
 * round trips, that absent names are left out, that expiry is kept as a whole UTC second, and that
 * reading is strict. The SavedSessionTest fixture installs an in-memory keychain and a legacy file
 * path under a temporary folder in SetUp, and resets the keychain in TearDown. Its tests call
 * saveSession, loadSession and removeSession, then inspect the keychain, the file and the warnings
 * logged.
 */
#include "AuthTokens.h"
#include "MemoryKeychain.h"
#include "SavedSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

AuthTokens sample()
{
    // The expiry is set to a whole UTC second, so the round trip can compare equal.
    return AuthTokens{QStringLiteral("u1"), QStringLiteral("ana@example.com"), QStringLiteral("Ana"),
                      QStringLiteral("id-token"), QStringLiteral("refresh-token"),
                      QDateTime(QDate(2026, 12, 16), QTime(10, 30, 5), QTimeZone::utc())};
}

QJsonObject objectOf(const QByteArray &json)
{
    // Text that is not JSON gives an empty object here, not an error.
    return QJsonDocument::fromJson(json).object();
}

TEST(AuthTokensJson, RoundTripsAndOmitsAbsentNames)
{
    AuthTokens tokens = sample();
    EXPECT_EQ(AuthTokens::fromJson(tokens.toJson()), tokens);

    tokens.email.reset();
    tokens.displayName.reset();
    const QJsonObject object = objectOf(tokens.toJson());
    EXPECT_FALSE(object.contains(QStringLiteral("email")));
    EXPECT_FALSE(object.contains(QStringLiteral("displayName")));
    // The expiry is written in ISO form with Z and no fraction.
    EXPECT_EQ(object.value(QStringLiteral("expiresAt")).toString(), QStringLiteral("2026-12-16T10:30:05Z"));
    const auto back = AuthTokens::fromJson(tokens.toJson());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->email);
    EXPECT_FALSE(back->displayName);
}

TEST(AuthTokensJson, DropsFractionOfASecond)
{
    AuthTokens tokens = sample();
    // 750 ms are added, yet the value read back is the whole second 10:30:05 and not 10:30:06, so
    // the fraction is cut off, not rounded.
    tokens.expiresAt = tokens.expiresAt.addMSecs(750);
    const auto back = AuthTokens::fromJson(tokens.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->expiresAt, sample().expiresAt);
}

TEST(AuthTokensJson, ReadsOnlyCompleteValues)
{
    // base holds the four keys every readable value needs; each case changes one thing.
    const QByteArray base = R"("uid":"u1","idToken":"i","refreshToken":"r","expiresAt":"2026-12-16T10:30:05Z")";
    struct Case { const char *name; QByteArray json; bool readable; };
    const Case cases[] = {
        {"complete", "{" + base + "}", true},
        {"extra key", "{" + base + R"(,"other":1})", true},
        {"email null", "{" + base + R"(,"email":null})", true},
        {"no refresh token", R"({"uid":"u1","idToken":"i","expiresAt":"2026-12-16T10:30:05Z"})", false},
        {"uid not a string", R"({"uid":5,"idToken":"i","refreshToken":"r","expiresAt":"2026-12-16T10:30:05Z"})", false},
        {"fractional date", R"({"uid":"u1","idToken":"i","refreshToken":"r","expiresAt":"2026-12-16T10:30:05.5Z"})", false},
        {"date with offset", R"({"uid":"u1","idToken":"i","refreshToken":"r","expiresAt":"2026-12-16T10:30:05+01:00"})", false},
        {"not an object", "[1,2]", false},
        {"not json", "session", false},
    };
    for (const Case &c : cases) {
        const auto tokens = AuthTokens::fromJson(c.json);
        EXPECT_EQ(tokens.has_value(), c.readable) << c.name;
        // A null email still reads, but must leave the email absent.
        if (tokens && QByteArray(c.name) == "email null") {
            EXPECT_FALSE(tokens->email);
        }
    }
}

// The binary runs in Europe/Berlin, where 02:30 did not exist on 2026-03-29
// and happened twice on 2026-10-25.
TEST(AuthTokensJson, ReadsTheExpiryInUtcWhateverTheLocalZone)
{
    // This depends on TZ being set by the runner; in another zone these times fall in no gap or
    // overlap and the test proves nothing.
    ASSERT_EQ(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        AuthTokens tokens = sample();
        // 02:30 UTC on these days matches the skipped and doubled local hours, so any trip through
        // local time would shift or reject the value.
        tokens.expiresAt = QDateTime(day, QTime(2, 30), QTimeZone::utc());
        const auto back = AuthTokens::fromJson(tokens.toJson());
        ASSERT_TRUE(back) << tokens.toJson().constData();
        EXPECT_EQ(back->expiresAt, tokens.expiresAt);
        EXPECT_EQ(back->expiresAt.toMSecsSinceEpoch(), tokens.expiresAt.toMSecsSinceEpoch());
    }
}

// The saved session against an in-memory keychain and a legacy file in a
// temporary folder.
class SavedSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keychain = std::make_shared<MemoryKeychain>();
        SavedSession::useKeychain(keychain, true);
        legacyPath = folder.filePath(QStringLiteral("Mirvon/session.json"));
        SavedSession::useSessionFile(legacyPath);
    }
    // A fresh keychain replaces this one, so no later test inherits its items or its failing flag.
    void TearDown() override { SavedSession::useKeychain(std::make_shared<MemoryKeychain>(), true); }

    void writeLegacy(const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(legacyPath).path());
        QFile file(legacyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir folder;
    QString legacyPath;
    std::shared_ptr<MemoryKeychain> keychain;
};

TEST_F(SavedSessionTest, SaveLoadRemove)
{
    EXPECT_FALSE(loadSession());
    // Removing when nothing is saved must neither fail nor create anything.
    removeSession(); // nothing saved: no effect, no failure
    saveSession(sample());
    EXPECT_EQ(loadSession(), sample());
    removeSession();
    EXPECT_FALSE(loadSession());
    // The session is kept under the item name "session", and removal deletes that item.
    EXPECT_FALSE(keychain->contains(QStringLiteral("session")));
}

// Messages logged while the object lives.
class LogCapture
{
public:
    // The previous handler is kept and put back on destruction; warnings is static because the
    // static handler can reach nothing else.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static inline QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            warnings.append(message);
    }
    QtMessageHandler previous;
};

TEST_F(SavedSessionTest, RefusedSaveIsToldOfOnceUntilASaveSucceeds)
{
    LogCapture log;
    // The list is static and outlives each test, so it is cleared first.
    LogCapture::warnings.clear();
    saveSession(sample());
    keychain->setFailing(true);
    // The first save succeeded. Here two refused saves give one warning, a success then re-arms
    // it, and the next refusal warns again, for two in total.
    saveSession(sample()); // the refresh of the same run, refused again
    saveSession(sample());
    ASSERT_EQ(LogCapture::warnings.size(), 1);
    EXPECT_TRUE(LogCapture::warnings[0].contains(QStringLiteral("for this run only"))) << LogCapture::warnings[0].toStdString();
    keychain->setFailing(false);
    saveSession(sample());
    keychain->setFailing(true);
    saveSession(sample());
    EXPECT_EQ(LogCapture::warnings.size(), 2);
}

TEST_F(SavedSessionTest, UnreadableItemGivesNoSession)
{
    // An item missing refreshToken and expiresAt cannot be read, which counts as no session.
    keychain->write(QStringLiteral("session"), R"({"uid":"u1","idToken":"i"})");
    EXPECT_FALSE(loadSession());
}

TEST_F(SavedSessionTest, LegacyFileMovesIntoKeychain)
{
    writeLegacy(sample().toJson());
    EXPECT_EQ(loadSession(), sample());
    EXPECT_FALSE(QFile::exists(legacyPath));
    // Migration writes the same tokens into the keychain item.
    EXPECT_EQ(AuthTokens::fromJson(keychain->value(QStringLiteral("session"))), sample());
    EXPECT_EQ(loadSession(), sample()); // next start: from the keychain
}

TEST_F(SavedSessionTest, LegacyFileStaysWhenKeychainRefuses)
{
    writeLegacy(sample().toJson());
    keychain->setFailing(true);
    // When the keychain refuses, the file's tokens still serve this run and the file is kept; a
    // later load with the keychain working migrates it and deletes it.
    EXPECT_EQ(loadSession(), sample()); // used for this run
    EXPECT_TRUE(QFile::exists(legacyPath)); // and not lost
    keychain->setFailing(false);
    EXPECT_EQ(loadSession(), sample());
    EXPECT_FALSE(QFile::exists(legacyPath));
}

TEST_F(SavedSessionTest, UndecodableLegacyFileIsRemovedAndKeychainRead)
{
    AuthTokens other = sample();
    other.uid = QStringLiteral("u2");
    saveSession(other);
    // An undecodable legacy file is deleted, and the session comes from the keychain item saved
    // before it.
    writeLegacy("not json");
    EXPECT_EQ(loadSession(), other);
    EXPECT_FALSE(QFile::exists(legacyPath));
}

TEST_F(SavedSessionTest, RemoveAlsoRemovesLegacyFile)
{
    writeLegacy(sample().toJson());
    // Loading with a failing keychain leaves the file in place, so removeSession must delete the
    // file as well as the item.
    keychain->setFailing(true);
    ASSERT_TRUE(loadSession());
    keychain->setFailing(false);
    removeSession();
    EXPECT_FALSE(QFile::exists(legacyPath));
    EXPECT_FALSE(loadSession());
}

} // namespace
