/*
 * Helpers for showing outside text in Qt widgets as written. shownText walks the string by code
 * point, escaping control and direction characters and dropping combining marks past the limit,
 * and starts a copy only once a change is needed. isolatedText wraps that result in directional
 * isolates and closedIsolates rebalances isolates after an ellipsis cut; the remaining helpers
 * neutralise markup, '&' mnemonics and "[*]" where Qt reads them.
 */
#include "views/SVPlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace sv {

namespace {

bool shownEscaped(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)     // C0, DEL, C1 (line feed, NEL ...)
           || c == 0x061C || c == 0x200E || c == 0x200F // ALM, LRM, RLM
           || (c >= 0x202A && c <= 0x202E)           // LRE, RLE, PDF, LRO, RLO
           || (c >= 0x2066 && c <= 0x2069)           // LRI, RLI, FSI, PDI
           || c == 0x2028 || c == 0x2029             // line and paragraph separators
           || (c >= 0xD800 && c <= 0xDFFF);          // a surrogate without its pair
}

bool isCombiningMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// The code point at i, a lone surrogate as itself; *length its code units.
char32_t codePointAt(const QString& text, qsizetype i, qsizetype* length)
{
    const QChar c = text[i];
    // A high surrogate is paired only when a low one follows; otherwise the lone unit comes back
    // with length 1, and shownEscaped escapes it.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *length = 1;
    return c.unicode();
}

} // namespace

QString shownText(const QString& text)
{
    QString out;
    bool changed = false;
    int marks = 0; // combining marks in a row so far
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const char32_t c = codePointAt(text, i, &length);
        const bool escaped = shownEscaped(c);
        // Any non-mark resets the count, so with a limit of 3 a letter followed by five marks
        // keeps the first three marks and drops the fourth and fifth.
        marks = isCombiningMark(c) ? marks + 1 : 0;
        const bool dropped = marks > kMostCombiningMarks;
        // The copy starts at the first change with the untouched prefix before i, so text needing
        // no change is returned as the same string.
        if ((escaped || dropped) && !changed) {
            changed = true;
            out = text.first(i);
        }
        if (escaped)
            out += QStringLiteral("\\u") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
        else if (changed && !dropped)
            out += text.sliced(i, length);
        i += length;
    }
    return changed ? out : text;
}

QString isolatedText(const QString& text)
{
    return QChar(0x2068) + shownText(text) + QChar(0x2069);
}

QString closedIsolates(const QString& text)
{
    QString out;
    int open = 0;
    // Counts open LRI, RLI and FSI while copying; a PDI closes one only while one is open; after
    // each ellipsis every open isolate gets a PDI, so FSI a … b becomes FSI a … PDI b.
    for (const QChar c : text) {
        out += c;
        if (c == QChar(0x2066) || c == QChar(0x2067) || c == QChar(0x2068))
            ++open;
        else if (c == QChar(0x2069) && open > 0)
            --open;
        else if (c == QChar(0x2026))
            for (; open > 0; --open)
                out += QChar(0x2069);
    }
    for (; open > 0; --open)
        out += QChar(0x2069);
    return out;
}

QLabel* newPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString plainToolTip(const QString& text)
{
    // Text that mightBeRichText rejects already shows literally, so only the rest is escaped and
    // wrapped.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

QString plainMnemonicText(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString plainWindowTitle(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

} // namespace sv
