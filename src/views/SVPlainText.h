#pragma once

#include <QString>

class QLabel;
class QWidget;

// Text from outside the program (names heard on the air, vendor and
// base-station names, notes, file names and contents) shown as the very
// characters it holds. Qt reads markup in labels, tooltips and alerts that
// look like rich text (an <img> there loads a file), takes '&' in menu items
// and buttons as a shortcut mark and "[*]" in a window title as the
// modified mark; these helpers keep each of them from reading the text.
namespace sv {

// Outside text as one line that shows what it holds and passes for nothing
// else: control characters, bidirectional controls and line breaks show
// escaped, U+202E as \u202E (as bytes that are no UTF-8 show as \xE9), so
// U+202E cannot turn "moc.knab" into another name nor a line feed break a
// row; a run of combining marks is cut to kMostCombiningMarks, so it cannot
// paint over the rows around it. Text that needs none of this is returned
// as it is.
inline constexpr int kMostCombiningMarks = 3;
QString shownText(const QString& text);

// shownText between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL
// ISOLATE: for outside text put into a longer text, whose own words and
// numbers its direction then never reorders.
QString isolatedText(const QString& text);

// A text cut short by an ellipsis may have lost the end of an isolate in
// the cut: the isolates left open are closed right after the ellipsis (or
// at the end), so what follows keeps its own direction.
QString closedIsolates(const QString& text);

// A label that never reads its text as markup.
QLabel* newPlainLabel(const QString& text = QString(), QWidget* parent = nullptr);

// Tooltip text that shows as written: unchanged while Qt would take it as
// plain text; otherwise escaped and marked as rich text that keeps its
// spaces and line breaks, so "<b>x</b>" shows those eight characters.
QString plainToolTip(const QString& text);

// Text for a menu item or button: each '&' doubled, so it shows and marks
// no shortcut ("A&B" -> "A&&B").
QString plainMnemonicText(const QString& text);

// Text for setWindowTitle: each "[*]" doubled, so it shows as written.
QString plainWindowTitle(const QString& text);

} // namespace sv
