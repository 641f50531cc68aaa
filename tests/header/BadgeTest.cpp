// Initials of the avatar and the org badge, and the org badge's favicon
// fetched from a loopback stand-in for the favicon service.
#include "Avatar.h"
#include "FaviconLoader.h"
#include "LoopbackHttpServer.h"
#include "OrgBadge.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QUrlQuery>

#include "TextPrinting.h"

#include <gtest/gtest.h>

namespace {

// Traced rule: split at spaces only, skip empty words, take the first whole character of each of
// the first two words, uppercase it. "green  tea  team" gives "GT"; "green\tteam" is a single
// word, so "G"; an empty or blank name gives "?".
TEST(Initials, FirstCharactersOfTheFirstTwoWordsSplitAtSpacesOnly)
{
    struct Case
    {
        QString name;
        QString initials;
    };
    const Case cases[] = {
        {"green team", "GT"},
        {"green", "G"},
        {"green  tea  team", "GT"},
        {"  leading blanks", "LB"},
        {"", "?"},
        {"   ", "?"},
        {"green\tteam", "G"},        // a tab is no word break
        {"ana@example.com", "A"},
        // Whole characters: a letter with a combining accent, an emoji with
        // a skin tone, a character outside the basic plane.
        {QString::fromUtf8("e\u0301mile zola"), QString::fromUtf8("E\u0301Z")},
        {QString::fromUtf8("\U0001F44D\U0001F3FD thumbs"), QString::fromUtf8("\U0001F44D\U0001F3FDT")},
        {QString::fromUtf8("\U00010400x \u00e9lodie"), QString::fromUtf8("\U00010400\u00c9")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Avatar::initials(c.name), c.initials) << c.name.toStdString();

    // The org badge takes one uppercased character; unlike the avatar, an empty name gives an
    // empty string, not "?".
    EXPECT_EQ(OrgBadge::initial("northwind"), "N");
    EXPECT_EQ(OrgBadge::initial(QString::fromUtf8("\u00e9cole")), QString::fromUtf8("\u00c9"));
    EXPECT_EQ(OrgBadge::initial(""), "");
}

TEST(FaviconRequest, OnlyAnHttpsBaseAndTheDomainCannotChangeTheRequest)
{
    const QUrl base("https://icons.example");
    // The domain goes into the query with sz=128 after the fixed path; a base with a trailing
    // slash still yields "/s2/favicons", not a doubled slash.
    EXPECT_EQ(FaviconLoader::requestUrl(base, "acme.example")->toString(),
              "https://icons.example/s2/favicons?domain=acme.example&sz=128");
    EXPECT_EQ(FaviconLoader::requestUrl(QUrl("https://icons.example/"), "acme.example")->path(), "/s2/favicons");
    // Plain http only towards a loopback host; no other scheme; no base
    // that already carries a query, a fragment or credentials.
    for (const char *unusable : {"http://icons.example", "ftp://icons.example", "icons.example", "",
                                 "https://icons.example?x=1", "https://icons.example#f", "https://u:p@icons.example"})
        EXPECT_EQ(FaviconLoader::requestUrl(QUrl(unusable), "acme.example"), std::nullopt) << unusable;
    // A loopback address is accepted over plain http; the fixture's server is reached this way.
    EXPECT_TRUE(FaviconLoader::requestUrl(QUrl("http://127.0.0.1:9"), "acme.example").has_value());
    // A blank domain yields no request at all.
    EXPECT_EQ(FaviconLoader::requestUrl(base, "  "), std::nullopt);
}

// Encodes a 16 by 16 red image as PNG in memory; it must stay under the 2048-byte cap used below,
// since the last step of AnyFailureKeepsTheInitial expects it to load.
QByteArray png()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fixture: the server answers every request with the current value of answer, so a test changes
// the reply by assigning answer before the next request.
class FaviconFetch : public ::testing::Test
{
protected:
    Org org(const QString &domain) { return Org{"o1", "northwind", domain}; }
    std::unique_ptr<FaviconLoader> loader(FaviconLoader::Limits limits = {})
    {
        // Each call makes a fresh loader pointed at the server, with default limits unless others
        // are passed.
        return std::make_unique<FaviconLoader>(QUrl(server.baseUrl()), limits);
    }

    // Declared before server, so answer is built before the server and its lambda that reads it.
    LoopbackHttpServer::Response answer{200, png(), "image/png"};
    LoopbackHttpServer server{[this](const LoopbackHttpServer::Request &) { return answer; }};
};

TEST_F(FaviconFetch, TheDomainTravelsEscapedAndTheIconReplacesTheInitial)
{
    auto favicons = loader();
    QSignalSpy loaded(favicons.get(), &FaviconLoader::loaded);
    // The domain holds characters with meaning in a URL (&, #, /, %, space, +); they must arrive
    // as one domain value, not as an extra sz item, a fragment or a changed path.
    const QString domain = QStringLiteral("evil.example&sz=1#frag/../x y+z%41");
    OrgBadge badge(org(domain), favicons.get());
    EXPECT_FALSE(badge.showsImage()) << "the initial shows until the icon arrives";
    EXPECT_EQ(badge.initial(), "N");
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(badge.showsImage());

    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray target = server.requests().first().target;
    // The request target holds only path and query; prefixing a scheme and host lets QUrl parse
    // it.
    const QUrl seen(QStringLiteral("http://h") + QString::fromLatin1(target));
    EXPECT_EQ(seen.path(), "/s2/favicons");
    const QUrlQuery query(seen);
    // Fully decoded items must equal the original string exactly, so both missing and doubled
    // escaping fail.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2) << target.toStdString();
    EXPECT_EQ(items.at(0), qMakePair(QStringLiteral("domain"), domain)) << target.toStdString();
    EXPECT_EQ(items.at(1), qMakePair(QStringLiteral("sz"), QStringLiteral("128")));
    EXPECT_FALSE(target.contains('#'));

    // Another badge of the same domain takes the icon without a request.
    OrgBadge again(org(domain), favicons.get());
    // The loader keeps the icon per domain: a second badge shows it at once and the server still
    // counts one request.
    EXPECT_TRUE(again.showsImage());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(FaviconFetch, AnyFailureKeepsTheInitial)
{
    struct Case
    {
        const char *what;
        LoopbackHttpServer::Response response;
    };
    // Valid image data followed by padding beyond the cap: it would decode
    // if the cap were not kept.
    const Case cases[] = {
        {"not found", {404, png(), "image/png"}},
        {"server error", {500, QByteArray(), "text/plain"}},
        {"not an image", {200, "<html>hello</html>", "text/html"}},
        {"too large", {200, png() + QByteArray(4096, 'x'), "image/png"}},
        {"no answer", {200, png(), "image/png", true}},
    };
    // A 2048-byte cap and a 300 ms timeout let the "too large" and "no answer" cases fail well
    // inside the 5 second wait.
    FaviconLoader::Limits limits;
    limits.maxBytes = 2048;
    limits.timeout = std::chrono::milliseconds(300);
    int domainNumber = 0;
    // Each case gets a new loader and a new domain (d1.example, d2.example, …), so an icon kept
    // from an earlier case cannot hide a failure.
    for (const Case &c : cases) {
        answer = c.response;
        auto favicons = loader(limits);
        QSignalSpy failed(favicons.get(), &FaviconLoader::failed);
        OrgBadge badge(org(QStringLiteral("d%1.example").arg(++domainNumber)), favicons.get());
        ASSERT_TRUE(failed.wait(5000)) << c.what;
        EXPECT_FALSE(badge.showsImage()) << c.what;
        EXPECT_EQ(badge.initial(), "N") << c.what;
    }
    // The same icon within the cap arrives.
    answer = {200, png(), "image/png"};
    auto favicons = loader(limits);
    QSignalSpy loaded(favicons.get(), &FaviconLoader::loaded);
    OrgBadge badge(org("fine.example"), favicons.get());
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(badge.showsImage());
}

TEST_F(FaviconFetch, NoDomainOrNoLoaderAsksNothing)
{
    auto favicons = loader();
    OrgBadge withoutDomain(Org{"o2", "harbour", std::nullopt}, favicons.get());
    OrgBadge withoutLoader(org("acme.example"), nullptr);
    // Processing events gives any queued request the chance to reach the server before it is
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0);
    // Without a domain the badge shows the first letter of "harbour", uppercased.
    EXPECT_EQ(withoutDomain.initial(), "H");
    EXPECT_FALSE(withoutLoader.showsImage());
}

} // namespace
