/*
 * Tests that text from outside the program (network, device, vendor and file names, notes, failure
 * reasons) shows in every widget as its own characters. Such text must never be read as markup,
 * never load a resource, and show bidirectional controls, line breaks and other invisible
 * characters as visible escapes. The helpers at the top read a string as a Qt label or tooltip
 * would, recording any resource it requests, and strip mnemonic ampersands. Other helpers walk
 * widget trees and item models checking each text. The Window fixture sets shared annotations,
 * base-station names, a defaults key, an alert responder and a vendor database around building the
 * app, and clears those singletons again in its destructor so later tests do not inherit them.
 */
#include "model/SVDefaultsKeys.h"
#include "app/AppDelegate.h"
#include "app/SVAlert.h"
#include "app/SVDefaults.h"
#include "app/SVMainWindow.h"
#include "app/SVNetworkDetailsPane.h"
#include "app/WindowFixture.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetServiceBrowser.h"
#include "model/SVVendorDatabaseHelper.h"
#include "platform/FileWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVPlainText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for every QTest::qWaitFor here; a wait that reaches it returns false
// and fails its assertion.
constexpr int kEventBoundMs = 60000;

// Names as they come from the air, a file or a note: an image that would
// read an endless file, markup, and an entity.
const QStringList kMarkup = {QStringLiteral("<img src=/dev/zero>"), QStringLiteral("<b>x</b>"),
                             QStringLiteral("&amp;")};

// Reads markup as a label or tooltip would, recording each resource it asks
// for instead of loading it.
class RecordingDocument : public QTextDocument {
public:
    // Every resource URL layout asked for, as a string, in request order; repeats are kept.
    QStringList loaded;

protected:
    // Layout calls this for each image or other resource the markup names. Returning an empty
    // QVariant loads nothing, so "<img src=/dev/zero>" is recorded but never read.
    QVariant loadResource(int, const QUrl& name) override
    {
        loaded << name.toString();
        return {};
    }
};

struct Reading {
    QString text;       // the characters shown
    QStringList loaded; // what showing it would load
};

// Plain text, or auto text that Qt::mightBeRichText does not take for markup, comes back unchanged
// with nothing loaded. Anything else is parsed as HTML, so "<b>x</b>" reads as "x" and "&amp;" as
// "&".
Reading reading(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return {text, {}};
    RecordingDocument doc;
    doc.setHtml(text);
    // setHtml alone does not fetch images; asking for the size forces layout, which is when
    // loadResource is called.
    doc.documentLayout()->documentSize(); // lays it out: images are asked for
    return {doc.toPlainText(), doc.loaded};
}

// Tooltips are auto text, so this gives the characters a tooltip would display for tip.
QString toolTipShown(const QString& tip) { return reading(tip, Qt::AutoText).text; }

// What a menu item or button shows: '&' marks a shortcut, "&&" is one '&'.
QString withoutMnemonics(const QString& text)
{
    QString out;
    // An '&' with a character after it is dropped and that character kept, so "&&" gives "&" and
    // "&File" gives "File". A trailing '&' stays, and "a & b" gives "a  b", which is why texts
    // meant to show '&' must double it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Every label, tooltip, button and menu item under root loads nothing, and
// any of the names it holds shows as written.
void expectShownAsWritten(const QObject& root, const std::string& where)
{
    // findChildren searches recursively but does not include root itself, so root is added when it
    // is a widget.
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    if (root.isWidgetType())
        widgets << static_cast<QWidget*>(const_cast<QObject*>(&root));
    for (QWidget* w : widgets) {
        // Each raw string is kept next to its reading so a failure prints the text as the program
        // set it.
        std::vector<std::pair<QString, Reading>> texts;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts.emplace_back(label->text(), reading(label->text(), label->textFormat()));
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.emplace_back(button->text(), Reading{withoutMnemonics(button->text()), {}});
        // Every widget's tooltip is checked; an empty one reads as plain text and contains no
        // name, so it passes.
        texts.emplace_back(w->toolTip(), reading(w->toolTip(), Qt::AutoText));
        // Menu actions are not widgets, so their texts and tooltips are reached through the menu
        // that holds them.
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* a : menu->actions()) {
                texts.emplace_back(a->text(), Reading{withoutMnemonics(a->text()), {}});
                texts.emplace_back(a->toolTip(), reading(a->toolTip(), Qt::AutoText));
            }
        for (const auto& [raw, shown] : texts) {
            // Any resource request fails, whether or not the text holds one of the known names.
            EXPECT_TRUE(shown.loaded.isEmpty()) << where << ": " << raw.toStdString();
            for (const QString& name : kMarkup) {
                // Only texts whose raw form holds one of kMarkup are checked for showing it, e.g.
                // a raw "<b>x</b>" that displayed as a bold "x" fails here.
                if (raw.contains(name)) {
                    EXPECT_TRUE(shown.text.contains(name))
                        << where << ": " << raw.toStdString() << " shows " << shown.text.toStdString();
                }
            }
        }
    }
}

void expectWindowShownAsWritten(const std::string& where)
{
    // Covers every top-level widget the application has at the moment of the call, not only the
    // main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        expectShownAsWritten(*top, where);
}

// One network of the scenario file; annotation is the note the fixture stores for its bssid.
struct Network {
    QString bssid, ssid, deviceName, annotation;
};
// As the scenario has them; the fourth names no device in its beacons, so
// its device name is the one its base station announces.
const std::vector<Network> kNetworks = {
    {"AC:DE:48:00:00:01", kMarkup[0], kMarkup[1], kMarkup[2]},
    {"AC:DE:48:00:00:02", kMarkup[1], kMarkup[2], kMarkup[0]},
    {"AC:DE:48:00:00:03", kMarkup[2], kMarkup[0], kMarkup[1]},
    {"AC:DE:48:00:00:04", "Plain", kMarkup[1] + " [*] " + kMarkup[0], kMarkup[2] + " " + kMarkup[0]},
};
// Joins all three markup names in one vendor name. Every bssid above starts with the prefix keyed
// in the vendor database below, so this is the expected vendor cell for every network.
const QString kVendor = kMarkup[1] + " " + kMarkup[2] + " " + kMarkup[0];

// The window on the scenario of such names, with such notes, base-station
// and vendor names, every alert inspected as it is shown.
struct Window {
    // Annotations, the base-station name, the display default and the alert responder are all set
    // before the window is built, so the first lists and any alert during launch already use them.
    // The vendor file is written after launch and then dropDatabase is called, and the test waits
    // for a list shown after that.
    Window()
    {
        auto& annotations = SVAnnotationsHelper::sharedAnnotations();
        for (const Network& n : kNetworks)
            annotations.setAnnotationsForNetwork(n.bssid, n.annotation);
        // Only the fourth network gets a station name, matching its entry in kNetworks.
        SVNetServiceBrowser::sharedBrowser().setStations({{kNetworks[3].bssid, kNetworks[3].deviceName}});
        sv::UserDefaults::standardUserDefaults().setBool(true, SVDefaultsKey::DisplayAnnotations);
        // Every alert is inspected for markup, answered with the first button so none waits for a
        // user, and recorded.
        SVAlert::setAutomaticResponder([this](const SVAlert& alert) {
            expectShownAsWritten(alert, "alert " + alert.messageText().toStdString());
            // The message as it would display, a newline, then the informative text.
            alerts << reading(alert.messageText(), alert.textFormat()).text + u'\n' + alert.informativeText();
            return SVAlert::FirstButtonReturn;
        });
        app = sv::test::makeWindow(sv::test::fixturePath(QStringLiteral("scenario/markup.json")));
        app->applicationWillFinishLaunching();
        // A vendor database that names the scenario's prefix so.
        auto& vendors = SVVendorDatabaseHelper::sharedDatabase();
        sv::test::writeBytes(vendors.pathToDatabase(),
                             sv::PropertyList::toXml(QVariantMap{{QStringLiteral("AC:DE:48"), kVendor}}));
        vendors.dropDatabase();
    }
    // The window is ended first, then each shared setting the constructor changed is undone: empty
    // notes, no stations, and the defaults key removed rather than set to false.
    ~Window()
    {
        sv::test::endWindow(app);
        for (const Network& n : kNetworks)
            SVAnnotationsHelper::sharedAnnotations().setAnnotationsForNetwork(n.bssid, QString());
        SVNetServiceBrowser::sharedBrowser().setStations({});
        sv::UserDefaults::standardUserDefaults().removeObjectForKey(SVDefaultsKey::DisplayAnnotations);
    }
    int rowOf(const QString& bssid) const
    {
        // Linear search in model order; -1 when the bssid is absent, which callers assert against.
        int row = 0;
        for (const auto& r : app->networksModel()->rows()) {
            if (r->bssidValue() == bssid)
                return row;
            ++row;
        }
        return -1;
    }
    void select(int row) const
    {
        const QModelIndex index = app->networksModel()->index(row, 0);
        // ClearAndSelect with Rows leaves this row as the only selection, so panes that follow the
        // selection show this network.
        app->networksView()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    }
    // The tooltip of a cell cut short, as the table shows it.
    QString cellToolTip(int row, int column) const
    {
        QTreeView* view = app->networksView();
        // The column is shown and narrowed to 12 pixels so its text is cut and the view offers the
        // whole text as a tooltip.
        view->header()->showSection(column);
        view->header()->resizeSection(column, 12);
        const QModelIndex index = app->networksModel()->index(row, column);
        // Hiding first keeps a tooltip left from an earlier cell from being read as this one's.
        QToolTip::hideText();
        const QPoint at = view->visualRect(index).center();
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        // The help event is delivered synchronously at the cell's centre, as a hovering mouse
        // would send it; an empty result means no tooltip appeared.
        QCoreApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Owned by the fixture and handed to endWindow in the destructor.
    std::unique_ptr<AppDelegate> app;
    // One entry per alert, in the order shown.
    QStringList alerts;
};

} // namespace

TEST(PlainText, HelpersKeepTheCharacters)
{
    // Markup, entities, runs of spaces, a line break, a plain name and a title placeholder, each
    // of which must survive every helper unchanged.
    const QString texts[] = {"<img src=/dev/zero>", "<b>x</b>", "&amp;", "&lt;b&gt;", "  two  spaces  ",
                             "line\n<i>two</i>", "Harbour-Office", "a & b [*]"};
    for (const QString& t : texts) {
        // plainToolTip must make a tooltip display t even when t looks like markup, e.g.
        // "&lt;b&gt;" must not turn into "<b>".
        EXPECT_EQ(toolTipShown(sv::plainToolTip(t)), t) << t.toStdString();
        EXPECT_TRUE(reading(sv::plainToolTip(t), Qt::AutoText).loaded.isEmpty());
        EXPECT_EQ(withoutMnemonics(sv::plainMnemonicText(t)), t) << t.toStdString();
        std::unique_ptr<QLabel> label(sv::newPlainLabel(t));
        EXPECT_EQ(reading(label->text(), label->textFormat()).text, t);
    }
    // Text Qt takes as plain stays as it is.
    EXPECT_EQ(sv::plainToolTip("Harbour-Office"), "Harbour-Office");
    // In a Qt window title "[*]" marks the modified state and "[*][*]" shows one literal "[*]", so
    // each placeholder is doubled: "a [*] b [*][*]" becomes "a [*][*] b [*][*][*][*]".
    EXPECT_EQ(sv::plainWindowTitle("a [*] b [*][*]"), "a [*][*] b [*][*][*][*]");

    QWidget window;
    window.setWindowTitle(sv::plainWindowTitle("site [*]"));
    // Shown so a platform window exists; its title is the text after Qt handled the placeholders.
    window.show();
    EXPECT_EQ(window.windowHandle()->title(), "site [*]");
}

TEST(PlainText, OutsideTextShowsWhatItHolds)
{
    // Twenty U+0301 combining marks between 'Z' and 'a'; the case below expects three of them
    // kept.
    const QString zalgo = QStringLiteral("Z") + QString(20, QChar(0x0301)) + QStringLiteral("a");
    const struct {
        const char* why;
        QString text;
        QString shown;
    } cases[] = {
        {"plain text is kept as it is", "Harbour Office", "Harbour Office"},
        {"right-to-left text without controls is kept", "\u05D1\u05D9\u05EA \u05E7\u05E4\u05D4",
         "\u05D1\u05D9\u05EA \u05E7\u05E4\u05D4"},
        {"an override cannot mirror a name into another", "\u202Emoc.knab-eruces", "\\u202Emoc.knab-eruces"},
        {"nor pass for a BSSID", "\u202E" "10:00:00:00:00:20", "\\u202E" "10:00:00:00:00:20"},
        {"every bidirectional control shows",
         "\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
         "\\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069"},
        {"line breaks keep to one line", "a\nb\rc\u2028d\u2029e\u0085f", "a\\u000Ab\\u000Dc\\u2028d\\u2029e\\u0085f"},
        {"other controls show", QStringLiteral("a\tb") + QChar(0) + QStringLiteral("\u001B\u007F"),
         "a\\u0009b\\u0000\\u001B\\u007F"},
        {"a run of combining marks is cut", zalgo, "Z\u0301\u0301\u0301a"},
        {"a few marks are kept", "e\u0302\u0301 \u0E01\u0E34\u0E48", "e\u0302\u0301 \u0E01\u0E34\u0E48"},
        {"emoji sequences are kept", "\U0001F469\u200D\U0001F4BB \U0001F1E9\U0001F1EA",
         "\U0001F469\u200D\U0001F4BB \U0001F1E9\U0001F1EA"},
        {"a surrogate without its pair shows", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         "a\\uD800b"},
    };
    // Each case checks that shownText escapes as listed, that escaping an already shown text
    // changes nothing, and that isolatedText wraps the shown form between U+2068 and U+2069.
    for (const auto& c : cases) {
        EXPECT_EQ(sv::shownText(c.text), c.shown) << c.why;
        EXPECT_EQ(sv::shownText(c.shown), c.shown) << c.why << ": shown twice";
        EXPECT_EQ(sv::isolatedText(c.text), QChar(0x2068) + c.shown + QChar(0x2069)) << c.why;
    }

    // A status cut in the middle of a name: what follows the cut is the
    // status's own again.
    const struct {
        // A cut text and the same text with its open isolates closed.
        QString cut, closed;
    } cuts[] = {
        {"Associated: \u2068\u05D1\u05D9\u2026, Ch 6", "Associated: \u2068\u05D1\u05D9\u2026\u2069, Ch 6"},
        {"Associated: \u2068ab\u2069, Ch 6", "Associated: \u2068ab\u2069, Ch 6"},
        {"\u2026cd\u2069, Ch 6", "\u2026cd\u2069, Ch 6"},
        {"a\u2068\u2068b", "a\u2068\u2068b\u2069\u2069"},
    };
    // From the cases: a close is added after the ellipsis ending a cut name, already balanced text
    // is unchanged, a close with no open before it is left alone, and two isolates left open at
    // the end get two closes.
    for (const auto& c : cuts)
        EXPECT_EQ(sv::closedIsolates(c.cut), c.closed) << c.cut.toStdString();
}

// Selects each network on every tab of the window, as a user walks it, and
// checks each text that names it: cells, their tooltips, the details.
void walkEveryNetwork(const Window& w, const std::string& where)
{
    SVMainWindow* window = w.app->window();
    auto* details = window->findChild<SVNetworkDetailsPane*>();
    ASSERT_NE(details, nullptr);
    SVNetworksTableModel* model = w.app->networksModel();
    // Columns are found by their keys so the test does not depend on column order or visibility.
    const int ssidColumn = networkColumnIndex(QStringLiteral("SSID"));
    const int deviceColumn = networkColumnIndex(QStringLiteral("DEVICE_NAME"));
    const int vendorColumn = networkColumnIndex(QStringLiteral("VENDOR"));
    const int notesColumn = networkColumnIndex(QStringLiteral("ANNOTATIONS"));

    // Each network is checked at its current row, found by bssid, since rows may be sorted in any
    // order.
    for (const Network& n : kNetworks) {
        const std::string at = where + " " + n.bssid.toStdString();
        const int row = w.rowOf(n.bssid);
        ASSERT_GE(row, 0) << at;
        const struct {
            int column;
            QString text;
        } cells[] = {{ssidColumn, n.ssid}, {deviceColumn, n.deviceName}, {vendorColumn, kVendor},
                     {notesColumn, n.annotation}};
        for (const auto& cell : cells) {
            // The model's display text is the raw name; these names hold only markup characters,
            // which are not escaped.
            EXPECT_EQ(model->index(row, cell.column).data().toString(), cell.text) << at;
            // The tooltip of the cut cell must display the whole name rather than render it.
            EXPECT_EQ(toolTipShown(w.cellToolTip(row, cell.column)), cell.text) << at;
        }

        w.select(row);
        // Every tab is selected in turn and events are processed before checking, so panes filled
        // on selection or tab change are current.
        for (int tab = 0; tab < SVMainWindow::TabCount; ++tab) {
            w.app->selectGraph(tab);
            // grab below paints the whole window, so drawing graphs, legends and the element tree
            // is exercised with these names.
            QCoreApplication::processEvents();
            // Drawn as a user sees it: graphs, legends, the element tree.
            EXPECT_FALSE(window->grab().isNull());
            expectWindowShownAsWritten(at + " tab " + std::to_string(tab));
        }
        w.app->selectGraph(SVMainWindow::NetworkDetailsTab);
        // The details pane's name labels, read in their own format, must show the name and load
        // nothing.
        for (const auto& [name, text] : {std::pair{"ssidLbl", n.ssid}, std::pair{"vendorLbl", kVendor}}) {
            QLabel* label = details->label(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr);
            const Reading shown = reading(label->text(), label->textFormat());
            EXPECT_EQ(shown.text, text) << at << " " << name;
            EXPECT_TRUE(shown.loaded.isEmpty()) << at << " " << name;
        }
    }
}

TEST(PlainText, NamesFromOutsideShowAsWrittenEverywhere)
{
    Window w;
    // Both lists must be shown before the walk; the second wait is for one shown after the vendor
    // file was replaced.
    ASSERT_TRUE(sv::test::waitForShownLists(2));
    // A list shown after the vendor database was replaced.
    ASSERT_TRUE(sv::test::waitForShownLists(1));
    // The walk runs after doStop.
    w.app->doStop();
    // Wide enough for the toolbar to name the associated network whole.
    w.app->window()->resize(1800, 900);
    QCoreApplication::processEvents();
    // Refreshes the toolbar status before the walk checks it.
    w.app->updateStateInfo();
    walkEveryNetwork(w, "scan");
    SVMainWindow* window = w.app->window();

    // A failed save names the file; the reason comes from the system.
    QTemporaryDir dir;
    // Holds a tag, an entity and a title placeholder; it becomes a file name under the temporary
    // directory.
    const QString badName = QStringLiteral("<b>x &amp; [*]"); // no "/" in a file name
    // The failure is posted directly with its path and a reason holding the image markup, as a
    // system reason might.
    sv::NotificationCenter::defaultCenter().post(
        sv::FileSaveDidFailNotification,
        {{QStringLiteral("path"), QDir(dir.path()).filePath(badName + ".plist")}, {QStringLiteral("reason"), kMarkup[0]}});
    // The alert arrives through the responder the fixture installed, possibly after the post
    // returns, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.alerts.isEmpty(); }, kEventBoundMs));
    // Both the raw file name and the raw reason must appear in the alert as displayed.
    EXPECT_TRUE(w.alerts.back().contains(badName)) << w.alerts.back().toStdString();
    EXPECT_TRUE(w.alerts.back().contains(kMarkup[0])) << w.alerts.back().toStdString();

    // A document of such a name, saved and opened again: its contents, the
    // title, the toolbar and the recent menu.
    const QString path = QDir(dir.path()).filePath(badName);
    // The save panel returns the path without an extension; the check below expects the document
    // extension added.
    w.app->setSavePanelResponder([&] { return path; });
    w.app->onFileSaveAs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.app->isSaving(); }, kEventBoundMs));
    ASSERT_TRUE(QFileInfo::exists(path + ".skyvane"));
    w.app->setOpenPanelResponder([&] { return path + ".skyvane"; });
    w.app->onFileOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.app->isOpening(); }, kEventBoundMs));
    ASSERT_FALSE(w.app->networks().empty());
    // Confirms the table now holds networks from the saved file, not from the scan.
    EXPECT_TRUE(w.app->networks().front()->loadedFromFile());
    walkEveryNetwork(w, "document");

    ASSERT_NE(window->windowHandle(), nullptr);
    // The title is the full path and keeps the literal "[*]" of badName, so no placeholder was
    // consumed.
    EXPECT_EQ(window->windowHandle()->title(), path);
    w.app->updateStateInfo();
    bool named = false;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        named = named || withoutMnemonics(b->text()).contains(QStringLiteral("File: \u2068") + badName);
    EXPECT_TRUE(named);
    for (QMenu* menu : window->findChildren<QMenu*>())
        emit menu->aboutToShow();
    bool recent = false;
    for (QMenu* menu : window->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            recent = recent || (withoutMnemonics(a->text()) == badName + ".skyvane"
                                && toolTipShown(a->toolTip()) == path + ".skyvane");
    EXPECT_TRUE(recent);
    expectWindowShownAsWritten("document");
    // Removes the recent list so later tests do not see this temporary document.
    sv::UserDefaults::standardUserDefaults().removeObjectForKey(SVDefaultsKey::RecentDocuments);
}

namespace {

// Shows what it holds in one line: nothing left for shownText to change but
// the isolates set around outside text.
bool showsWhatItHolds(QString text)
{
    // shownText escapes U+2068 and U+2069 like any bidirectional control, so the isolates the
    // program adds are removed first; anything left to escape means an outside character reached
    // the screen raw.
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return sv::shownText(text) == text;
}

// Every text the window's lists, labels, buttons and title show.
void expectEveryTextShowsWhatItHolds(QWidget& window, const std::string& where)
{
    EXPECT_TRUE(showsWhatItHolds(window.windowTitle())) << where << ": title";
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        // An explicit stack instead of recursion walks every level of tree models.
        std::vector<QModelIndex> parents{QModelIndex()};
        while (!parents.empty()) {
            const QModelIndex parent = parents.back();
            parents.pop_back();
            for (int row = 0; row < model->rowCount(parent); ++row)
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    const QString text = index.data().toString();
                    EXPECT_TRUE(showsWhatItHolds(text)) << where << ": " << text.toStdString();
                    // Children are taken only from column 0, where tree items keep them.
                    if (column == 0 && model->hasChildren(index))
                        parents.push_back(index);
                }
        }
    }
    for (QLabel* label : window.findChildren<QLabel*>())
        EXPECT_TRUE(showsWhatItHolds(label->text())) << where << ": " << label->text().toStdString();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        EXPECT_TRUE(showsWhatItHolds(button->text())) << where << ": " << button->text().toStdString();
}

} // namespace

// Names with a right-to-left override, a line feed, a pile of combining
// marks, and bytes that are no UTF-8, walked through as a user sees them.
TEST(PlainText, NamesFromTheAirPassForNothingElse)
{
    // Each bssid with the SSID text the table and details must show for it; bytes that are not
    // UTF-8 show as \x escapes.
    const struct {
        QString bssid;
        QString shown;
    } names[] = {
        {"AC:DE:48:00:00:11", "\\u202Emoc.knab-eruces"},
        {"AC:DE:48:00:00:12", "\\u202E21:00:00:84:ED:CA"},
        {"AC:DE:48:00:00:13", "Lobby\\u000AGuest"},
        {"AC:DE:48:00:00:14", "Z\u0336\u0301\u0316a"},
        {"AC:DE:48:00:00:15", "Caf\\xE9"},
        {"AC:DE:48:00:00:16", "\\xC4\\xE3\\xBA\\xC3"},
        {"AC:DE:48:00:00:17", "\u05E7\u05E4\u05D4 \u05D4\u05E2\u05D9\u05E8"},
    };
    // A note with a line feed, an override and 32 combining marks; it is set before the window is
    // built so the first list shows it.
    const QString note = QStringLiteral("note\n\u202Eright") + QString(32, QChar(0x0301));
    SVAnnotationsHelper::sharedAnnotations().setAnnotationsForNetwork(names[2].bssid, note);
    auto app = sv::test::makeWindow(sv::test::fixturePath(QStringLiteral("scenario/outside-text.json")));
    app->applicationWillFinishLaunching();
    ASSERT_TRUE(sv::test::waitForShownLists(1));
    app->window()->resize(1800, 900);
    QCoreApplication::processEvents();

    // A name that is no UTF-8 is a name: none is hidden, and the filter
    // finds what the table shows.
    const auto all = app->networks();
    // One network per name; none may be hidden, whatever its bytes.
    ASSERT_EQ(all.size(), std::size(names));
    for (const auto& n : all)
        EXPECT_FALSE(n->isHidden()) << n->bssid().toStdString();
    // The filter is given the escaped, lower-case form and must find the network whose shown name
    // is "Caf\\xE9".
    app->onFilter(QStringLiteral("caf\\xe9"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = app->filteredNetworks();
            return shown.size() == 1 && shown.front()->bssid() == names[4].bssid;
        },
        kEventBoundMs));
    // Clearing the filter must bring back every network before rows are looked up.
    app->onFilter(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->filteredNetworks().size() == all.size(); }, kEventBoundMs));

    SVMainWindow* window = app->window();
    auto* details = window->findChild<SVNetworkDetailsPane*>();
    ASSERT_NE(details, nullptr);
    SVNetworksTableModel* model = app->networksModel();
    const int ssidColumn = networkColumnIndex(QStringLiteral("SSID"));
    const int notesColumn = networkColumnIndex(QStringLiteral("ANNOTATIONS"));
    // Returns rowCount when the bssid is absent, which the ASSERT_LT below catches.
    const auto rowOf = [&](const QString& bssid) {
        int row = 0;
        while (row < model->rowCount() && model->rowAt(row)->bssidValue() != bssid)
            ++row;
        return row;
    };
    for (const auto& n : names) {
        const std::string at = n.bssid.toStdString();
        const int row = rowOf(n.bssid);
        ASSERT_LT(row, model->rowCount()) << at;
        // The display text is the escaped form, not the raw name.
        EXPECT_EQ(model->index(row, ssidColumn).data().toString(), n.shown) << at;
        app->networksView()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                                QItemSelectionModel::Rows);
        for (int tab = 0; tab < SVMainWindow::TabCount; ++tab) {
            app->selectGraph(tab);
            QCoreApplication::processEvents();
            EXPECT_FALSE(window->grab().isNull());
            // Every title, item, label and button must have nothing left to escape apart from the
            // program's own isolates.
            expectEveryTextShowsWhatItHolds(*window, at + " tab " + std::to_string(tab));
        }
        app->selectGraph(SVMainWindow::NetworkDetailsTab);
        EXPECT_EQ(details->label(QStringLiteral("ssidLbl"))->text(), n.shown) << at;
    }
    // The note shows in one line and cut; editing it gives the note itself.
    const int noted = rowOf(names[2].bssid);
    // The note shows in one line with its controls escaped and its marks cut to
    // sv::kMostCombiningMarks.
    EXPECT_EQ(model->index(noted, notesColumn).data().toString(),
              QStringLiteral("note\\u000A\\u202Eright") + QString(sv::kMostCombiningMarks, QChar(0x0301)));
    // The edit role keeps the note as stored, so editing starts from the original characters.
    EXPECT_EQ(model->index(noted, notesColumn).data(Qt::EditRole).toString(), note);

    // The joined network, named between isolates in the toolbar: its
    // override reaches none of the status after it.
    app->updateStateInfo();
    bool named = false;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        named = named || b->text().contains(QStringLiteral("Associated: \u2068\\u202Emoc.knab-eruces\u2069, Ch 6, "));
    EXPECT_TRUE(named);

    // The app here is local, not a fixture, so it is ended before the note is cleared.
    sv::test::endWindow(app);
    SVAnnotationsHelper::sharedAnnotations().setAnnotationsForNetwork(names[2].bssid, QString());
}
