#include "MirvonLine.h"

#include "AgentMessage.h"

#include <QStringList>

namespace MirvonLine {

namespace {

struct Style
{
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    std::optional<QUrl> link;
};

bool isEscapable(QChar c)
{
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    QList<Run> parse(qsizetype from, qsizetype to, const Style &style)
    {
        QList<Run> runs;
        QString pending;
        auto flush = [&] {
            if (!pending.isEmpty())
                append(runs, textRun(pending, style));
            pending.clear();
        };
        qsizetype i = from;
        while (i < to) {
            const QChar c = m_text.at(i);
            if (c == u'\\' && i + 1 < to && isEscapable(m_text.at(i + 1))) {
                pending += m_text.at(i + 1);
                i += 2;
                continue;
            }
            if (c == u'`') {
                const qsizetype ticks = runLength(i, to);
                if (const auto close = codeSpanEnd(i, ticks, to)) {
                    flush();
                    Run code = textRun(codeContent(m_text.mid(i + ticks, *close - i - ticks)), style);
                    code.code = true;
                    append(runs, code);
                    i = *close + ticks;
                } else {
                    pending += m_text.mid(i, ticks);
                    i += ticks;
                }
                continue;
            }
            if (c == u'[') {
                if (const auto link = parseLink(i, to)) {
                    flush();
                    Style inner = style;
                    if (const auto url = AgentMessage::linkUrl(link->destination))
                        inner.link = url;
                    for (const Run &run : parse(i + 1, link->textEnd, inner))
                        append(runs, run);
                    i = link->end;
                    continue;
                }
            }
            if (c == u'<') {
                const qsizetype close = m_text.indexOf(u'>', i + 1);
                if (close > i + 1 && close < to) {
                    const QString inside = m_text.mid(i + 1, close - i - 1);
                    const auto url = inside.contains(u' ') || inside.contains(u'<') ? std::nullopt
                                                                                    : AgentMessage::linkUrl(inside);
                    if (url) {
                        flush();
                        Style inner = style;
                        inner.link = url;
                        append(runs, textRun(inside, inner));
                        i = close + 1;
                        continue;
                    }
                }
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                const qsizetype length = runLength(i, to);
                if (const auto emphasis = parseEmphasis(i, length, to)) {
                    flush();
                    pending += m_text.mid(i, emphasis->leftover);
                    flush();
                    const qsizetype open = i + emphasis->leftover + emphasis->size;
                    for (const Run &run : parse(open, emphasis->close, emphasis->style(style, c)))
                        append(runs, run);
                    i = emphasis->close + emphasis->size;
                } else {
                    pending += m_text.mid(i, length);
                    i += length;
                }
                continue;
            }
            pending += c;
            ++i;
        }
        flush();
        return runs;
    }

private:
    struct LinkSpan
    {
        qsizetype textEnd; // index of "]"
        qsizetype end;     // index after ")"
        QString destination;
    };

    struct Emphasis
    {
        qsizetype leftover; // delimiters of the opening run left as text
        qsizetype size;     // delimiters used on each side
        qsizetype close;    // index of the closing delimiters

        Style style(Style base, QChar delimiter) const
        {
            if (delimiter == u'~') {
                base.strikethrough = true;
                return base;
            }
            if (size >= 2)
                base.bold = true;
            if (size != 2)
                base.italic = true;
            return base;
        }
    };

    static Run textRun(const QString &text, const Style &style)
    {
        Run run;
        run.text = text;
        run.bold = style.bold;
        run.italic = style.italic;
        run.strikethrough = style.strikethrough;
        run.link = style.link;
        return run;
    }

    static void append(QList<Run> &runs, const Run &run)
    {
        if (run.text.isEmpty())
            return;
        if (!runs.isEmpty() && runs.last().sameStyle(run))
            runs.last().text += run.text;
        else
            runs.append(run);
    }

    qsizetype runLength(qsizetype at, qsizetype to) const
    {
        qsizetype end = at;
        while (end < to && m_text.at(end) == m_text.at(at))
            ++end;
        return end - at;
    }

    // The start of the closing backtick run of exactly `ticks` backticks.
    std::optional<qsizetype> codeSpanEnd(qsizetype at, qsizetype ticks, qsizetype to) const
    {
        qsizetype j = at + ticks;
        while (j < to) {
            if (m_text.at(j) == u'`') {
                const qsizetype length = runLength(j, to);
                if (length == ticks)
                    return j;
                j += length;
            } else {
                ++j;
            }
        }
        return std::nullopt;
    }

    static QString codeContent(QString inside)
    {
        inside.replace(u'\n', u' ');
        if (inside.size() >= 2 && inside.startsWith(u' ') && inside.endsWith(u' ') && !inside.trimmed().isEmpty())
            inside = inside.mid(1, inside.size() - 2);
        return inside;
    }

    // Skips a code span or an escape at j; gives the index after it, or j.
    qsizetype skipOpaque(qsizetype j, qsizetype to) const
    {
        if (m_text.at(j) == u'\\' && j + 1 < to)
            return j + 2;
        if (m_text.at(j) == u'`') {
            const qsizetype ticks = runLength(j, to);
            if (const auto close = codeSpanEnd(j, ticks, to))
                return *close + ticks;
            return j + ticks;
        }
        return j;
    }

    // "[text](destination)" or "[text](destination "title")".
    std::optional<LinkSpan> parseLink(qsizetype at, qsizetype to) const
    {
        int depth = 0;
        qsizetype j = at;
        while (j < to) {
            const qsizetype skipped = skipOpaque(j, to);
            if (skipped != j) {
                j = skipped;
                continue;
            }
            if (m_text.at(j) == u'[')
                ++depth;
            else if (m_text.at(j) == u']' && --depth == 0)
                break;
            ++j;
        }
        if (j >= to || j + 1 >= to || m_text.at(j + 1) != u'(')
            return std::nullopt;
        const qsizetype textEnd = j;
        const qsizetype close = m_text.indexOf(u')', j + 2);
        if (close < 0 || close >= to)
            return std::nullopt;
        QString inside = m_text.mid(j + 2, close - j - 2).trimmed();
        if (inside.contains(u'\n'))
            return std::nullopt;
        QString destination = inside;
        if (const qsizetype space = inside.indexOf(u' '); space >= 0) {
            const QString title = inside.mid(space + 1).trimmed();
            if (!(title.size() >= 2 && title.startsWith(u'"') && title.endsWith(u'"')))
                return std::nullopt;
            destination = inside.left(space);
        }
        if (destination.startsWith(u'<') && destination.endsWith(u'>'))
            destination = destination.mid(1, destination.size() - 2);
        return LinkSpan{textEnd, close + 1, destination};
    }

    bool isSpace(qsizetype j) const { return j < 0 || j >= m_text.size() || m_text.at(j).isSpace(); }
    bool isWord(qsizetype j) const { return j >= 0 && j < m_text.size() && m_text.at(j).isLetterOrNumber(); }

    std::optional<Emphasis> parseEmphasis(qsizetype at, qsizetype length, qsizetype to) const
    {
        const QChar delimiter = m_text.at(at);
        const qsizetype openEnd = at + length;
        // An opener is followed by a non-blank; "_" only opens at a word start.
        if (openEnd >= to || isSpace(openEnd))
            return std::nullopt;
        if (delimiter == u'_' && isWord(at - 1))
            return std::nullopt;
        const qsizetype largest = delimiter == u'~' ? std::min<qsizetype>(length, 2) : std::min<qsizetype>(length, 3);
        for (qsizetype size = largest; size >= 1; --size) {
            qsizetype j = openEnd;
            while (j < to) {
                const qsizetype skipped = skipOpaque(j, to);
                if (skipped != j) {
                    j = skipped;
                    continue;
                }
                if (m_text.at(j) != delimiter) {
                    ++j;
                    continue;
                }
                const qsizetype closeLength = runLength(j, to);
                const bool closes = closeLength >= size && !isSpace(j - 1) && j > openEnd
                    && !(delimiter == u'_' && isWord(j + closeLength));
                // The last delimiters of a longer closing run close this one,
                // so "**a *b***" nests.
                if (closes)
                    return Emphasis{length - size, size, j + closeLength - size};
                j += closeLength;
            }
        }
        return std::nullopt;
    }

    const QString &m_text;
};

} // namespace

bool Run::sameStyle(const Run &other) const
{
    return bold == other.bold && italic == other.italic && strikethrough == other.strikethrough && code == other.code
        && link == other.link;
}

QString Line::plainText() const
{
    QString text;
    for (const Run &run : runs)
        text += run.text;
    return text;
}

QString paragraph(const QString &markdown)
{
    for (const QString &part : markdown.split(QStringLiteral("\n\n"))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            return trimmed;
    }
    return markdown;
}

Line parseInline(const QString &text)
{
    Parser parser(text);
    return Line{parser.parse(0, text.size(), Style{})};
}

Line firstLine(const QString &markdown)
{
    return parseInline(paragraph(markdown));
}

} // namespace MirvonLine
