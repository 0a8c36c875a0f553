/*
 * Shows one preferences pane at a time, picked from a toolbar that has one checkable action per
 * pane and a flexible spacer for each null entry. Every switch goes through
 * setSelectedViewController. It asks the old pane to commit its edits, swaps the central widget,
 * sizes the window from the pane's minimum and saved size, and stores the selected identifier. The
 * window's position and each pane's size are written to the defaults as text from move and resize
 * events, and read back through the parsers here. m_switching keeps the window's own moves and
 * resizes during a switch from being stored.
 */
#include "preferences/MASPreferencesWindowController.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QWidget>

namespace {

// Sizes beyond this are refused when read back: a stored rectangle is untrusted.
constexpr int kLargestStoredSize = 100'000;

// The controller's answer wins. Otherwise a policy with ExpandFlag (Expanding or MinimumExpanding)
// counts as resizable, and Preferred does not.
bool isResizable(std::optional<bool> answered, QSizePolicy::Policy policy)
{
    return answered ? *answered : bool(policy & QSizePolicy::ExpandFlag);
}

} // namespace

// Writes text like "{10, 20}", which pointFromString reads back.
QString stringFromPoint(const QPoint& point)
{
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

// Writes text like "{{0, 0}, {400, 300}}"; rectFromString reads back the same shape.
QString stringFromRect(const QRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

namespace {

// Each captured number must lie strictly between -100000 and 100000, so 100000 itself is refused.
// Fractions are truncated toward zero: "{12.7, -3.9}" gives 12 and -3.
std::optional<QList<int>> numbersIn(const QString& text, const QRegularExpression& expression, int count)
{
    const auto match = expression.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QList<int> numbers;
    for (int i = 1; i <= count; ++i) {
        bool ok = false;
        const double value = match.captured(i).toDouble(&ok);
        if (!ok || !(value > -kLargestStoredSize && value < kLargestStoredSize))
            return std::nullopt;
        numbers << int(value);
    }
    return numbers;
}

// An optional minus sign, digits and an optional fraction, with spaces around. Exponents are not
// accepted.
const QString kNumber = QStringLiteral("\\s*(-?[0-9]+(?:\\.[0-9]+)?)\\s*");

} // namespace

std::optional<QPoint> pointFromString(const QString& text)
{
    // Compiled once: settings are read often (a frame per pane, the fuzz target).
    static const QRegularExpression form(QStringLiteral("^\\{%1,%1\\}$").arg(kNumber));
    const auto n = numbersIn(text, form, 2);
    return n ? std::optional<QPoint>(QPoint((*n)[0], (*n)[1])) : std::nullopt;
}

// Also refuses a negative width or height; zero is allowed.
std::optional<QRect> rectFromString(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{\\s*\\{%1,%1\\}\\s*,\\s*\\{%1,%1\\}\\s*\\}$").arg(kNumber));
    const auto n = numbersIn(text, form, 4);
    if (!n || (*n)[2] < 0 || (*n)[3] < 0)
        return std::nullopt;
    return QRect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

// One key per pane, so each pane remembers its own size.
QString MASPreferencesWindowController::paneFrameKey(const QString& identifier)
{
    return QStringLiteral("MASPreferences %1 Frame").arg(identifier);
}

// The assertion acts only in debug builds. The toolbar cannot be moved, floated or hidden, and the
// context menu is turned off. The empty central widget stays until windowDidLoad selects a pane.
MASPreferencesWindowController::MASPreferencesWindowController(
    std::vector<MASPreferencesViewController*> viewControllers, const QString& title, sv::UserDefaults& defaults,
    QWidget* parent)
    : QMainWindow(parent), m_defaults(defaults), m_viewControllers(std::move(viewControllers)), m_title(title)
{
    Q_ASSERT_X(!m_viewControllers.empty(), "MASPreferencesWindowController",
               "Invalid parameter not satisfying: viewControllers.count > 0");
    m_toolbar = addToolBar(QString());
    m_toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_toolbarGroup = new QActionGroup(this);
    for (MASPreferencesViewController* controller : m_viewControllers)
        addToolbarItem(controller);
    setCentralWidget(new QWidget);
    windowDidLoad();
}

MASPreferencesWindowController::~MASPreferencesWindowController()
{
    // The panes own their views; the window must not delete them.
    if (m_selected && centralWidget() == m_selected->view()) {
        // Detaching the view keeps it out of the window's own child deletion.
        QWidget* view = takeCentralWidget();
        view->setParent(nullptr);
    }
}

// A null controller becomes an expanding spacer that pushes the later items to the right. Each
// action's data holds its identifier, which selectToolbarItem matches against.
void MASPreferencesWindowController::addToolbarItem(MASPreferencesViewController* controller)
{
    if (!controller) {
        auto* spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_toolbar->addWidget(spacer);
        return;
    }
    QAction* item = m_toolbar->addAction(controller->toolbarItemImage(), controller->toolbarItemLabel());
    item->setData(controller->identifier());
    item->setObjectName(controller->identifier());
    item->setCheckable(true);
    m_toolbarGroup->addAction(item);
    const QString identifier = controller->identifier();
    connect(item, &QAction::triggered, this, [this, identifier] { selectControllerWithIdentifier(identifier); });
}

void MASPreferencesWindowController::windowDidLoad()
{
    if (!m_title.isEmpty())
        setWindowTitle(m_title);
    if (!m_viewControllers.empty()) {
        // An empty or unknown stored identifier falls back to the first non-null controller.
        MASPreferencesViewController* stored =
            viewControllerForIdentifier(m_defaults.stringForKey(SelectedIdentifierKey));
        setSelectedViewController(stored ? stored : firstViewController());
    }
    if (const auto topLeft = pointFromString(m_defaults.stringForKey(FrameTopLeftKey))) {
        // A place on no screen (a monitor since unplugged) is not restored.
        const QList<QScreen*> screens = QGuiApplication::screens();
        const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                          [&](QScreen* s) { return s->availableGeometry().contains(*topLeft); });
        if (onScreen) {
            // Set so that moveEvent does not write the restored position straight back.
            m_switching = true;
            move(*topLeft);
            m_switching = false;
        }
    }
}

// Null entries map to the spacer's name, so indices line up with m_viewControllers.
QStringList MASPreferencesWindowController::toolbarItemIdentifiers() const
{
    QStringList out;
    for (MASPreferencesViewController* controller : m_viewControllers)
        out << (controller ? controller->identifier() : QStringLiteral("NSToolbarFlexibleSpaceItem"));
    return out;
}

// Gives -1 when nothing is selected. With duplicate identifiers, the first index is returned.
int MASPreferencesWindowController::indexOfSelectedController() const
{
    return m_selected ? int(toolbarItemIdentifiers().indexOf(m_selected->identifier())) : -1;
}

void MASPreferencesWindowController::addViewController(MASPreferencesViewController* viewController)
{
    Q_ASSERT_X(viewController, "addViewController", "Invalid parameter not satisfying: viewController");
    if (!viewController)
        return;
    m_viewControllers.push_back(viewController);
    addToolbarItem(viewController);
}

MASPreferencesViewController* MASPreferencesWindowController::viewControllerForIdentifier(
    const QString& identifier) const
{
    for (MASPreferencesViewController* controller : m_viewControllers)
        if (controller && controller->identifier() == identifier)
            return controller;
    return nullptr;
}

MASPreferencesViewController* MASPreferencesWindowController::firstViewController() const
{
    for (MASPreferencesViewController* controller : m_viewControllers)
        if (controller)
            return controller;
    return nullptr;
}

void MASPreferencesWindowController::selectControllerWithIdentifier(const QString& identifier)
{
    Q_ASSERT_X(!identifier.isEmpty(), "selectControllerWithIdentifier",
               "Invalid parameter not satisfying: identifier.length > 0");
    setSelectedViewController(viewControllerForIdentifier(identifier));
}

// An out-of-range index is ignored. A null entry at a valid index deselects the current pane and
// leaves an empty window.
void MASPreferencesWindowController::selectControllerAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_viewControllers.size())
        return;
    setSelectedViewController(m_viewControllers[size_t(index)]);
}

// Wraps both ways. The double modulo keeps negative steps in range: with 4 entries, index 0 and
// step -1, it gives 3. Null entries are skipped. With nothing selected it starts from 0, so
// stepping forward lands on index 1. With no entries the loop never runs.
void MASPreferencesWindowController::stepTab(int step)
{
    const int count = int(m_viewControllers.size());
    int index = std::max(indexOfSelectedController(), 0);
    for (int tries = 0; tries < count; ++tries) {
        index = ((index + step) % count + count) % count;
        if (m_viewControllers[size_t(index)]) {
            selectControllerAtIndex(index);
            return;
        }
    }
}

void MASPreferencesWindowController::goNextTab()
{
    stepTab(1);
}

void MASPreferencesWindowController::goPreviousTab()
{
    stepTab(-1);
}

// The action group is exclusive, so checking one action unchecks the rest. An empty identifier
// unchecks every item whose identifier is not empty.
void MASPreferencesWindowController::selectToolbarItem(const QString& identifier)
{
    for (QAction* item : m_toolbarGroup->actions())
        item->setChecked(item->data().toString() == identifier);
}

void MASPreferencesWindowController::setSelectedViewController(MASPreferencesViewController* controller)
{
    // Selecting the current pane again does nothing.
    if (controller && controller == m_selected)
        return;
    if (MASPreferencesViewController* old = m_selected) {
        // The toolbar click has already checked the new item, so the old pane's item is checked
        // again and the switch is abandoned.
        if (!old->commitEditing()) {
            selectToolbarItem(old->identifier());
            return;
        }
        m_switching = true;
        // The old view is detached, not deleted. A placeholder takes its place while m_switching
        // keeps the changes from being stored.
        QWidget* view = takeCentralWidget();
        if (view) {
            view->hide();
            view->setParent(nullptr);
        }
        setCentralWidget(new QWidget);
        m_switching = false;
        old->viewDidDisappear();
        m_selected = nullptr;
        selectToolbarItem(QString());
    }
    if (!controller)
        return;
    if (m_title.isEmpty())
        setWindowTitle(controller->toolbarItemLabel());
    selectToolbarItem(controller->identifier());
    // Stored so windowDidLoad can reopen the same pane next time.
    m_defaults.setString(controller->identifier(), SelectedIdentifierKey);

    QWidget* view = controller->view();
    // A view laid out by its layout has a size hint; a plain one its own size.
    const QSize hint = view->sizeHint().isValid() ? view->sizeHint() : view->size();
    // Recorded once per identifier, the first time the pane is shown, so later size-hint changes
    // never move its minimum.
    const QRect bounds(QPoint(), hint.expandedTo(view->minimumSize()));
    const QRect saved = rectFromString(m_defaults.stringForKey(paneFrameKey(controller->identifier()))).value_or(bounds);
    if (!m_minimumViewRects.contains(controller->identifier()))
        m_minimumViewRects.insert(controller->identifier(), bounds);
    const QRect minimum = m_minimumViewRects.value(controller->identifier());
    const bool resizableWidth = isResizable(controller->hasResizableWidth(), view->sizePolicy().horizontalPolicy());
    const bool resizableHeight = isResizable(controller->hasResizableHeight(), view->sizePolicy().verticalPolicy());
    // A saved size is used only on a resizable axis, and only when it is not below the minimum.
    // With a 400x300 minimum, a 350x500 saved size and only the height resizable, the result is
    // 400x500.
    const QSize size(resizableWidth && saved.width() >= minimum.width() ? saved.width() : minimum.width(),
                     resizableHeight && saved.height() >= minimum.height() ? saved.height() : minimum.height());

    m_switching = true;
    // Deletes the placeholder left either by the constructor or by the step above.
    delete takeCentralWidget();
    controller->viewWillAppear();
    m_selected = controller;
    view->setMinimumSize(minimum.size());
    // A fixed axis gets its maximum equal to its size, so the pane cannot be stretched along it.
    view->setMaximumSize(resizableWidth ? QWIDGETSIZE_MAX : size.width(),
                         resizableHeight ? QWIDGETSIZE_MAX : size.height());
    view->resize(size);
    setCentralWidget(view);
    view->show();
    // The window grows or shrinks downwards and to the right: resize() keeps
    // the top-left corner where it is.
    const int toolbarHeight = m_toolbar->sizeHint().height();
    const QSize windowSize(size.width(), size.height() + toolbarHeight);
    setMinimumSize(minimum.width(), minimum.height() + toolbarHeight);
    setMaximumSize(resizableWidth ? QWIDGETSIZE_MAX : windowSize.width(),
                   resizableHeight ? QWIDGETSIZE_MAX : windowSize.height());
    resize(windowSize);
    m_switching = false;

    // Focus is moved only when no widget has it or this window is active, so a switch made while
    // another window is in use leaves that window's focus alone.
    if (QApplication::focusWidget() == nullptr || isActiveWindow()) {
        if (QWidget* key = controller->initialKeyView())
            key->setFocus();
        else if (QWidget* first = view->nextInFocusChain())
            first->setFocus();
    }
    // Posted after every completed switch, but not after a refused one or a plain deselection.
    sv::NotificationCenter::defaultCenter().post(DidChangeViewNotification);
}

void MASPreferencesWindowController::closeEvent(QCloseEvent* event)
{
    // Closing is refused while the pane refuses to commit its edits.
    if (m_selected && !m_selected->commitEditing()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MASPreferencesWindowController::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Ignored during a switch or while hidden, so only the user's own moves are stored.
    if (!m_switching && isVisible())
        m_defaults.setString(stringFromPoint(pos()), FrameTopLeftKey);
}

void MASPreferencesWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Stores the pane view's size, with origin 0,0, under the pane's key.
    // setSelectedViewController reads it back as saved.
    if (!m_switching && m_selected && isVisible())
        m_defaults.setString(stringFromRect(QRect(QPoint(), m_selected->view()->size())),
                             paneFrameKey(m_selected->identifier()));
}
