/*
 * Turns a network's figures into display texts with networkDetailsTexts, then shows them in a grid
 * of caption and value labels beside a chart holder, or shows a placeholder when no network is
 * given. The grid has two halves, each with a caption column and a value column, so it uses
 * columns 0 to 3. Each resize and font change measures sample texts to build a PanelLayout, which
 * decides whether captions break onto two lines, how wide the panel is and how much each value
 * column gets, and then applies it. configure fills labels found by object name, and clear empties
 * them. The colour well reports picks together with the BSSID that configure last stored.
 */
#include "app/SVNetworkDetailsPane.h"

#include "app/SVClickableTextField.h"
#include "model/SVNetwork.h"
#include "model/SVSignalQuality.h"
#include "model/SVVendorDatabaseHelper.h"
#include "preferences/MKColorWell.h"
#include "views/SVNetworkCellDelegate.h"
#include "views/SVElidingLabel.h"
#include "views/SVGraphGeometry.h"
#include "views/SVPlainText.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

QString level(qint64 dBm, int units)
{
    // Units 0 gives the percentage from sv::signalQualityPercent, so the text reads "NN%". Any
    // other value prints the raw figure, so -67 becomes "-67 dBm".
    if (units == 0)
        return QStringLiteral("%1%").arg(sv::signalQualityPercent(dBm));
    return QStringLiteral("%1 dBm").arg(dBm);
}

QString levels(qint64 avg, qint64 min, qint64 max, int units)
{
    // In percentages the unit goes after each of the three figures. In dBm the unit appears once
    // at the end, so avg -60, min -70 and max -50 become "-60/-70/-50 dBm".
    if (units == 0)
        return QStringLiteral("%1%/%2%/%3%")
            .arg(sv::signalQualityPercent(avg))
            .arg(sv::signalQualityPercent(min))
            .arg(sv::signalQualityPercent(max));
    return QStringLiteral("%1/%2/%3 dBm").arg(avg).arg(min).arg(max);
}

// Only web addresses are offered as links: the address comes from a
// downloaded database.
QString webAddress(const QString& text)
{
    // StrictMode makes a malformed text invalid instead of letting it be tolerantly repaired. An
    // ftp address, or an address with no host, returns an empty string, and then no link is shown.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() ? text : QString();
}

// A caption broken before its parenthesis ("Signal\n(avg/min/max):"), else
// at its last blank ("Network\nType:"); one word stays as it is.
QString twoLineCaption(const QString& caption)
{
    // For "Signal (avg/min/max):" the blank before the parenthesis is at 6, which gives "Signal"
    // and "(avg/min/max):" on two lines. mid(at + 1) drops that blank.
    qsizetype at = caption.indexOf(QLatin1String(" ("));
    if (at < 0)
        at = caption.lastIndexOf(QLatin1Char(' '));
    return at < 0 ? caption : caption.left(at) + QLatin1Char('\n') + caption.mid(at + 1);
}

// Between a caption and its value, and between the two halves: less when
// the captions break.
int columnSpacing(bool twoLineCaptions)
{
    // Four pixels when captions break and eight when they don't. captionsWidth counts this spacing
    // three times, so the total is 12 or 24 pixels.
    return twoLineCaptions ? 4 : 8;
}

// Name of the dynamic property that keeps each caption's one-line text. Breaking always starts
// from this text, never from a label's already-broken text.
const char* kCaption = "caption"; // a caption label's text on one line

} // namespace

QString signalQualityWord(qint64 snr, bool* warning)
{
    struct Step {
        qint64 from;
        const char* word;
        bool warning;
    };
    // The thresholds must stay in descending order because the loop returns the first step whose
    // floor the SNR reaches. An SNR of 30 gives "Good" with no warning, 20 gives "Poor" with a
    // warning, and 5 falls through to "Extremely Poor".
    static constexpr Step steps[] = {
        {41, QT_TRANSLATE_NOOP("SVNetworkDetailsPane", "Excellent"), false},
        {26, QT_TRANSLATE_NOOP("SVNetworkDetailsPane", "Good"), false},
        {16, QT_TRANSLATE_NOOP("SVNetworkDetailsPane", "Poor"), true},
        {11, QT_TRANSLATE_NOOP("SVNetworkDetailsPane", "Very Poor"), true},
    };
    for (const Step& s : steps) {
        if (snr >= s.from) {
            // The warning pointer may be null when only the word is needed.
            if (warning)
                *warning = s.warning;
            return SVNetworkDetailsPane::tr(s.word);
        }
    }
    if (warning)
        *warning = true;
    return SVNetworkDetailsPane::tr("Extremely Poor");
}

SVNetworkDetailsTexts networkDetailsTexts(const SVNetwork& n, int units, bool scanning)
{
    SVNetworkDetailsTexts t;
    // Figures are formatted here with no widgets involved. The pane only copies these texts into
    // its labels.
    t.ssid = sv::shownText(n.ssid());
    t.bssid = sv::shownText(n.bssid());
    const QString vendor = n.vendor();
    t.vendor = sv::shownText(vendor);
    // The vendor database is looked up only for a known vendor. Its address is kept only if
    // webAddress accepts it.
    if (!vendor.isEmpty())
        t.vendorURL = webAddress(SVVendorDatabaseHelper::sharedDatabase().urlForVendor(vendor));
    t.band = n.humanReadableChannelBand();
    t.networkType = n.networkType();
    const QString phy = n.phyMode();
    // An empty PHY mode leaves the label blank instead of showing a bare "802.11".
    t.mode = phy.isEmpty() ? QString() : QStringLiteral("802.11%1").arg(phy);
    t.rssi = level(n.rssiLast(), units);
    t.noise = level(n.noiseLast(), units);
    t.rssiAvg = levels(n.rssiAvg(), n.rssiMin(), n.rssiMax(), units);
    t.noiseAvg = levels(n.noiseAvg(), n.noiseMin(), n.noiseMax(), units);
    t.snr = QStringLiteral("%1 dB").arg(n.snrLast());
    t.snrAvg = QStringLiteral("%1/%2/%3 dB").arg(n.snrAvg()).arg(n.snrMin()).arg(n.snrMax());

    // A network counts as missing only while a scan runs and its current reading is NoSignal.
    // Outside a scan the last figures are shown normally, and the quality word is computed from
    // them.
    const bool missing = scanning && n.rssi() == SVNetwork::NoSignal;
    if (missing) {
        t.noSignal = true;
        t.greyedFigures = true;
        t.signalQuality = SVNetworkDetailsPane::tr("No Signal");
    } else {
        t.signalQuality = signalQualityWord(n.snrLast(), &t.signalQualityWarning);
    }

    t.channel = n.humanReadableChannelRange().text();
    t.width = n.humanReadableChannelWidth();
    t.security = n.securityMode();
    t.showPadlock = !n.isOpen();
    t.showEncryption = n.isWPA() || n.isWPA2();
    // The cipher is shown only for WPA or WPA2 networks. configure also hides the encryption
    // caption in every other case.
    t.encryption = t.showEncryption ? n.cipher() : QString();
    t.wps = n.wpsValue();
    if (t.wps.isEmpty())
        t.wps = SVNetworkDetailsPane::tr("Not Detected");
    const QString mbps = SVNetworkDetailsPane::tr("Mbps");
    const QString basic = n.humanReadableBasicDataRates();
    t.basicRates = basic.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(basic, mbps);
    const double maxRate = n.maxRate();
    // A non-positive rate leaves both the text and its tooltip empty. Otherwise the rate is
    // floored, so 1733.3 shows as "1733 Mbps".
    if (maxRate > 0) {
        t.maxRate = QStringLiteral("%1 %2").arg(qulonglong(std::floor(maxRate))).arg(mbps);
        t.maxRateToolTip = QStringLiteral("%1 %2").arg(n.humanReadableDataRates(), mbps);
    }
    const double beacon = n.beaconInterval();
    // The interval is printed with one decimal, so 102.4 shows as "102.4 ms". A non-positive
    // interval keeps its caption hidden.
    if (beacon > 0) {
        t.showBeaconInterval = true;
        t.beaconInterval = QStringLiteral("%1 %2").arg(beacon, 0, 'f', 1).arg(SVNetworkDetailsPane::tr("ms"));
    }
    t.color = n.color();
    return t;
}

// ---- the pane ----

SVNetworkDetailsPane::SVNetworkDetailsPane(QWidget* parent) : QWidget(parent)
{
    // The chart holder gets stretch 1 and the panel gets stretch 0. Extra width therefore goes to
    // the chart, while applyPanelLayout fixes the panel's width.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    m_chartHolder = new QWidget;
    auto* chartLayout = new QVBoxLayout(m_chartHolder);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_chartHolder, 1);

    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("netDetailsView"));
    // The stack switches between the filled grid and the "No Network Selected" placeholder.
    m_stack = new QStackedLayout(m_panel);
    row->addWidget(m_panel, 0);

    m_placeholder = new QLabel(tr("No Network Selected"));
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setStyleSheet(QStringLiteral("color: gray; font-size: 15pt;"));

    m_details = new QWidget;
    auto* grid = new QGridLayout(m_details);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(columnSpacing(false));
    grid->setVerticalSpacing(5);
    // The left half fills columns 0 and 1, starting at row 0.
    int r = 0;
    addValue(grid, r++, 0, tr("SSID:"), QStringLiteral("ssidLbl"));
    addValue(grid, r++, 0, tr("BSSID:"), QStringLiteral("bssidLbl"));
    {
        auto* caption = new QLabel(tr("Vendor:"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_leftCaptions << caption;
        m_vendor = new SVClickableTextField;
        m_vendor->setObjectName(QStringLiteral("vendorLbl"));
        // Links are not opened by the label itself. The connected lambda opens only addresses that
        // configure has already passed through webAddress.
        m_vendor->setOpenExternalLinks(false);
        connect(m_vendor, &QLabel::linkActivated, this,
                [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
        grid->addWidget(caption, r, 0);
        grid->addWidget(m_vendor, r++, 1);
    }
    addValue(grid, r++, 0, tr("Band:"), QStringLiteral("bandLbl"));
    addValue(grid, r++, 0, tr("Network Type:"), QStringLiteral("networkTypeLbl"));
    addValue(grid, r++, 0, tr("Mode:"), QStringLiteral("modeLbl"));
    {
        auto* caption = new QLabel(tr("Signal Quality:"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_leftCaptions << caption;
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* word = new SVElidingLabel;
        word->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        word->setObjectName(QStringLiteral("signalQualityLbl"));
        m_qualityIcon = new QLabel;
        m_qualityIcon->setObjectName(QStringLiteral("iconSignalQualityImg"));
        // The warning sign stays hidden until configure sees a quality whose step warns.
        m_qualityIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
        line->addWidget(word);
        line->addWidget(m_qualityIcon);
        line->addStretch(1);
        grid->addWidget(caption, r, 0);
        grid->addWidget(holder, r++, 1);
    }
    addValue(grid, r++, 0, tr("Signal:"), QStringLiteral("rssiLbl"));
    addValue(grid, r++, 0, tr("Noise:"), QStringLiteral("noiseLbl"));
    addValue(grid, r++, 0, tr("SNR:"), QStringLiteral("snrLbl"));

    // The right half restarts at row 0 in columns 2 and 3, so both halves share rows.
    r = 0;
    addValue(grid, r++, 2, tr("Signal (avg/min/max):"), QStringLiteral("rssiAvgLbl"));
    addValue(grid, r++, 2, tr("Noise (avg/min/max):"), QStringLiteral("noiseAvgLbl"));
    addValue(grid, r++, 2, tr("SNR (avg/min/max):"), QStringLiteral("snrAvgLbl"));
    addValue(grid, r++, 2, tr("Channel:"), QStringLiteral("channelLbl"));
    addValue(grid, r++, 2, tr("Width:"), QStringLiteral("widthLbl"));
    {
        auto* caption = new QLabel(tr("Security:"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_rightCaptions << caption;
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* value = new SVElidingLabel;
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        value->setObjectName(QStringLiteral("securityLbl"));
        m_securityIcon = new QLabel;
        // The padlock is drawn once, in the current text colour and the device pixel ratio.
        m_securityIcon->setPixmap(SVNetworkCellDelegate::padlockPixmap(palette().color(QPalette::WindowText),
                                                                       devicePixelRatioF()));
        m_securityIcon->setObjectName(QStringLiteral("iconSecurityImg"));
        line->addWidget(value);
        line->addWidget(m_securityIcon);
        line->addStretch(1);
        grid->addWidget(caption, r, 2);
        grid->addWidget(holder, r++, 3);
    }
    addValue(grid, r++, 2, tr("Encryption:"), QStringLiteral("encryptionLbl"), &m_encryptionCaption);
    addValue(grid, r++, 2, tr("WPS:"), QStringLiteral("wpsLbl"));
    addValue(grid, r++, 2, tr("Basic Rates:"), QStringLiteral("ratesLbl"));
    addValue(grid, r++, 2, tr("Max Rate:"), QStringLiteral("maxRateLbl"));
    addValue(grid, r++, 2, tr("Beacon Interval:"), QStringLiteral("beaconIntervalLbl"), &m_beaconCaption);
    {
        auto* caption = new QLabel(tr("Color:"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_rightCaptions << caption;
        m_colorWell = new MKColorWell;
        m_colorWell->setObjectName(QStringLiteral("networkColorWell"));
        m_colorWell->setFixedSize(m_colorWell->sizeHint());
        connect(m_colorWell, &MKColorWell::action, this,
                [this](MKColorWell* well) { emit userDidSelectColor(well->color(), m_bssid); });
        grid->addWidget(caption, r, 2);
        grid->addWidget(m_colorWell, r++, 3, Qt::AlignLeft);
    }
    // The values share what the panel's width leaves them; none widens it.
    grid->setColumnMinimumWidth(1, kLeftValueMin);
    // These minimum widths apply until the first call to applyPanelLayout replaces them.
    grid->setColumnMinimumWidth(3, kRightValueMin);
    grid->setColumnStretch(1, 1);
    m_grid = grid;
    for (QLabel* c : m_leftCaptions + m_rightCaptions)
        c->setProperty(kCaption, c->text());
    // The right half ends at row 12. The stretch on row 13 takes up spare height, so the rows stay
    // packed at the top.
    grid->setRowStretch(std::max(r, 9) + 1, 1);

    m_stack->addWidget(m_details);
    m_stack->addWidget(m_placeholder);
    // clear must run after every member it touches exists. It also opens the pane on the
    // placeholder.
    clear();
}

QLabel* SVNetworkDetailsPane::addValue(QGridLayout* grid, int row, int column, const QString& caption,
                                       const QString& name, QLabel** captionOut)
{
    // Captions are filed by the column they sit in: column 0 goes to the left list and anything
    // else to the right. captionsWidth and applyPanelLayout rely on this split.
    auto* c = new QLabel(caption);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (column == 0 ? m_leftCaptions : m_rightCaptions) << c;
    // Values hold names heard on the air: never markup.
    auto* value = new SVElidingLabel;
    // The object name is how label(), clear() and configure() find this value later. Only names
    // ending in "Lbl" are cleared.
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(c, row, column);
    grid->addWidget(value, row, column + 1);
    // Callers that need to hide a caption later ask for it through this pointer.
    if (captionOut)
        *captionOut = c;
    return value;
}


int SVNetworkDetailsPane::minimumChartWidth()
{
    // The history at its narrowest beside the bar charts' margins.
    return sv::graph::kMinHistoryWidth + 95;
}

// The width the left values need is measured in the current font from sample texts, plus 4 pixels
// of slack. It is never less than kLeftValueMin.
int SVNetworkDetailsPane::leftValuesNeed() const
{
    const QFontMetrics fm(font());
    int need = kLeftValueMin;
    for (const char* text : {"DD:DD:DD:DD:DD:DD", "Harbour-Office-5G", "Infrastructure", "802.11a/n/ac/ax", "-100 dBm"})
        need = std::max(need, fm.horizontalAdvance(QLatin1String(text)) + 4);
    // The quality word with the warning sign beside it.
    return std::max(need, fm.horizontalAdvance(tr("Extremely Poor")) + 2 + 4 + m_qualityIcon->sizeHint().width());
}

// The least width that lets both the network name and the BSSID read whole.
int SVNetworkDetailsPane::identityNeed() const
{
    const QFontMetrics fm(font());
    return std::max(fm.horizontalAdvance(QLatin1String("DD:DD:DD:DD:DD:DD")),
                    fm.horizontalAdvance(QLatin1String("Harbour-Office-5G"))) + 4;
}

// The least width on the right: the channel sample, or the security mode beside its padlock,
// whichever is wider.
int SVNetworkDetailsPane::coreRightNeed() const
{
    const QFontMetrics fm(font());
    // The security mode with the padlock beside it.
    return std::max(fm.horizontalAdvance(QLatin1String("36 40 44 48")) + 2,
                    fm.horizontalAdvance(QLatin1String("WPA2 Personal")) + 2 + 4 + m_securityIcon->sizeHint().width());
}

int SVNetworkDetailsPane::rightValuesNeed() const
{
    const QFontMetrics fm(font());
    int need = kRightValueMin;
    for (const char* text : {"-100/-100/-100 dBm", "100%/100%/100%", "36 40 44 48", "6, 12, 24 Mbps", "1733 Mbps"})
        need = std::max(need, fm.horizontalAdvance(QLatin1String(text)) + 4);
    need = std::max(need, fm.horizontalAdvance(tr("Not Detected")) + 4);
    // The security mode with the padlock beside it.
    return std::max(need, fm.horizontalAdvance(QStringLiteral("WPA2/WPA3 Personal")) + 2 + 4
                              + m_securityIcon->sizeHint().width());
}

// The total width that isn't values: the widest caption of each half plus 4 pixels, three column
// spacings, and the grid's side margins.
int SVNetworkDetailsPane::captionsWidth(bool twoLines) const
{
    const QFontMetrics fm(font());
    auto widest = [&](const QList<QLabel*>& captions) {
        int w = 0;
        for (const QLabel* c : captions) {
            const QString text = c->property(kCaption).toString();
            for (const QString& line : (twoLines ? twoLineCaption(text) : text).split(QLatin1Char('\n')))
                w = std::max(w, fm.horizontalAdvance(line));
        }
        return w + 4;
    };
    const QMargins m = m_grid->contentsMargins();
    return widest(m_leftCaptions) + widest(m_rightCaptions) + 3 * columnSpacing(twoLines) + m.left() + m.right();
}

SVNetworkDetailsPane::PanelLayout SVNetworkDetailsPane::panelLayoutFor(int paneWidth) const
{
    // The inner width subtracts the row's margins of 8 and 8 and the 12 between chart and panel. A
    // pane 1000 wide leaves 972.
    const QMargins margins = layout()->contentsMargins();
    const int inner = paneWidth - margins.left() - margins.right() - layout()->spacing();
    // In a pane too narrow for both, the chart gives up its history's room
    // (down to a sliver) before name, BSSID, channel and security are cut.
    const int least = captionsWidth(true) + identityNeed() + coreRightNeed();
    // The chart keeps its full minimum width whenever the width left over after the essential
    // needs allows it. Otherwise it shrinks toward the smaller of kSmallestChart and that minimum.
    const int chart = std::clamp(inner - least, std::min(kSmallestChart, minimumChartWidth()), minimumChartWidth());
    const int room = inner - chart;
    const int left = leftValuesNeed(), right = rightValuesNeed();
    PanelLayout l;
    // Long captions break when that lets the values read whole, or gives
    // them more room.
    l.twoLineCaptions = captionsWidth(false) + left + right > room;
    const int captions = captionsWidth(l.twoLineCaptions);
    // The panel never gets narrower than its captions plus both value minimums. It also never gets
    // wider than the room it has, or than what full values need, with the left half granted at
    // least kLeftValueMax.
    l.width = std::max(captions + kLeftValueMin + kRightValueMin,
                       std::min(captions + std::max(left, kLeftValueMax) + right, room));
    const int values = l.width - captions;
    // When everything fits, the right half gets exactly its need and the left half gets the rest.
    if (values >= left + right) {
        l.rightValues = right;
        l.leftValues = values - right;
    } else {
        // Name and BSSID first, the rest to the right half.
        l.leftValues = std::max(kLeftValueMin, std::min(identityNeed(), values - kRightValueMin));
        l.rightValues = values - l.leftValues;
    }
    return l;
}

void SVNetworkDetailsPane::applyPanelLayout(const PanelLayout& l)
{
    // Caption texts are reset only when the breaking changes, which avoids relayouts on every
    // resize. Spacing and widths are applied each time.
    if (l.twoLineCaptions != m_twoLineCaptions) {
        m_twoLineCaptions = l.twoLineCaptions;
        for (QLabel* c : m_leftCaptions + m_rightCaptions) {
            const QString text = c->property(kCaption).toString();
            c->setText(l.twoLineCaptions ? twoLineCaption(text) : text);
        }
    }
    m_grid->setHorizontalSpacing(columnSpacing(l.twoLineCaptions));
    m_grid->setColumnMinimumWidth(1, l.leftValues);
    m_grid->setColumnMinimumWidth(3, l.rightValues);
    m_panel->setFixedWidth(l.width);
}

void SVNetworkDetailsPane::resizeEvent(QResizeEvent* event)
{
    // The layout is recomputed from the whole pane's width, because the chart and the panel share
    // it.
    applyPanelLayout(panelLayoutFor(width()));
    QWidget::resizeEvent(event);
}

void SVNetworkDetailsPane::changeEvent(QEvent* event)
{
    // The needs are measured in the panel's font.
    if (event->type() == QEvent::FontChange)
        applyPanelLayout(panelLayoutFor(width()));
    QWidget::changeEvent(event);
}

void SVNetworkDetailsPane::setChartView(QWidget* chart)
{
    // Passing the current chart again must not delete it. Any other pointer, including null,
    // deletes the old chart, because the pane owns it.
    if (chart == m_chart)
        return;
    delete m_chart;
    m_chart = chart;
    if (chart)
        m_chartHolder->layout()->addWidget(chart);
}

QLabel* SVNetworkDetailsPane::label(const QString& name) const
{
    // Returns null for an unknown name. The names configure uses must match those set in the
    // constructor.
    return findChild<QLabel*>(name);
}

bool SVNetworkDetailsPane::isShowingPlaceholder() const
{
    return m_stack->currentWidget() == m_placeholder;
}

void SVNetworkDetailsPane::clear()
{
    // Only labels under the details grid whose names end in "Lbl" are cleared, which includes the
    // vendor field. The icons and the placeholder keep their content.
    for (QLabel* l : m_details->findChildren<QLabel*>())
        if (l->objectName().endsWith(u"Lbl")) {
            l->clear();
            l->setToolTip(QString());
        }
    // The vendor goes back to plain text, so no leftover link markup stays active.
    m_vendor->setTextFormat(Qt::PlainText);
    m_vendor->setClickable(false);
    m_qualityIcon->hide();
    m_securityIcon->hide();
    m_encryptionCaption->hide();
    m_beaconCaption->hide();
    m_colorWell->hide();
    // A colour popover left open would colour the next network shown.
    m_colorWell->closePopover();
    m_bssid.clear();
    m_stack->setCurrentWidget(m_placeholder);
}

void SVNetworkDetailsPane::configure(const std::shared_ptr<SVNetwork>& network, int units, bool scanning)
{
    const QColor normal = palette().color(QPalette::WindowText);
    // Colours are reset before the null check, so red or greyed text from an earlier network never
    // survives, even through clear.
    for (const char* name : {"rssiLbl", "noiseLbl", "snrLbl", "signalQualityLbl"}) {
        QLabel* l = label(QLatin1String(name));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, normal);
        l->setPalette(p);
    }
    if (!network) {
        clear();
        return;
    }
    // A popover opened for one network never colours another.
    if (network->bssid() != m_bssid) {
        m_colorWell->closePopover();
        m_bssid = network->bssid();
    }
    const SVNetworkDetailsTexts t = networkDetailsTexts(*network, units, scanning);
    m_stack->setCurrentWidget(m_details);
    label(QStringLiteral("ssidLbl"))->setText(t.ssid);
    label(QStringLiteral("bssidLbl"))->setText(t.bssid);
    // Both the address and the name are HTML-escaped before they go into the anchor, because
    // either can come from outside. Without an address the field shows plain text that cannot be
    // selected.
    if (!t.vendorURL.isEmpty()) {
        m_vendor->setTextFormat(Qt::RichText);
        m_vendor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        m_vendor->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(t.vendorURL.toHtmlEscaped(), t.vendor.toHtmlEscaped()));
        m_vendor->setClickable(true);
    } else {
        m_vendor->setTextFormat(Qt::PlainText);
        m_vendor->setTextInteractionFlags(Qt::NoTextInteraction);
        m_vendor->setText(t.vendor);
        m_vendor->setClickable(false);
    }
    label(QStringLiteral("bandLbl"))->setText(t.band);
    label(QStringLiteral("networkTypeLbl"))->setText(t.networkType);
    label(QStringLiteral("modeLbl"))->setText(t.mode);
    label(QStringLiteral("rssiLbl"))->setText(t.rssi);
    label(QStringLiteral("noiseLbl"))->setText(t.noise);
    label(QStringLiteral("rssiAvgLbl"))->setText(t.rssiAvg);
    label(QStringLiteral("noiseAvgLbl"))->setText(t.noiseAvg);
    label(QStringLiteral("snrLbl"))->setText(t.snr);
    QLabel* quality = label(QStringLiteral("signalQualityLbl"));
    quality->setText(t.signalQuality);
    // Only the quality word turns red for a missing signal. The three figures below are greyed
    // instead.
    if (t.noSignal) {
        QPalette p = quality->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        quality->setPalette(p);
    }
    // The sign shows only for a quality step that warns.
    m_qualityIcon->setVisible(t.signalQualityWarning);
    label(QStringLiteral("snrAvgLbl"))->setText(t.snrAvg);
    label(QStringLiteral("channelLbl"))->setText(t.channel);
    label(QStringLiteral("widthLbl"))->setText(t.width);
    label(QStringLiteral("securityLbl"))->setText(t.security);
    m_securityIcon->setVisible(t.showPadlock);
    m_encryptionCaption->setVisible(t.showEncryption);
    label(QStringLiteral("encryptionLbl"))->setText(t.encryption);
    label(QStringLiteral("wpsLbl"))->setText(t.wps);
    label(QStringLiteral("ratesLbl"))->setText(t.basicRates);
    QLabel* maxRate = label(QStringLiteral("maxRateLbl"));
    maxRate->setText(t.maxRate);
    // An empty tooltip text clears any tooltip left from a previous network.
    maxRate->setToolTip(sv::plainToolTip(t.maxRateToolTip));
    m_beaconCaption->setVisible(t.showBeaconInterval);
    label(QStringLiteral("beaconIntervalLbl"))->setText(t.beaconInterval);
    m_colorWell->setColor(t.color);
    m_colorWell->show();
    // Greying runs last, so it overrides the normal colour set at the start.
    if (t.greyedFigures) {
        const QColor disabled = palette().color(QPalette::Disabled, QPalette::WindowText);
        for (const char* name : {"rssiLbl", "noiseLbl", "snrLbl"}) {
            QLabel* l = label(QLatin1String(name));
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, disabled);
            l->setPalette(p);
        }
    }
}
