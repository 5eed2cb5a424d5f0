// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Statwnd.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "core/Encoding.h"
#include "core/SeriesResults.h"
#include "core/WarStatistics.h"
#include "stats/Confidence.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "ui/RunTable.h"
#include "ui/WindowSettings.h"

namespace {
// Two decimals with a decimal point whatever the locale, rounded as the
// report rounds them.
QString TwoDecimals(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString ValueText(const std::string& label, float value) {
    return QString::fromStdString(DisplayText(label)) + ": " + TwoDecimals(static_cast<double>(value));
}

// A run value of the tree as the window shows it: the number of runs is a
// count, and the three figures of every run carry the 95 % interval that
// kelmora-batch prints beside them (none for a single run). The report file
// keeps its own format.
QString RunValueText(const std::string& label, float value, const TConfidenceSummary& confidence) {
    if (label == kRunCountLabel)
        return QString::fromStdString(DisplayText(label)) + ": " + QString::number(std::lround(value));
    QString text = ValueText(label, value);
    if (confidence.Used == 0) return text;
    const auto interval = [](const TInterval& range) {
        return " [" + TwoDecimals(range.Low) + "; " + TwoDecimals(range.High) + "]";
    };
    if (label == kDestroyedTargetsLabel && confidence.Destroyed.HasInterval)
        text += interval(confidence.Destroyed.Interval) + " (95 %)";
    else if (label == kDurationLabel && confidence.Duration.HasInterval)
        text += interval(confidence.Duration.Interval) + " (95 %)";
    else if (label == kBreakthroughLabel && confidence.HasBreakthroughInterval)
        text += interval(confidence.BreakthroughInterval) + " (95 %, Вильсон)";
    return text;
}

QString Utf8(const char* text) { return QString::fromUtf8(text); }

void ShowSaved(QWidget* parent, bool saved, const QString& success) {
    if (saved)
        QMessageBox::information(parent, "Информация", success);
    else
        QMessageBox::critical(parent, "Ошибка", "Ошибка при записи файла");
}

QString Number(double value) { return QString::number(value, 'g', 6); }

QString BinLabel(const THistogramBin& bin, bool integral) {
    if (!integral) return bin.High > bin.Low ? Number(bin.Low) + "–" + Number(bin.High) : Number(bin.Low);
    const long long low = std::llround(bin.Low);
    const long long last = std::llround(bin.High) - 1;
    return last > low ? QString("%1–%2").arg(low).arg(last) : QString::number(low);
}

// "1 прогон", "2 прогона", "5 прогонов".
QString RunsText(int count) {
    const int tens = count % 100, units = count % 10;
    const char* word = "прогонов";
    if (tens < 11 || tens > 14) word = units == 1 ? "прогон" : units >= 2 && units <= 4 ? "прогона" : word;
    return QString("%1 %2").arg(count).arg(QString::fromUtf8(word));
}

QChart* PlainChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    chart->setTitleFont(font);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    return chart;
}

// Room for the title, the axes with their titles and a few bars.
constexpr int kChartMinimumWidth = 300;
constexpr int kChartMinimumHeight = 190;
// What the value axis with its title and the margins take of the width.
constexpr int kChartAxesWidth = 90;

QChartView* MakeView(QChart* chart) {
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(kChartMinimumWidth, kChartMinimumHeight);
    view->setToolTip("Правая кнопка мыши: отдельное окно, сохранение в PNG или SVG");
    return view;
}

// A histogram of a series: one bar per bin labelled with its range; the
// count of a bar shows while the mouse is over it.
QChartView* HistogramView(const QString& title, const QString& axisTitle, const QString& unit,
                          const std::vector<THistogramBin>& bins, bool integral) {
    QChart* chart = PlainChart(title);
    auto* runs = new QBarSet("Прогонов");
    QStringList categories;
    int highest = 1;
    for (const THistogramBin& bin : bins) {
        *runs << bin.Count;
        categories << BinLabel(bin, integral);
        highest = std::max(highest, bin.Count);
    }
    auto* series = new QBarSeries;
    series->append(runs);
    series->setBarWidth(0.9);
    chart->addSeries(series);

    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    axisX->setTitleText(axisTitle);
    // Labels turn upright only when side by side they would not fit.
    qsizetype letters = 0;
    for (const QString& category : categories) letters += category.size() + 2;
    const bool upright = letters > 48;
    if (upright) axisX->setLabelsAngle(-90);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);

    // Whole-number ticks on round numbers: a count of runs has no fractions.
    const int step = CountAxisStep(highest);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, step * ((highest + step - 1) / step));
    axisY->setTickType(QValueAxis::TicksDynamic);
    axisY->setTickAnchor(0);
    axisY->setTickInterval(step);
    axisY->setLabelFormat("%d");
    axisY->setTitleText("Число прогонов");
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);

    QChartView* view = MakeView(chart);
    // Narrower, the axis would cut its labels to "10–…".
    const QFontMetrics metrics(axisX->labelsFont());
    int widest = 0;
    for (const QString& category : categories) widest = std::max(widest, metrics.horizontalAdvance(category));
    const int perBar = upright ? metrics.height() + 6 : widest + 12;
    view->setMinimumSize(std::max(kChartMinimumWidth, kChartAxesWidth + perBar * static_cast<int>(categories.size())),
                         upright ? kChartMinimumHeight + widest : kChartMinimumHeight);
    const QString suffix = unit.isEmpty() ? QString() : " " + unit;
    QObject::connect(runs, &QBarSet::hovered, view, [view, runs, categories, suffix](bool over, int index) {
        if (over && index >= 0 && index < categories.size()) {
            const int count = static_cast<int>(runs->at(index));
            QToolTip::showText(QCursor::pos(), categories[index] + suffix + ": " + RunsText(count), view);
        } else {
            QToolTip::hideText();
        }
    });
    return view;
}

QLineSeries* Segment(QChart* chart, double x1, double y1, double x2, double y2, const QPen& pen) {
    auto* line = new QLineSeries;
    line->append(x1, y1);
    line->append(x2, y2);
    line->setPen(pen);
    chart->addSeries(line);
    return line;
}

// The breakthrough probability as a point on [0, 1], with its Wilson
// interval as a bar with end marks when the series has two runs or more.
QChartView* BreakthroughView(int breakthroughs, int runs) {
    const double probability = static_cast<double>(breakthroughs) / runs;
    QString title = Utf8(kBreakthroughLabel) + ": " + TwoDecimals(probability) + ", 95 % (Вильсон): ";
    QChart* chart = PlainChart(QString());
    std::vector<QAbstractSeries*> series;
    if (runs > 1) {
        const TInterval interval = ClampInterval(WilsonInterval(breakthroughs, runs), 0, 1);
        title += TwoDecimals(interval.Low) + " – " + TwoDecimals(interval.High);
        QPen pen(QColor(0, 0, 128));
        pen.setWidth(2);
        series.push_back(Segment(chart, interval.Low, 0, interval.High, 0, pen));
        series.push_back(Segment(chart, interval.Low, -0.5, interval.Low, 0.5, pen));
        series.push_back(Segment(chart, interval.High, -0.5, interval.High, 0.5, pen));
    } else {
        title += "— (один прогон, интервала нет)";
    }
    chart->setTitle(title);
    auto* point = new QScatterSeries;
    point->append(probability, 0);
    point->setMarkerSize(10);
    point->setColor(QColor(200, 0, 0));
    chart->addSeries(point);
    series.push_back(point);

    // A little room beyond 0 and 1, so that a point at either end shows whole.
    auto* axisX = new QValueAxis;
    axisX->setRange(-0.03, 1.03);
    axisX->setTickType(QValueAxis::TicksDynamic);
    axisX->setTickAnchor(0);
    axisX->setTickInterval(0.1);
    axisX->setLabelFormat("%.1f");
    auto* axisY = new QValueAxis;
    axisY->setRange(-1, 1);
    axisY->setVisible(false);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    for (QAbstractSeries* one : series) {
        one->attachAxis(axisX);
        one->attachAxis(axisY);
    }
    QChartView* view = MakeView(chart);
    view->setMinimumHeight(78);
    return view;
}

// The mean with its 95 % interval, cut at zero (counts and durations), or
// "—" where the runs gave fewer than two distinct values and the interval
// would say nothing.
QString MeanText(const QString& name, const std::vector<double>& values, const QString& unit) {
    const TMeanEstimate estimate = EstimateMean(values);
    QString text = name + " " + TwoDecimals(estimate.Mean) + unit;
    if (estimate.HasInterval && estimate.StdDev > 0) {
        const TInterval interval = ClampInterval(estimate.Interval, 0, std::numeric_limits<double>::infinity());
        text += " [" + TwoDecimals(interval.Low) + "; " + TwoDecimals(interval.High) + "]";
    } else {
        text += " [—]";
    }
    return text;
}

// A chart rebuilt in a resizable window of its own.
void OpenChartWindow(QWidget* parent, const QString& title, QChartView* view) {
    auto* window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view);
    window->resize(800, 500);
    window->show();
}
}  // namespace

QString GeneratorText(const TSeriesResults& series) {
    if (series.Runs().empty()) return QString();
    const TRandomStart& first = series.Runs().front().Start;
    if (first.Kind == TRandomKind::Classic)
        return QString("Генератор: классический, начальное состояние %1.").arg(first.State);
    const int last = series.FirstRunNumber() + static_cast<int>(series.Runs().size()) - 1;
    return QString("Генератор: счётчиковый (Philox), зерно %1, прогоны %2–%3.")
        .arg(QString::number(first.Seed))
        .arg(series.FirstRunNumber())
        .arg(last);
}

QString RepeatNoteText(const TSeriesResults& series) {
    const TRepeatSummary repeats = series.Repeats();
    if (!repeats.Any()) return QString();
    return QString(
               "Прогон %1 начинается там же, где прогон %2, и повторяет его: серия повторяет цикл из %3 "
               "прогонов, различных прогонов %4 из %5. Оценки — по различным прогонам; счётчиковый генератор "
               "(Philox) повторов не дает.")
        .arg(repeats.FirstRepeat)
        .arg(repeats.RepeatOf)
        .arg(repeats.Cycle())
        .arg(repeats.Distinct)
        .arg(repeats.Runs);
}

int CountAxisStep(int highest) {
    const int wanted = std::max(1, (highest + 3) / 4);
    for (long long decade = 1;; decade *= 10)
        for (const int factor : {1, 2, 5})
            if (factor * decade >= wanted) return static_cast<int>(factor * decade);
}

std::vector<THistogramBin> MakeHistogram(const std::vector<double>& values, bool integral, int maxBins) {
    if (values.empty()) return {};
    maxBins = std::max(1, maxBins);
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    double low = *lowest;
    double width = 0;
    int count = 1;
    if (integral) {
        low = std::floor(*lowest);
        const int span = static_cast<int>(std::floor(*highest) - low) + 1;
        width = std::ceil(static_cast<double>(span) / maxBins);
        count = static_cast<int>(std::ceil(span / width));
    } else if (*highest > *lowest) {
        const double sturges = std::ceil(1 + std::log2(static_cast<double>(values.size())));
        const int target = std::clamp(static_cast<int>(sturges), 1, maxBins);
        // Round widths (1, 2 or 5 times a power of ten) starting at a
        // multiple of the width, so that every bar reads as a range like
        // 40–45; the narrowest that needs no more than the target bars.
        // Values on both sides of zero always need two bars: a single one
        // falls back to the span itself.
        double decade = std::pow(10.0, std::floor(std::log10((*highest - *lowest) / target)) - 1);
        bool found = false;
        for (int step = 0; step < 4 && !found; ++step, decade *= 10) {
            for (const double factor : {1.0, 2.0, 5.0}) {
                width = factor * decade;
                const double first = std::floor(*lowest / width);
                count = std::max(1, static_cast<int>(std::ceil(*highest / width - first)));
                if (count <= target) {
                    low = first * width;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            count = target;
            width = (*highest - *lowest) / target;
        }
    }
    std::vector<THistogramBin> bins(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bins[i].Low = low + i * width;
        bins[i].High = low + (i + 1) * width;
    }
    for (double value : values) {
        const double offset = integral ? std::floor(value) - low : value - low;
        const int index = width > 0 ? static_cast<int>(std::floor(offset / width)) : 0;
        ++bins[static_cast<std::size_t>(std::clamp(index, 0, count - 1))].Count;
    }
    return bins;
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QStringList& filters, const QString& suffix) {
    // Results belong beside their scenario, not in the folder used last.
    QFileDialog dialog(parent, title, QDir::currentPath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    UseSuffixOfFirstFilter(dialog, filters, suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void UseSuffixOfFirstFilter(QFileDialog& dialog, const QStringList& filters, const QString& suffix) {
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    const QString first = filters.value(0);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, first, suffix](const QString& filter) {
        dialog.setDefaultSuffix(filter == first ? suffix : QString());
    });
}

TStatWindow::TStatWindow(QWidget* parent) : QDialog(parent), statistics(WarStatistics.load()) {
    setWindowTitle("Статистика");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    Pages = new QTabWidget(this);
    Pages->addTab(CreateTreePage(), "Статистика");
    DistributionsPage = new QWidget;
    Pages->addTab(DistributionsPage, "Распределения");

    Save = new QPushButton("Сохранить...", this);
    Close = new QPushButton("Закрыть", this);
    connect(Save, &QPushButton::clicked, this, &TStatWindow::SaveClick);
    connect(Close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Save);
    buttons->addWidget(Close);

    InterruptedLabel = new QLabel(this);
    InterruptedLabel->setWordWrap(true);
    InterruptedLabel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(InterruptedLabel);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    // The original size is the least; the charts need more to be read.
    setMinimumSize(480, 362);
    resize(kDefaultWidth, kDefaultHeight);
    setSizeGripEnabled(true);
    FormCreate();
    // The size of the window and of its charts as the user left them.
    RememberWindowLayout(this, "statistics", findChildren<QSplitter*>());
}

void TStatWindow::MarkInterrupted(int done, int asked) {
    setWindowTitle(QString("Статистика (прервано: %1 из %2)").arg(done).arg(asked));
    InterruptedLabel->setText(
        QString("Серия прервана: выполнено прогонов — %1 из %2. Статистика — по выполненным.").arg(done).arg(asked));
    InterruptedLabel->show();
}

// The report of what this window shows goes to the window that keeps the
// last one, so that it can be saved after this window has closed.
void TStatWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!statistics) return;
    for (QWidget* owner = parentWidget(); owner; owner = owner->parentWidget()) {
        if (auto* keeper = dynamic_cast<IReportKeeper*>(owner)) {
            keeper->KeepReport(FormatReport(*statistics));
            return;
        }
    }
}

QWidget* TStatWindow::CreateTreePage() {
    auto* page = new QWidget;
    GroupBox1 = new QGroupBox("Статистика", page);
    TreeView = new QTreeWidget(GroupBox1);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, &TStatWindow::ExpandSelected);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(TreeView);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    pageLayout->addWidget(GroupBox1);
    return page;
}

void TStatWindow::ExpandSelected() {
    for (QTreeWidgetItem* item : TreeView->selectedItems()) item->setExpanded(true);
}

void TStatWindow::FormCreate() {
    if (statistics) {
        const TConfidenceSummary confidence = SummariseConfidence(statistics->Series());
        for (const auto& [label, value] : statistics->RunValues())
            TreeView->addTopLevelItem(new QTreeWidgetItem(QStringList{RunValueText(label, value, confidence)}));
        for (const auto& [name, values] : statistics->ObjectValues()) {
            auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(DisplayText(name))});
            for (const auto& [label, value] : values)
                node->addChild(new QTreeWidgetItem(QStringList{ValueText(label, value)}));
            TreeView->addTopLevelItem(node);
        }
    }
    CreateDistributionsPage();
}

void TStatWindow::CreateDistributionsPage() {
    auto* layout = new QVBoxLayout(DistributionsPage);
    layout->setContentsMargins(4, 4, 4, 4);
    RunsLabel = new QLabel(DistributionsPage);
    RunsLabel->setWordWrap(true);
    SaveCsv = new QPushButton("Сохранить CSV...", DistributionsPage);
    connect(SaveCsv, &QPushButton::clicked, this, &TStatWindow::SaveCsvClick);

    static const std::vector<TRunResult> kNoRuns;
    const std::vector<TRunResult>& runs = statistics ? statistics->Series().Runs() : kNoRuns;
    if (runs.empty()) {
        RunsLabel->setText("Результаты отдельных прогонов не сохранены.");
        SaveCsv->setEnabled(false);
        layout->addWidget(RunsLabel);
        layout->addStretch();
        layout->addWidget(SaveCsv, 0, Qt::AlignRight);
        return;
    }
    // A repeated run adds no information: the figures are those of the
    // distinct runs. A failed run's figures are no result: left out too.
    std::vector<double> destroyed, duration;
    int breakthroughs = 0, failed = 0, distinct = 0;
    for (const TRunResult& run : runs) {
        failed += run.Failed ? 1 : 0;
        if (run.RepeatOf > 0) continue;
        ++distinct;
        if (run.Failed) continue;
        destroyed.push_back(run.DestroyedTargets);
        duration.push_back(run.Duration);
        breakthroughs += run.Breakthrough > 0.5f ? 1 : 0;
    }
    const int count = static_cast<int>(destroyed.size());
    const auto destroyedBins = MakeHistogram(destroyed, true);
    const auto durationBins = MakeHistogram(duration, false, 8);
    const auto destroyedChart = [destroyedBins] {
        return HistogramView("Уничтожено целей за прогон", "Уничтожено целей", QString(), destroyedBins, true);
    };
    const auto durationChart = [durationBins] {
        return HistogramView("Продолжительность боя", "Продолжительность боя, мин", "мин", durationBins, false);
    };
    const auto breakthroughChart = [breakthroughs, count] { return BreakthroughView(breakthroughs, count); };
    DestroyedChart = destroyedChart();
    DurationChart = durationChart();
    BreakthroughChart = breakthroughChart();
    BreakthroughChart->setFixedHeight(78);
    AddChartActions(DestroyedChart, destroyedChart, "Уничтожено целей");
    AddChartActions(DurationChart, durationChart, "Продолжительность боя");
    AddChartActions(BreakthroughChart, breakthroughChart, "Вероятность прорыва");
    RunsTable = new TRunTable(statistics->Series());
    Pages->addTab(RunsTable, "Прогоны");
    LinkBarsToRuns(DestroyedChart, destroyedBins, TRunTable::kDestroyedColumn);
    LinkBarsToRuns(DurationChart, durationBins, TRunTable::kDurationColumn);

    QString summary = QString("Прогонов: %1").arg(runs.size());
    if (distinct < static_cast<int>(runs.size())) summary += QString(", из них различных: %1").arg(distinct);
    summary += QString(", с ошибкой: %1").arg(failed);
    if (failed > 0) summary += " (в средние не вошли)";
    summary += ". Средние (95 %): ";
    summary += MeanText("уничтожено", destroyed, QString()) + ", " + MeanText("бой", duration, " мин");
    summary += "\n" + GeneratorText(statistics->Series());
    const QString note = RepeatNoteText(statistics->Series());
    if (!note.isEmpty()) summary += "\n" + note;
    RunsLabel->setText(summary);

    // One above the other, each as wide as the window: side by side the
    // range labels of the bars would not fit at the default size.
    auto* histograms = new QSplitter(Qt::Vertical);
    histograms->setChildrenCollapsible(false);
    histograms->addWidget(DestroyedChart);
    histograms->addWidget(DurationChart);
    // The charts keep the least size at which they can be read; a window
    // smaller than that (or a long note on repeated runs) scrolls them
    // instead of squeezing them.
    auto* charts = new QWidget;
    auto* chartsLayout = new QVBoxLayout(charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartsLayout->setSpacing(2);
    chartsLayout->addWidget(histograms, 1);
    chartsLayout->addWidget(BreakthroughChart);
    chartsLayout->addWidget(RunsLabel);
    ChartsArea = new QScrollArea;
    ChartsArea->setWidgetResizable(true);
    ChartsArea->setFrameShape(QFrame::NoFrame);
    ChartsArea->setWidget(charts);
    layout->setSpacing(2);
    layout->addWidget(ChartsArea, 1);
    layout->addWidget(SaveCsv, 0, Qt::AlignRight);
}

void TStatWindow::LinkBarsToRuns(QChartView* view, const std::vector<THistogramBin>& bins, int column) {
    for (QAbstractSeries* series : view->chart()->series()) {
        auto* bars = qobject_cast<QBarSeries*>(series);
        if (!bars) continue;
        for (QBarSet* set : bars->barSets()) {
            connect(set, &QBarSet::clicked, this, [this, bins, column](int index) {
                if (index < 0 || index >= static_cast<int>(bins.size())) return;
                RunsTable->SelectBin(TRunTable::TColumn(column), bins[index],
                                     index + 1 == static_cast<int>(bins.size()));
                Pages->setCurrentWidget(RunsTable);
            });
        }
    }
}

void TStatWindow::AddChartActions(QChartView* view, const std::function<QChartView*()>& rebuild, const QString& name) {
    chartBuilders[view] = ChartOfView(rebuild);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* open = new QAction("Открыть в отдельном окне", view);
    connect(open, &QAction::triggered, this, [this, rebuild, name] { OpenChartWindow(this, name, rebuild()); });
    auto* png = new QAction("Сохранить как PNG...", view);
    connect(png, &QAction::triggered, this, [this, view] { SaveChartClick(view, "png"); });
    auto* svg = new QAction("Сохранить как SVG...", view);
    connect(svg, &QAction::triggered, this, [this, view] { SaveChartClick(view, "svg"); });
    auto* copy = new QAction("Копировать в буфер обмена", view);
    connect(copy, &QAction::triggered, this, [this, view] { CopyCharts(BuilderOf(view)); });
    view->addActions({open, png, svg, copy});
}

TChartsBuilder TStatWindow::BuilderOf(QChartView* view) const {
    const auto builder = chartBuilders.find(view);
    return builder == chartBuilders.end() ? TChartsBuilder([] { return std::vector<QChart*>(); }) : builder->second;
}

void TStatWindow::SaveChartClick(QChartView* view, const QString& suffix) {
    const std::optional<TChartExport> size = AskChartExport(this);
    if (!size) return;
    const QString filter = suffix == "svg" ? "Рисунки SVG (*.svg)" : "Изображения PNG (*.png)";
    const QString path = AskSaveFileName(this, "Сохранить график", {filter, "Все файлы (*)"}, suffix);
    if (!path.isEmpty() && !SaveChartTo(view, path, *size))
        QMessageBox::critical(this, "Ошибка", "Ошибка при записи файла");
}

QImage TStatWindow::ChartImage(QChartView* view, const TChartExport& size) {
    return ChartsImage(BuilderOf(view), size);
}

bool TStatWindow::SaveChartTo(QChartView* view, const QString& path, const TChartExport& size) {
    const QString title = view && view->chart() ? view->chart()->title() : QString();
    return SaveCharts(BuilderOf(view), path, PictureFormatOf(path), size, title, nullptr);
}

void TStatWindow::SaveClick() {
    const QString path = AskSaveFileName(this, "Сохранить как", {"Текстовые файлы (*.txt)", "Все файлы (*)"}, "txt");
    if (!path.isEmpty()) SaveTo(path);
}

bool TStatWindow::SaveTo(const QString& path) {
    const bool saved = statistics && WriteReport(QFile::encodeName(path).toStdString(), *statistics);
    ShowSaved(this, saved, "Файл статистики успешно сохранен");
    return saved;
}

void TStatWindow::SaveCsvClick() {
    const QString path =
        AskSaveFileName(this, "Сохранить таблицу прогонов", {"Файлы CSV (*.csv)", "Все файлы (*)"}, "csv");
    if (!path.isEmpty()) SaveCsvTo(path);
}

bool TStatWindow::SaveCsvTo(const QString& path) {
    const bool saved = statistics && WriteSeriesCsv(QFile::encodeName(path).toStdString(), statistics->Series());
    ShowSaved(this, saved, "Таблица прогонов сохранена");
    return saved;
}
