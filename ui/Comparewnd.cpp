// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Comparewnd.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QBoxSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <memory>
#include <optional>

#include "ui/ChartExport.h"
#include "ui/Messages.h"
#include "ui/RunTable.h"
#include "ui/Statwnd.h"
#include "ui/SweepResults.h"
#include "ui/Sweepwnd.h"
#include "ui/WindowKeys.h"
#include "ui/WindowSettings.h"

namespace {

// What a page shows of one quantity.
struct TQuantity {
    const char* Tab;
    const char* Label;
    const TQuantityComparison TSweepRow::*Member;
    int Decimals;
    // The titles of the value axes of the estimates and of the differences.
    const char* Axis;
    const char* DifferenceAxis;
};

const TQuantity kQuantityInfo[TCompareWindow::kQuantities] = {
    {"Уничтожено целей", kDestroyedTargetsLabel, &TSweepRow::Destroyed, 2, "Целей за прогон", "Разность, целей"},
    {"Вероятность прорыва", kBreakthroughLabel, &TSweepRow::Breakthrough, 3, "Вероятность", "Разность вероятностей"},
    {"Продолжительность боя", kDurationLabel, &TSweepRow::Duration, 2, "Минуты", "Разность, мин"},
};

// Settings longer than this do not fit under a bar; the table names them.
constexpr int kLongestAxisLabel = 16;
// Room a label or title needs besides its text.
constexpr int kLabelRoom = 12;

const QColor kEstimateColour(0x34, 0x65, 0xa4);
const QColor kExcludesZeroColour(0xcc, 0x00, 0x00);
const QColor kIncludesZeroColour(0x88, 0x88, 0x88);

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

QString SignedFixed(double value, int decimals) {
    const QString text = Fixed(value, decimals);
    return text.startsWith('-') ? text : "+" + text;
}

QString VariantName(const TSweepRow& row) { return QString("Вариант %1").arg(row.Variant); }

QString SettingsText(const TSweepRow& row) {
    return row.Settings.empty() ? QString("как в сценарии") : Utf8(row.Settings);
}

// How the bars of the variants are labelled: by the values that set them
// apart, under an axis title naming their keys ("ЗРК-1.Дальность" under
// "1: 40000", "2: 50000"). Settings of other shapes, or values too long to
// fit under a bar, leave plain variant numbers; the table names them.
struct TAxisLabels {
    QString Title;
    std::vector<QString> Labels;  // by row
};

// "SECTION.KEY=VALUE; ..." as keys and values; false for other text.
bool SplitSettings(const std::string& settings, QStringList& keys, QStringList& values) {
    if (settings.empty()) return false;
    for (const QString& item : Utf8(settings).split("; ")) {
        const qsizetype equals = item.indexOf('=');
        if (equals <= 0) return false;
        keys << item.left(equals);
        values << item.mid(equals + 1);
    }
    return true;
}

std::vector<QString> VariantNumbers(const std::vector<TSweepRow>& rows) {
    std::vector<QString> labels;
    for (const TSweepRow& row : rows) labels.push_back(VariantName(row));
    return labels;
}

TAxisLabels AxisLabels(const std::vector<TSweepRow>& rows) {
    std::vector<QStringList> values(rows.size());
    QStringList keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QStringList rowKeys;
        if (!SplitSettings(rows[i].Settings, rowKeys, values[i]) || (i > 0 && rowKeys != keys))
            return {QString(), VariantNumbers(rows)};
        keys = rowKeys;
    }
    // Keys set alike in every variant tell the variants nothing apart.
    std::vector<qsizetype> varying;
    for (qsizetype k = 0; k < keys.size(); ++k)
        for (const QStringList& row : values)
            if (row[k] != values.front()[k]) {
                varying.push_back(k);
                break;
            }
    if (varying.empty()) return {QString(), VariantNumbers(rows)};
    TAxisLabels axis;
    QStringList titleKeys;
    for (qsizetype k : varying) titleKeys << keys[k];
    axis.Title = titleKeys.join("; ");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QStringList shown;
        for (qsizetype k : varying) shown << values[i][k];
        const QString label = QString("%1: %2").arg(rows[i].Variant).arg(shown.join("; "));
        if (label.size() > kLongestAxisLabel) return {QString(), VariantNumbers(rows)};
        axis.Labels.push_back(label);
    }
    return axis;
}

QString EstimateText(const TQuantityComparison& q, int decimals) {
    QString text = Fixed(q.Mean, decimals);
    if (q.HasInterval)
        text += QString(" [%1; %2]").arg(Fixed(q.Interval.Low, decimals), Fixed(q.Interval.High, decimals));
    return text;
}

QString DifferenceText(const TPairedDifference& d, int decimals) {
    QString text = SignedFixed(d.Difference, decimals);
    if (d.HasInterval)
        text += QString(" [%1; %2]").arg(SignedFixed(d.Interval.Low, decimals), SignedFixed(d.Interval.High, decimals));
    return text;
}

QString Verdict(const TQuantityComparison& q) {
    if (!q.HasDifference) return "базовый вариант";
    const TPairedDifference& d = q.Difference;
    if (!d.HasInterval) return "интервала нет (один прогон)";
    if (!d.ExcludesZero()) return "отличие не доказано: интервал содержит 0";
    return d.Difference > 0 ? "больше, отличие значимо" : "меньше, отличие значимо";
}

// One error bar of a chart.
struct TBar {
    QString Category;
    double Value = 0;
    bool HasInterval = false;
    TInterval Interval{0, 0};
    QColor Colour;
    QString Tip;
};

QChart* PlainChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    chart->setTitleFont(font);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}

// A value axis over every bar and its interval (and zero, when asked),
// with a little room around them.
QValueAxis* ValueAxisFor(const std::vector<TBar>& bars, bool withZero, bool nonNegative) {
    double low = withZero ? 0 : bars.front().Value, high = low;
    for (const TBar& bar : bars) {
        low = std::min({low, bar.Value, bar.HasInterval ? bar.Interval.Low : bar.Value});
        high = std::max({high, bar.Value, bar.HasInterval ? bar.Interval.High : bar.Value});
    }
    const double span = high > low ? high - low : std::max(std::abs(high), 1.0);
    low -= span * 0.1;
    high += span * 0.1;
    if (nonNegative) low = std::max(low, 0.0);
    auto* axis = new QValueAxis;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    return axis;
}

// The estimate as a flat box (lower quartile, median and upper quartile all
// at the value) and the interval as the whiskers: an error bar.
QBoxPlotSeries* ErrorBars(const std::vector<TBar>& bars) {
    auto* series = new QBoxPlotSeries;
    series->setBoxWidth(0.3);
    for (const TBar& bar : bars) {
        const double low = bar.HasInterval ? bar.Interval.Low : bar.Value;
        const double high = bar.HasInterval ? bar.Interval.High : bar.Value;
        auto* set = new QBoxSet(low, bar.Value, bar.Value, bar.Value, high, bar.Category);
        set->setBrush(bar.Colour);
        set->setPen(QPen(bar.Colour.darker(130), 2));
        series->append(set);
    }
    QStringList tips;
    for (const TBar& bar : bars) tips << bar.Tip;
    QObject::connect(series, &QBoxPlotSeries::hovered, series, [series, tips](bool inside, QBoxSet* set) {
        const qsizetype index = series->boxSets().indexOf(set);
        if (inside && index >= 0 && index < tips.size())
            QToolTip::showText(QCursor::pos(), tips[index]);
        else
            QToolTip::hideText();
    });
    return series;
}

// Labels under the bars turn upright when side by side they would be cut
// short, at whatever width the chart is drawn: in the window or in a
// picture. The axis gives each label its share of the plot's width, one
// share more than there are bars, less a little room on either side.
void TurnLabelsToFit(QChart* chart, QBarCategoryAxis* axis) {
    QObject::connect(chart, &QChart::plotAreaChanged, axis, [axis](const QRectF& plot) {
        const QFontMetrics metrics(axis->labelsFont());
        int widest = 0;
        for (const QString& label : axis->categories()) widest = std::max(widest, metrics.horizontalAdvance(label));
        const double share = plot.width() / static_cast<double>(axis->count() + 1);
        const int angle = widest + kLabelRoom <= share ? 0 : -90;
        if (axis->labelsAngle() != angle) axis->setLabelsAngle(angle);
    });
}

// A title that gives way to a shorter one in a chart too narrow for it,
// rather than being cut short.
void ShortenTitleToFit(QChart* chart, const QString& shorter) {
    const QString full = chart->title();
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, [chart, full, shorter] {
        const QFontMetrics metrics(chart->titleFont());
        qreal left = 0, top = 0, right = 0, bottom = 0;
        if (chart->layout()) chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
        const double room =
            chart->size().width() - left - right - chart->margins().left() - chart->margins().right() - kLabelRoom;
        const QString title = metrics.horizontalAdvance(full) <= room ? full : shorter;
        if (chart->title() != title) chart->setTitle(title);
    });
}

QChart* IntervalChart(const QString& title, const QString& axisTitle, const QString& valueTitle,
                      const std::vector<TBar>& bars, bool zeroLine, bool nonNegative) {
    QChart* chart = PlainChart(title);
    if (bars.empty()) return chart;
    QBoxPlotSeries* series = ErrorBars(bars);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    for (const TBar& bar : bars) axisX->append(bar.Category);
    axisX->setTitleText(axisTitle);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    TurnLabelsToFit(chart, axisX);
    QValueAxis* axisY = ValueAxisFor(bars, zeroLine, nonNegative);
    axisY->setTitleText(valueTitle);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    if (zeroLine) {
        // Categories sit at 0, 1, ...; the line runs under all of them.
        auto* zero = new QLineSeries;
        zero->append(-0.5, 0);
        zero->append(static_cast<double>(bars.size()) - 0.5, 0);
        zero->setPen(QPen(Qt::black, 1, Qt::DashLine));
        chart->addSeries(zero);
        zero->attachAxis(axisX);
        zero->attachAxis(axisY);
    }
    return chart;
}

QChart* EstimateChart(const std::vector<TSweepRow>& rows, const TQuantity& quantity) {
    const TAxisLabels axis = AxisLabels(rows);
    std::vector<TBar> bars;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TSweepRow& row = rows[i];
        const TQuantityComparison& q = row.*quantity.Member;
        bars.push_back({axis.Labels[i], q.Mean, q.HasInterval, q.Interval, kEstimateColour,
                        VariantName(row) + ": " + SettingsText(row) + "\n" + EstimateText(q, quantity.Decimals)});
    }
    QChart* chart = IntervalChart(QString("%1: оценка и 95 % интервал").arg(quantity.Label), axis.Title, quantity.Axis,
                                  bars, false, true);
    ShortenTitleToFit(chart, QString("%1: оценка и 95 % интервал").arg(quantity.Tab));
    return chart;
}

QChart* DifferenceChart(const std::vector<TSweepRow>& rows, const TQuantity& quantity) {
    const TAxisLabels axis = AxisLabels(rows);
    std::vector<TBar> bars;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TSweepRow& row = rows[i];
        const TQuantityComparison& q = row.*quantity.Member;
        if (!q.HasDifference) continue;
        const TPairedDifference& d = q.Difference;
        bars.push_back({axis.Labels[i], d.Difference, d.HasInterval, d.Interval,
                        d.ExcludesZero() ? kExcludesZeroColour : kIncludesZeroColour,
                        VariantName(row) + ": " + SettingsText(row) + "\nразность " +
                            DifferenceText(d, quantity.Decimals) + "\n" + Verdict(q)});
    }
    const QString title = bars.empty() ? QString("Разность с вариантом 1: других вариантов нет")
                                       : QString("Разность с вариантом 1 по парным прогонам, 95 % интервал");
    QChart* chart = IntervalChart(title, axis.Title, quantity.DifferenceAxis, bars, true, false);
    if (!bars.empty()) ShortenTitleToFit(chart, "Разность с вариантом 1, 95 % интервал");
    return chart;
}

// Puts the chart into the view; the view gives up the chart it held.
void ShowChart(QChartView* view, QChart* chart) {
    QChart* previous = view->chart();
    view->setChart(chart);
    delete previous;
}

QString NoteText(const std::vector<TSweepRow>& rows, const TQuantity& quantity) {
    if (rows.size() < 2) return "В таблице один вариант: сравнивать его не с чем.";
    QStringList differing;
    for (const TSweepRow& row : rows)
        if ((row.*quantity.Member).Difference.ExcludesZero()) differing << QString::number(row.Variant);
    if (differing.isEmpty())
        return "Ни у одного варианта интервал разности не исключает нуля: отличие от варианта 1 не доказано.";
    return QString("Интервал разности не содержит нуля (отличие от варианта 1 значимо на уровне 5 %): %1 %2.")
        .arg(differing.size() == 1 ? "вариант" : "варианты", differing.join(", "));
}

// The table the user chose, or empty when the user cancelled.
QString AskOpenName(QWidget* parent) {
    // A sweep's table is usually saved beside its scenario.
    QFileDialog dialog(parent, "Открыть таблицу сравнения", QDir::currentPath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Таблицы сравнения (*.csv)", "Все файлы (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

// The size a window opens at: the one it would have, made smaller on a
// small screen, so that its buttons are on it, with room for the frame.
QSize SizeOnScreen(const QSize& wanted, const QScreen* screen) {
    if (!screen) return wanted;
    const QSize room = screen->availableGeometry().size() * 0.95;
    return wanted.boundedTo(room);
}

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

TCompareWindow::TCompareWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Сравнение вариантов. Kelmora");
    CreateControls();
    CloseOnEscape(this);
    ShowRows();
    resize(SizeOnScreen(QSize(1180, 760), screen()));
    RememberWindowLayout(this, "comparison");
}

TCompareWindow::TCompareWindow(const QString& path, QWidget* parent) : TCompareWindow(parent) {
    if (!Open(path)) FileLabel->setText("Не удалось открыть: " + errorText);
}

void TCompareWindow::CreateControls() {
    OpenButton = new QPushButton("Открыть...");
    FileLabel = new QLabel("Откройте таблицу сравнения вариантов (CSV), записанную kelmora-batch --sweep-csv.");
    FileLabel->setWordWrap(true);
    FileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SweepButton = new QPushButton("Прогон вариантов...");
    SaveRunsCsvButton = new QPushButton("Таблица прогонов (CSV)...");
    SaveRunsCsvButton->setToolTip("Каждый прогон каждого варианта, как kelmora-batch --csv");
    SaveComparisonCsvButton = new QPushButton("Таблица сравнения (CSV)...");
    SaveComparisonCsvButton->setToolTip("Оценки и разности вариантов, как kelmora-batch --sweep-csv");
    auto* top = new QHBoxLayout;
    top->addWidget(OpenButton);
    top->addWidget(SweepButton);
    top->addWidget(FileLabel, 1);
    top->addWidget(SaveRunsCsvButton);
    top->addWidget(SaveComparisonCsvButton);

    Pages = new QTabWidget;
    for (int quantity = 0; quantity < kQuantities; ++quantity)
        Pages->addTab(CreatePage(quantity), kQuantityInfo[quantity].Tab);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Pages, 1);
    connect(OpenButton, &QPushButton::clicked, this, &TCompareWindow::OpenClick);
    connect(SweepButton, &QPushButton::clicked, this, &TCompareWindow::SweepClick);
    connect(SaveRunsCsvButton, &QPushButton::clicked, this, [this] {
        if (sweep) SaveSweepRunsClick(this, *sweep);
    });
    connect(SaveComparisonCsvButton, &QPushButton::clicked, this, [this] {
        if (!rows.empty()) SaveComparisonClick(this, rows);
    });
    EnableCsvButtons();
}

void TCompareWindow::EnableCsvButtons() {
    SaveRunsCsvButton->setEnabled(sweep != nullptr);
    SaveComparisonCsvButton->setEnabled(!rows.empty());
}

QWidget* TCompareWindow::CreatePage(int quantity) {
    TPage& page = QuantityPages[quantity];
    auto* widget = new QWidget;
    page.Charts = new QWidget;
    page.MeanChart = new QChartView(PlainChart(QString()));
    page.DifferenceChart = new QChartView(PlainChart(QString()));
    for (QChartView* view : {page.MeanChart, page.DifferenceChart}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(320, 260);
    }
    auto* charts = new QHBoxLayout(page.Charts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(page.MeanChart);
    charts->addWidget(page.DifferenceChart);

    page.Note = new QLabel;
    page.Note->setWordWrap(true);
    page.Table = new QTableWidget(0, 5);
    page.Table->setHorizontalHeaderLabels(
        {"Вариант", "Параметры", "Оценка [95 % интервал]", "Разность с вариантом 1 [95 % интервал]", "Вывод"});
    page.Table->verticalHeader()->hide();
    page.Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    page.Table->horizontalHeader()->setStretchLastSection(true);
    page.Table->setMaximumHeight(170);

    page.SavePng = new QPushButton("Сохранить PNG...");
    page.SaveSvg = new QPushButton("Сохранить SVG...");
    page.Copy = new QPushButton("Копировать");
    page.Copy->setToolTip("Копировать графики в буфер обмена");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(page.SavePng);
    buttons->addWidget(page.SaveSvg);
    buttons->addWidget(page.Copy);
    connect(page.SavePng, &QPushButton::clicked, this, [this, quantity] { SavePngClick(quantity); });
    connect(page.SaveSvg, &QPushButton::clicked, this, [this, quantity] { SaveSvgClick(quantity); });
    connect(page.Copy, &QPushButton::clicked, this, [this, quantity] { CopyClick(quantity); });

    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(page.Charts, 1);
    layout->addWidget(page.Note);
    layout->addWidget(page.Table);
    layout->addLayout(buttons);
    return widget;
}

bool TCompareWindow::Open(const QString& path) {
    try {
        rows = ReadSweepCsv(QFile::encodeName(path).toStdString());
    } catch (const TBadSweepCsv& error) {
        errorText = RussianMessage(error.GetMessage());
        return false;
    }
    errorText.clear();
    sweep.reset();
    DropRunsTable();
    EnableCsvButtons();
    FileLabel->setText(QString("%1 — вариантов: %2, прогонов в каждом: %3")
                           .arg(QFileInfo(path).fileName())
                           .arg(rows.size())
                           .arg(rows.front().Runs));
    FileLabel->setToolTip(QFileInfo(path).absoluteFilePath());
    ShowRows();
    return true;
}

bool TCompareWindow::OpenAndReport(const QString& path) {
    if (Open(path)) return true;
    QMessageBox::critical(this, "Ошибка", "Не удалось открыть таблицу сравнения.\n" + errorText);
    return false;
}

void TCompareWindow::OpenClick() {
    const QString path = AskOpenName(this);
    if (!path.isEmpty()) OpenAndReport(path);
}

void TCompareWindow::ShowComparison(std::vector<TSweepRow> sweepRows, const QString& title) {
    if (sweepRows.empty()) return;
    rows = std::move(sweepRows);
    sweep.reset();
    DropRunsTable();
    errorText.clear();
    EnableCsvButtons();
    FileLabel->setText(
        QString("%1 — вариантов: %2, прогонов в каждом: %3").arg(title).arg(rows.size()).arg(rows.front().Runs));
    FileLabel->setToolTip(QString());
    ShowRows();
}

void TCompareWindow::ShowSweep(std::shared_ptr<const TSweepResults> results) {
    if (!results || results->Rows.empty()) return;
    ShowComparison(results->Rows, results->Title);
    sweep = std::move(results);
    EnableCsvButtons();
    ShowRunsTable();
}

// The table reads the sweep's records, which the window holds while the
// table is shown.
void TCompareWindow::ShowRunsTable() {
    std::vector<TRunTableSeries> variants;
    for (std::size_t i = 0; i < sweep->Records.size(); ++i) {
        const TSweepVariant& variant = sweep->Settings.Variants.at(i);
        const QString name = QString("%1: %2").arg(i + 1).arg(Utf8(SweepSettingsText(variant.Texts())));
        variants.push_back({&sweep->Records[i]->Series(), name, variant.Overrides, sweep->Settings.Run.Scenario});
    }
    RunsTable = new TRunTable(std::move(variants));
    Pages->addTab(RunsTable, "Прогоны");
    for (int quantity = 0; quantity < kQuantities; ++quantity) LinkEstimatesToRuns(quantity);
}

void TCompareWindow::DropRunsTable() {
    if (!RunsTable) return;
    Pages->removeTab(Pages->indexOf(RunsTable));
    delete RunsTable;
    RunsTable = nullptr;
}

// A click on a variant's estimate shows the runs behind it.
void TCompareWindow::LinkEstimatesToRuns(int quantity) {
    QChart* chart = QuantityPages[quantity].MeanChart->chart();
    for (QAbstractSeries* series : chart->series()) {
        auto* boxes = qobject_cast<QBoxPlotSeries*>(series);
        if (!boxes) continue;
        connect(boxes, &QBoxPlotSeries::clicked, this, [this, boxes](QBoxSet* set) {
            const qsizetype variant = boxes->boxSets().indexOf(set);
            if (!RunsTable || variant < 0) return;
            RunsTable->SetFilter(TRunTable::kAllRuns);
            RunsTable->SetVariantFilter(static_cast<int>(variant));
            Pages->setCurrentWidget(RunsTable);
        });
    }
}

void TCompareWindow::SweepClick() {
    auto* dialog = new TSweepDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->OnFinished = [this, dialog](std::shared_ptr<const TSweepResults> results) {
        ShowSweep(std::move(results));
        dialog->close();
    };
    dialog->show();
}

void TCompareWindow::ShowRows() {
    for (int quantity = 0; quantity < kQuantities; ++quantity) FillPage(quantity);
}

void TCompareWindow::FillPage(int quantity) {
    const TQuantity& info = kQuantityInfo[quantity];
    TPage& page = QuantityPages[quantity];
    const bool loaded = !rows.empty();
    page.SavePng->setEnabled(loaded);
    page.SaveSvg->setEnabled(loaded);
    page.Copy->setEnabled(loaded);
    page.Note->setText(loaded ? NoteText(rows, info) : QString());
    ShowChart(page.MeanChart, loaded ? EstimateChart(rows, info) : PlainChart(QString()));
    ShowChart(page.DifferenceChart, loaded ? DifferenceChart(rows, info) : PlainChart(QString()));

    page.Table->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TSweepRow& row = rows[i];
        const TQuantityComparison& q = row.*info.Member;
        page.Table->setItem(i, 0, Cell(QString::number(row.Variant)));
        page.Table->setItem(i, 1, Cell(SettingsText(row)));
        page.Table->setItem(i, 2, Cell(EstimateText(q, info.Decimals)));
        page.Table->setItem(i, 3, Cell(q.HasDifference ? DifferenceText(q.Difference, info.Decimals) : "—"));
        QTableWidgetItem* verdict = Cell(Verdict(q));
        if (q.Difference.ExcludesZero()) verdict->setForeground(kExcludesZeroColour);
        page.Table->setItem(i, 4, verdict);
    }
}

bool TCompareWindow::CanExport(int quantity) {
    if (quantity < 0 || quantity >= kQuantities) {
        errorText = "Нет такой страницы";
        return false;
    }
    if (rows.empty()) {
        errorText = "Таблица сравнения не открыта";
        return false;
    }
    return true;
}

TChartsBuilder TCompareWindow::PageCharts(int quantity) const {
    return [this, quantity] {
        const TQuantity& info = kQuantityInfo[quantity];
        return std::vector<QChart*>{EstimateChart(rows, info), DifferenceChart(rows, info)};
    };
}

bool TCompareWindow::Export(int quantity, const QString& path, TPictureFormat format, const TChartExport& size) {
    if (!CanExport(quantity)) return false;
    const QString title = QString("Сравнение вариантов: %1").arg(kQuantityInfo[quantity].Label);
    return SaveCharts(PageCharts(quantity), path, format, size, title, &errorText);
}

bool TCompareWindow::ExportPng(int quantity, const QString& path, const TChartExport& size) {
    return Export(quantity, path, TPictureFormat::Png, size);
}

bool TCompareWindow::ExportSvg(int quantity, const QString& path, const TChartExport& size) {
    return Export(quantity, path, TPictureFormat::Svg, size);
}

void TCompareWindow::CopyClick(int quantity) {
    if (CanExport(quantity)) CopyCharts(PageCharts(quantity));
}

QString TCompareWindow::AskSaveName(int quantity, const QString& filter, const QString& suffix) {
    QFileDialog dialog(this, QString("Сохранить графики: %1").arg(kQuantityInfo[quantity].Tab), QDir::currentPath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    UseSuffixOfFirstFilter(dialog, {filter, "Все файлы (*)"}, suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void TCompareWindow::SaveClick(int quantity, TPictureFormat format) {
    const std::optional<TChartExport> size = AskChartExport(this);
    if (!size) return;
    const QString path = format == TPictureFormat::Svg ? AskSaveName(quantity, "Рисунки SVG (*.svg)", "svg")
                                                       : AskSaveName(quantity, "Рисунки PNG (*.png)", "png");
    if (path.isEmpty()) return;
    if (Export(quantity, path, format, *size))
        QMessageBox::information(this, "Информация", "Графики сохранены");
    else
        QMessageBox::critical(this, "Ошибка", errorText);
}

void TCompareWindow::SavePngClick(int quantity) { SaveClick(quantity, TPictureFormat::Png); }

void TCompareWindow::SaveSvgClick(int quantity) { SaveClick(quantity, TPictureFormat::Svg); }

void OpenComparisonWindow(QWidget* parent) {
    const QString path = AskOpenName(parent);
    if (path.isEmpty()) return;
    auto window = std::make_unique<TCompareWindow>(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->Open(path)) {
        QMessageBox::critical(parent, "Ошибка", "Не удалось открыть таблицу сравнения.\n" + window->ErrorText());
        return;
    }
    window.release()->show();
}
