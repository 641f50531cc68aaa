/*
 * Turns one paragraph of inline markdown into styled runs, and picks that paragraph out of a
 * draft. Reader appends every visible character to an output buffer and records it as pieces.
 * Delimiter runs go on a linked stack and "[" goes on a bracket stack. Each link that closes, and
 * the end of the text, calls processEmphasis. It pairs delimiters into spans by trimming their
 * pieces. runs() then merges pieces into Run values according to the spans that cover them. A
 * Reader holds a reference to its text, and read() is called once per Reader.
 */
#include "MirvonLine.h"

#include "AgentMessage.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <vector>

namespace MirvonLine {

namespace {

// The reader follows markdown's inline algorithm: one pass from left to right
// that turns the text into pieces (plain text, code, delimiter runs, brackets),
// a stack of delimiter runs that emphasis is matched on, and a stack of "["
// that links close on. Nothing recurses and every character is looked at a
// bounded number of times, so a draft of any shape reads in linear time.

bool isEscapable(QChar c)
{
    // Only ASCII punctuation and symbols can be escaped. A backslash before a letter or a
    // non-ASCII character stays literal, and the next character is read normally.
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

bool isSpace(char32_t c)
{
    // Unicode space separators count as well, so a no-break space beside a run blocks it just as a
    // plain space does.
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f'
        || QChar::category(c) == QChar::Separator_Space;
}

bool isPunctuation(char32_t c)
{
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

// Parentheses a bare link destination may nest, as markdown allows.
constexpr int maxDestinationParens = 32;

// A stretch of the output text. Plain text grows the last piece while that is
// plain; every piece of markup is a piece of its own.
struct Piece
{
    // offset and length point into m_out. Emphasis hides markup characters by shrinking these two
    // values, never by editing m_out.
    qsizetype offset;
    qsizetype length;
    // addText may extend only a plain piece. Markup pieces are false here, so any text after them
    // starts a new piece.
    bool plain = true;
    bool code = false;
    int link = -1; // index into the reader's URLs
};

// A run of "*", "_" or "~" that may open or close emphasis.
struct Delimiter
{
    // Index of the markup piece that holds this run's characters.
    qsizetype piece;
    QChar character;
    qsizetype count;    // delimiters not yet used
    qsizetype original; // length of the run as written
    bool canOpen;
    bool canClose;
    // previous and next link the live delimiters into a stack. A removed entry stays in
    // m_delimiters but is unlinked.
    int previous = -1;
    int next = -1;
};

struct Bracket
{
    // The markup piece holding the "[". It is hidden to length zero when a link closes on it.
    qsizetype piece;
    int delimiterBelow; // top of the delimiter stack when "[" was read
};

enum class SpanKind { Bold, Italic, Strikethrough };

struct Span
{
    qsizetype first;
    qsizetype last;
    SpanKind kind;
};

class Reader
{
public:
    // Backticks are indexed before the pass, because readBackticks looks ahead of the cursor for a
    // closing run.
    explicit Reader(const QString &text) : m_text(text), m_size(text.size())
    {
        m_out.reserve(m_size);
        indexBackticks();
    }

    QList<Run> read()
    {
        qsizetype i = 0;
        while (i < m_size) {
            const QChar c = m_text.at(i);
            // An escaped character enters as plain text, so "\*" or "\[" never becomes markup.
            if (c == u'\\' && i + 1 < m_size && isEscapable(m_text.at(i + 1))) {
                addText(m_text.at(i + 1));
                i += 2;
            } else if (c == u'`') {
                i = readBackticks(i);
            } else if (c == u'<') {
                i = readAutolink(i);
            } else if (c == u'[') {
                // The "[" is written as a visible piece. It disappears only if a link later closes
                // on it.
                m_brackets.push_back({addPiece(QStringView(u"[")), m_top});
                ++i;
            } else if (c == u']') {
                i = readCloseBracket(i);
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = readDelimiterRun(i);
            } else {
                addText(c);
                ++i;
            }
        }
        // Passing -1 processes every delimiter still on the stack. Runs that never paired keep
        // their characters as text.
        processEmphasis(-1);
        return runs();
    }

private:
    // --- pieces

    void addText(QStringView text)
    {
        if (m_pieces.empty() || !m_pieces.back().plain)
            m_pieces.push_back({m_out.size(), 0});
        m_out += text;
        m_pieces.back().length += text.size();
    }
    void addText(QChar c) { addText(QStringView(&c, 1)); }

    // A piece of markup; gives its index.
    qsizetype addPiece(QStringView text, bool code = false, int link = -1)
    {
        m_pieces.push_back({m_out.size(), text.size(), false, code, link});
        m_out += text;
        return qsizetype(m_pieces.size()) - 1;
    }

    // --- code spans

    qsizetype runLength(qsizetype at) const
    {
        // Counts repeats of the character at `at`, so the result is at least one whenever at <
        // m_size.
        qsizetype end = at;
        while (end < m_size && m_text.at(end) == m_text.at(at))
            ++end;
        return end - at;
    }

    // Every run of backticks by its length, so a code span finds its closing
    // run without scanning the rest of the text again for each opener.
    void indexBackticks()
    {
        // Example: "``a`b``" files position 0 under length 2, 3 under length 1 and 5 under length
        // 2. Each list is in ascending order.
        for (qsizetype i = 0; i < m_size;) {
            if (m_text.at(i) != u'`') {
                ++i;
                continue;
            }
            const qsizetype length = runLength(i);
            m_backtickRuns[length].starts.push_back(i);
            i += length;
        }
    }

    // The first run of exactly `length` backticks at or after `from`. Asked
    // with growing `from` only, so each list is walked once.
    std::optional<qsizetype> closingBackticks(qsizetype length, qsizetype from)
    {
        auto found = m_backtickRuns.find(length);
        if (found == m_backtickRuns.end())
            return std::nullopt;
        BacktickRuns &runs = found.value();
        // The cursor persists across calls, so starts before `from` are skipped only once over the
        // whole read.
        while (runs.cursor < runs.starts.size() && runs.starts[runs.cursor] < from)
            ++runs.cursor;
        if (runs.cursor == runs.starts.size())
            return std::nullopt;
        return runs.starts[runs.cursor];
    }

    qsizetype readBackticks(qsizetype at)
    {
        const qsizetype ticks = runLength(at);
        const auto close = closingBackticks(ticks, at + ticks);
        // With no later run of the same length, the whole run becomes text. For example, "```a`"
        // stays entirely literal.
        if (!close) {
            addText(QStringView(m_text).mid(at, ticks));
            return at + ticks;
        }
        QString inside = m_text.mid(at + ticks, *close - at - ticks);
        // Line endings become spaces. Then one space is stripped from each side if both ends have
        // one and the content is not all spaces: "`` `a` ``" gives the code "`a`".
        inside.replace(u'\n', u' ');
        if (inside.size() >= 2 && inside.startsWith(u' ') && inside.endsWith(u' ') && !inside.trimmed().isEmpty())
            inside = inside.mid(1, inside.size() - 2);
        addPiece(inside, true);
        return *close + ticks;
    }

    // --- "<https://…>"

    qsizetype readAutolink(qsizetype at)
    {
        // The scan stops at ">", another "<", a control character, a space or DEL. Only a
        // non-empty stretch ended by ">" that linkUrl accepts becomes a link.
        qsizetype j = at + 1;
        while (j < m_size) {
            const QChar c = m_text.at(j);
            if (c == u'>' || c == u'<' || c.unicode() <= 0x20 || c.unicode() == 0x7f)
                break;
            ++j;
        }
        if (j < m_size && m_text.at(j) == u'>' && j > at + 1) {
            const QString inside = m_text.mid(at + 1, j - at - 1);
            if (const auto url = AgentMessage::linkUrl(inside)) {
                m_urls.push_back(*url);
                // The link piece shows the raw text between the angle brackets.
                addPiece(inside, false, int(m_urls.size()) - 1);
                return j + 1;
            }
        }
        // Otherwise only the "<" is consumed, so what follows is read normally, markup included.
        addText(u'<');
        return at + 1;
    }

    // --- links

    // Spaces and tabs, with at most one line ending among them.
    qsizetype skipBlanks(qsizetype j) const
    {
        bool lineEnding = false;
        while (j < m_size) {
            const QChar c = m_text.at(j);
            if (c == u' ' || c == u'\t') {
                ++j;
            } else if ((c == u'\n' || c == u'\r') && !lineEnding) {
                lineEnding = true;
                // "\r\n" counts as a single line ending.
                j += c == u'\r' && j + 1 < m_size && m_text.at(j + 1) == u'\n' ? 2 : 1;
            } else {
                break;
            }
        }
        return j;
    }

    struct LinkTail
    {
        QString destination;
        qsizetype end; // after ")"
    };

    // "(destination "title")" from `open`, the index of "(".
    std::optional<LinkTail> readLinkTail(qsizetype open) const
    {
        qsizetype j = skipBlanks(open + 1);
        QString destination;
        // Angle form: spaces and parentheses are allowed, but no line ending or "<". An escape
        // drops its backslash.
        if (j < m_size && m_text.at(j) == u'<') {
            ++j;
            for (;; ++j) {
                if (j >= m_size)
                    return std::nullopt;
                const QChar c = m_text.at(j);
                if (c == u'>')
                    break;
                if (c == u'\n' || c == u'\r' || c == u'<')
                    return std::nullopt;
                if (c == u'\\' && j + 1 < m_size && isEscapable(m_text.at(j + 1)))
                    ++j;
                destination += m_text.at(j);
            }
            ++j;
        } else {
            int depth = 0;
            while (j < m_size) {
                const QChar c = m_text.at(j);
                if (c == u'\\' && j + 1 < m_size && isEscapable(m_text.at(j + 1))) {
                    destination += m_text.at(j + 1);
                    j += 2;
                    continue;
                }
                if (c == u'(') {
                    // The 33rd nested "(" ends the attempt, so the "]" stays text.
                    if (++depth > maxDestinationParens)
                        return std::nullopt;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c.unicode() <= 0x20 || c.unicode() == 0x7f) {
                    break;
                }
                destination += c;
                ++j;
            }
            // An unclosed "(" inside the destination means no link.
            if (depth != 0)
                return std::nullopt;
        }
        const qsizetype beforeTitle = j;
        j = skipBlanks(j);
        if (j > beforeTitle && j < m_size
            && (m_text.at(j) == u'"' || m_text.at(j) == u'\'' || m_text.at(j) == u'(')) {
            const QChar opening = m_text.at(j);
            const QChar closing = opening == u'(' ? u')' : opening;
            for (++j;; ++j) {
                if (j >= m_size)
                    return std::nullopt;
                const QChar c = m_text.at(j);
                if (c == closing)
                    break;
                // Inside a parenthesised title, another "(" means no link.
                if (opening == u'(' && c == u'(')
                    return std::nullopt;
                if (c == u'\\' && j + 1 < m_size && isEscapable(m_text.at(j + 1)))
                    ++j;
            }
            j = skipBlanks(j + 1);
        }
        // Only blanks may sit between the title and ")".
        if (j >= m_size || m_text.at(j) != u')')
            return std::nullopt;
        return LinkTail{destination, j + 1};
    }

    qsizetype readCloseBracket(qsizetype at)
    {
        // Only the top bracket counts. It is active while its position is at or above
        // m_inactiveBelow.
        const bool active = !m_brackets.empty() && qsizetype(m_brackets.size()) > m_inactiveBelow;
        std::optional<LinkTail> tail;
        if (active && at + 1 < m_size && m_text.at(at + 1) == u'(')
            tail = readLinkTail(at + 1);
        // Without a tail, the innermost "[" leaves the stack but its visible piece stays as text,
        // and the "]" is added as text too.
        if (!tail) {
            if (!m_brackets.empty())
                popBracket();
            addText(u']');
            return at + 1;
        }
        const Bracket opener = m_brackets.back();
        popBracket();
        // Emphasis in the label is paired now, using only delimiters pushed after the "[". This
        // keeps any span from crossing the link's edges and removes those delimiters from the
        // stack.
        processEmphasis(opener.delimiterBelow);
        m_pieces[opener.piece].length = 0;
        // If linkUrl rejects the destination, the label stays unlinked text while the brackets and
        // tail still vanish. Pieces that already carry a link, such as an autolink in the label,
        // keep it.
        if (const auto url = AgentMessage::linkUrl(tail->destination)) {
            m_urls.push_back(*url);
            for (qsizetype p = opener.piece + 1; p < qsizetype(m_pieces.size()); ++p) {
                if (m_pieces[p].link < 0)
                    m_pieces[p].link = int(m_urls.size()) - 1;
            }
        }
        // Text after the link starts a piece of its own.
        if (!m_pieces.empty())
            m_pieces.back().plain = false;
        // A link holds no other link: every "[" still open stops opening one.
        m_inactiveBelow = qsizetype(m_brackets.size());
        return tail->end;
    }

    void popBracket()
    {
        m_brackets.pop_back();
        // Popping below the mark lowers it, so a "[" pushed afterwards can open a link again.
        m_inactiveBelow = std::min(m_inactiveBelow, qsizetype(m_brackets.size()));
    }

    // --- emphasis

    char32_t codePointBefore(qsizetype i) const
    {
        // The text's edges read as a line ending, so a run at the start or end counts as next to
        // whitespace. Surrogate pairs are joined, so a non-BMP space or punctuation mark is
        // classed correctly.
        if (i <= 0)
            return U'\n';
        const QChar c = m_text.at(i - 1);
        if (c.isLowSurrogate() && i >= 2 && m_text.at(i - 2).isHighSurrogate())
            return QChar::surrogateToUcs4(m_text.at(i - 2), c);
        return c.unicode();
    }

    char32_t codePointAt(qsizetype i) const
    {
        if (i >= m_size)
            return U'\n';
        const QChar c = m_text.at(i);
        if (c.isHighSurrogate() && i + 1 < m_size && m_text.at(i + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_text.at(i + 1));
        return c.unicode();
    }

    qsizetype readDelimiterRun(qsizetype at)
    {
        const QChar character = m_text.at(at);
        const qsizetype length = runLength(at);
        const char32_t before = codePointBefore(at);
        const char32_t after = codePointAt(at + length);
        // Example: in "a*b" both neighbours are letters, so "*" flanks both ways and may open and
        // close. In "a_b" the "_" can do neither, so an underscore inside a word stays text.
        const bool leftFlanking =
            !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
        const bool rightFlanking =
            !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
        bool canOpen = leftFlanking;
        bool canClose = rightFlanking;
        if (character == u'_') {
            canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        // Strikethrough takes one or two tildes; longer runs stay text.
        if ((character == u'~' && length > 2) || (!canOpen && !canClose)) {
            addText(QStringView(m_text).mid(at, length));
            return at + length;
        }
        Delimiter delimiter{addPiece(QStringView(m_text).mid(at, length)), character, length, length, canOpen,
                            canClose};
        // Links the new run on top of the stack, and m_top becomes its index.
        delimiter.previous = m_top;
        const int index = int(m_delimiters.size());
        if (m_top >= 0)
            m_delimiters[m_top].next = index;
        m_delimiters.push_back(delimiter);
        m_top = index;
        return at + length;
    }

    // Closers of one kind share where the search for their opener may stop:
    // below that point no opener of theirs is left.
    static constexpr int keyCount = 18;
    static int keyOf(const Delimiter &closer)
    {
        // "*" maps to 0–5, "_" to 6–11 and "~" to 12–13 by length. These are exactly the closer
        // properties pairs() reads, so closers that share a key accept the same openers.
        if (closer.character == u'~')
            return 12 + int(closer.original) - 1;
        const int base = closer.character == u'*' ? 0 : 6;
        return base + (closer.canOpen ? 3 : 0) + int(closer.original % 3);
    }

    static bool pairs(const Delimiter &opener, const Delimiter &closer)
    {
        if (!opener.canOpen || opener.character != closer.character)
            return false;
        if (closer.character == u'~')
            return opener.original == closer.original;
        // The rule of three: a run that both opens and closes pairs only with
        // one whose combined length is no multiple of three, unless both are.
        const bool oddMatch = (closer.canOpen || opener.canClose) && closer.original % 3 != 0
            && (opener.original + closer.original) % 3 == 0;
        return !oddMatch;
    }

    void removeDelimiter(int index, std::array<int, keyCount> &openersBottom)
    {
        Delimiter &delimiter = m_delimiters[index];
        if (delimiter.previous >= 0)
            m_delimiters[delimiter.previous].next = delimiter.next;
        if (delimiter.next >= 0)
            m_delimiters[delimiter.next].previous = delimiter.previous;
        else
            m_top = delimiter.previous;
        // A stop point at the removed index moves to its predecessor, so opener walks still end at
        // a delimiter that is in the list.
        for (int &bottom : openersBottom) {
            if (bottom == index)
                bottom = delimiter.previous;
        }
    }

    // Pairs the delimiters above `bottom` into emphasis, then takes them off
    // the stack.
    void processEmphasis(int bottom)
    {
        std::array<int, keyCount> openersBottom;
        openersBottom.fill(bottom);
        // Finds the lowest delimiter above bottom. Closers are then taken from the bottom up
        // through next.
        int closer = -1;
        for (int d = m_top; d >= 0 && d != bottom; d = m_delimiters[d].previous)
            closer = d;
        while (closer >= 0) {
            Delimiter &close = m_delimiters[closer];
            if (!close.canClose) {
                closer = close.next;
                continue;
            }
            const int key = keyOf(close);
            int opener = close.previous;
            while (opener >= 0 && opener != bottom && opener != openersBottom[key]
                   && !pairs(m_delimiters[opener], close))
                opener = m_delimiters[opener].previous;
            // With no opener, later closers of this key stop searching below this one. A closer
            // that can also open stays on the stack as a possible opener.
            if (opener < 0 || opener == bottom || opener == openersBottom[key]) {
                openersBottom[key] = close.previous;
                const int next = close.next;
                if (!close.canOpen)
                    removeDelimiter(closer, openersBottom);
                closer = next;
                continue;
            }
            Delimiter &open = m_delimiters[opener];
            // "~" spends its whole run, which pairs() made equal to the opener's. The others spend
            // two when both sides have two, else one. So "***a***" gives bold, then loops on the
            // same closer with one left on each side and adds italic over the same pieces.
            const qsizetype used = close.character == u'~' ? close.count : (close.count >= 2 && open.count >= 2 ? 2 : 1);
            open.count -= used;
            close.count -= used;
            // Used characters come off the inner ends, the end of the opener's piece and the start
            // of the closer's, so any leftovers stay visible on the outer sides.
            m_pieces[open.piece].length -= used;
            m_pieces[close.piece].offset += used;
            m_pieces[close.piece].length -= used;
            const SpanKind kind = close.character == u'~' ? SpanKind::Strikethrough
                                                           : (used == 2 ? SpanKind::Bold : SpanKind::Italic);
            // The span covers only the pieces strictly between the two runs.
            m_spans.push_back({open.piece + 1, close.piece - 1, kind});
            // Delimiters between a matched pair can no longer pair, so they leave the stack and
            // stay as text.
            while (close.previous != opener)
                removeDelimiter(close.previous, openersBottom);
            if (open.count == 0)
                removeDelimiter(opener, openersBottom);
            if (close.count == 0) {
                const int next = close.next;
                removeDelimiter(closer, openersBottom);
                closer = next;
            }
        }
        // Leftovers above bottom leave the stack as literal text, so neither a later link nor the
        // final call sees them again.
        while (m_top >= 0 && m_top != bottom)
            removeDelimiter(m_top, openersBottom);
    }

    // --- result

    QList<Run> runs() const
    {
        const qsizetype count = qsizetype(m_pieces.size());
        // Emphasis spans nest, so counting the spans open at each piece gives
        // its style without walking a span once per piece.
        std::vector<int> bold(count + 1), italic(count + 1), strike(count + 1);
        for (const Span &span : m_spans) {
            if (span.first > span.last)
                continue;
            std::vector<int> &counts =
                span.kind == SpanKind::Bold ? bold : (span.kind == SpanKind::Italic ? italic : strike);
            // Difference counts: +1 at the first piece and -1 after the last. The running sums
            // below give how many spans of each kind cover piece p.
            ++counts[span.first];
            --counts[span.last + 1];
        }
        QList<Run> runs;
        int inBold = 0, inItalic = 0, inStrike = 0;
        int link = -1;
        auto sameLink = [&](int other) {
            return other == link || (other >= 0 && link >= 0 && m_urls[other] == m_urls[link]);
        };
        for (qsizetype p = 0; p < count; ++p) {
            // The sums are updated before the empty-piece skip, so hidden pieces still open and
            // close spans.
            inBold += bold[p];
            inItalic += italic[p];
            inStrike += strike[p];
            const Piece &piece = m_pieces[p];
            // Hidden "[" pieces and fully used delimiters have length zero.
            if (piece.length == 0)
                continue;
            const QStringView text = QStringView(m_out).mid(piece.offset, piece.length);
            // A piece joins the previous run when style and link match. Links compare by URL, so
            // adjacent links to one address become a single run.
            if (!runs.isEmpty() && runs.last().bold == (inBold > 0) && runs.last().italic == (inItalic > 0)
                && runs.last().strikethrough == (inStrike > 0) && runs.last().code == piece.code
                && sameLink(piece.link)) {
                runs.last().text += text;
                continue;
            }
            Run run;
            run.text = text.toString();
            run.bold = inBold > 0;
            run.italic = inItalic > 0;
            run.strikethrough = inStrike > 0;
            run.code = piece.code;
            // link holds the last run's link index for sameLink.
            link = piece.link;
            if (link >= 0)
                run.link = m_urls[link];
            runs.append(std::move(run));
        }
        return runs;
    }

    struct BacktickRuns
    {
        // starts holds run positions in ascending order. cursor is the first one not yet passed.
        std::vector<qsizetype> starts;
        size_t cursor = 0;
    };

    const QString &m_text;
    const qsizetype m_size;
    // Every visible character in order; pieces point into it.
    QString m_out;
    std::vector<Piece> m_pieces;
    std::vector<QUrl> m_urls;
    std::vector<Delimiter> m_delimiters;
    int m_top = -1;
    std::vector<Bracket> m_brackets;
    // Brackets below this height no longer open links.
    qsizetype m_inactiveBelow = 0;
    std::vector<Span> m_spans;
    QHash<qsizetype, BacktickRuns> m_backtickRuns;
};

} // namespace

bool Run::sameStyle(const Run &other) const
{
    // Compares every field except text; the link is compared as an optional URL.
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
    // Only an exact "\n\n" separates parts, so "\n \n" or "\r\n\r\n" does not.
    for (const QString &part : markdown.split(QStringLiteral("\n\n"))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            return trimmed;
    }
    return markdown;
}

Line parseInline(const QString &text)
{
    // Each call builds a fresh Reader, and read() runs once on it.
    return Line{Reader(text).read()};
}

Line firstLine(const QString &markdown)
{
    return parseInline(paragraph(markdown));
}

} // namespace MirvonLine
