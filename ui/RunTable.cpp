// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RunTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SeriesResults.h"
#include "ui/Statwnd.h"

namespace {
// Sorts by the number it shows, not by its text ("10" after "9").
class TNumberItem : public QTableWidgetItem {
public:
    TNumberItem(const QString& text, double value) : QTableWidgetItem(text) {
        setData(Qt::UserRole, value);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

QString StartText(const TRandomStart& start) {
    if (start.Kind == TRandomKind::Classic) return QString("классический, %1").arg(start.State);
    return QString("Philox, зерно %1, прогон %2").arg(QString::number(start.Seed), QString::number(start.Run));
}

// The order of the start column: classic states, then seed and run.
double StartOrder(const TRandomStart& start) {
    if (start.Kind == TRandomKind::Classic) return start.State;
    return 65536.0 + static_cast<double>(start.Run);
}

QString Count(float value) { return QString::number(static_cast<double>(value), 'g', 6); }
// Minutes to the hundredth, as the report gives them; the sort and the CSV
// keep the exact value.
QString Minutes(float value) { return QString::number(static_cast<double>(value), 'f', 2); }

float ValueOf(const TRunResult& run, TRunTable::TColumn column) {
    switch (column) {
        case TRunTable::kDestroyedColumn: return run.DestroyedTargets;
        case TRunTable::kBreakthroughColumn: return run.Breakthrough;
        default: return run.Duration;
    }
}

// Where a row's run is: its index in its series, and its series.
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kPartRole = Qt::UserRole + 2;
}  // namespace

TRunTable::TRunTable(const TSeriesResults& series, QWidget* parent)
    : TRunTable(std::vector<TRunTableSeries>{TRunTableSeries{&series, QString(), TScenarioOverrides()}}, parent) {}

TRunTable::TRunTable(std::vector<TRunTableSeries> variants, QWidget* parent)
    : QWidget(parent), parts(std::move(variants)) {
    CreateControls();
    Fill();
    connect(Filter, &QComboBox::currentIndexChanged, this, [this](int index) { SetFilter(TFilter(index)); });
    connect(VariantFilter, &QComboBox::currentIndexChanged, this, [this](int index) { SetVariantFilter(index - 1); });
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Replay(row); });
}

void TRunTable::CreateControls() {
    Filter = new QComboBox;
    Filter->addItems({"все прогоны", "прорыв", "без прорыва", "с ошибкой", "повторы"});
    Filter->setToolTip("Какие прогоны показать");
    VariantFilter = new QComboBox;
    VariantFilter->addItem("все варианты");
    for (const TRunTableSeries& part : parts) VariantFilter->addItem(part.Variant);
    VariantFilter->setToolTip("Прогоны какого варианта показать");
    const bool sweep = parts.size() > 1;
    VariantFilter->setVisible(sweep);
    Table = new QTableWidget(0, kColumnCount);
    Table->setHorizontalHeaderLabels(
        {"Прогон", "Начало генератора", "Уничтожено целей", "Прорыв", "Бой, мин", "Ошибка", "Повторяет", "Вариант"});
    // The variant leads the row, where a sweep has one.
    Table->horizontalHeader()->moveSection(kVariantColumn, 0);
    Table->setColumnHidden(kVariantColumn, !sweep);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->verticalHeader()->setVisible(false);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table->horizontalHeader()->setStretchLastSection(true);
    Hint = new QLabel(sweep ? "Двойной щелчок по прогону повторяет его на карте с параметрами его варианта."
                            : "Двойной щелчок по прогону повторяет его на карте. Щелчок по столбику гистограммы "
                              "выделяет его прогоны.");
    Hint->setWordWrap(true);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Показать:"));
    filterRow->addWidget(Filter);
    filterRow->addWidget(VariantFilter);
    filterRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(filterRow);
    layout->addWidget(Table, 1);
    layout->addWidget(Hint);
}

void TRunTable::Fill() {
    std::size_t total = 0;
    for (const TRunTableSeries& part : parts) total += part.Series->Runs().size();
    Table->setSortingEnabled(false);
    Table->setRowCount(static_cast<int>(total));
    int row = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const TSeriesResults& series = *parts[p].Series;
        for (std::size_t i = 0; i < series.Runs().size(); ++i, ++row) {
            const TRunResult& run = series.Runs()[i];
            const int number = series.FirstRunNumber() + static_cast<int>(i);
            auto* numberItem = new TNumberItem(QString::number(number), number);
            numberItem->setData(kIndexRole, static_cast<qulonglong>(i));
            numberItem->setData(kPartRole, static_cast<qulonglong>(p));
            Table->setItem(row, kRunColumn, numberItem);
            Table->setItem(row, kStartColumn, new TNumberItem(StartText(run.Start), StartOrder(run.Start)));
            Table->item(row, kStartColumn)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Table->setItem(row, kDestroyedColumn, new TNumberItem(Count(run.DestroyedTargets), run.DestroyedTargets));
            Table->setItem(row, kBreakthroughColumn,
                           new TNumberItem(run.Breakthrough > 0.5f ? "да" : "нет", run.Breakthrough));
            Table->setItem(row, kDurationColumn, new TNumberItem(Minutes(run.Duration), run.Duration));
            Table->setItem(row, kFailedColumn, new TNumberItem(run.Failed ? "да" : "", run.Failed ? 1 : 0));
            Table->setItem(row, kRepeatColumn,
                           new TNumberItem(run.RepeatOf > 0 ? QString::number(run.RepeatOf) : QString(), run.RepeatOf));
            auto* variantItem = new TNumberItem(parts[p].Variant, static_cast<double>(p));
            variantItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Table->setItem(row, kVariantColumn, variantItem);
        }
    }
    Table->setSortingEnabled(true);
    Table->sortByColumn(kRunColumn, Qt::AscendingOrder);
    // Variant by variant, each in run order: the sort is stable.
    if (parts.size() > 1) Table->sortByColumn(kVariantColumn, Qt::AscendingOrder);
}

TRunTable::TPlace TRunTable::PlaceOfRow(int row) const {
    const QTableWidgetItem* item = Table->item(row, kRunColumn);
    return {static_cast<std::size_t>(item->data(kPartRole).toULongLong()),
            static_cast<std::size_t>(item->data(kIndexRole).toULongLong())};
}

const TRunResult& TRunTable::RunAt(TPlace place) const { return parts[place.Part].Series->Runs()[place.Index]; }

bool TRunTable::Passes(TPlace place, TFilter filter) const {
    const TRunResult& run = RunAt(place);
    switch (filter) {
        case kBreakthroughRuns: return !run.Failed && run.Breakthrough > 0.5f;
        case kHeldRuns: return !run.Failed && run.Breakthrough <= 0.5f;
        case kFailedRuns: return run.Failed;
        case kRepeatedRuns: return run.RepeatOf > 0;
        default: return true;
    }
}

void TRunTable::SetFilter(TFilter filter) {
    if (Filter->currentIndex() != filter) Filter->setCurrentIndex(filter);
    ApplyFilters();
}

void TRunTable::SetRunOverrides(const TScenarioOverrides& overrides) {
    for (TRunTableSeries& part : parts) part.Overrides = overrides;
}

void TRunTable::SetRunScenario(const TScenarioFile& scenario) {
    for (TRunTableSeries& part : parts) part.Scenario = scenario;
}

void TRunTable::SetVariantFilter(int variant) {
    if (VariantFilter->currentIndex() != variant + 1) VariantFilter->setCurrentIndex(variant + 1);
    ApplyFilters();
}

void TRunTable::ApplyFilters() {
    const TFilter filter = TFilter(Filter->currentIndex());
    const int variant = VariantFilter->currentIndex() - 1;
    for (int row = 0; row < Table->rowCount(); ++row) {
        const TPlace place = PlaceOfRow(row);
        const bool shown = Passes(place, filter) && (variant < 0 || place.Part == static_cast<std::size_t>(variant));
        Table->setRowHidden(row, !shown);
    }
}

void TRunTable::SelectBin(TColumn column, const THistogramBin& bin, bool lastBin) {
    SetFilter(kAllRuns);
    Table->clearSelection();
    QItemSelection selection;
    int first = -1;
    for (int row = 0; row < Table->rowCount(); ++row) {
        if (Table->isRowHidden(row)) continue;
        const TRunResult& run = RunAt(PlaceOfRow(row));
        if (run.Failed || run.RepeatOf > 0) continue;
        const double value = ValueOf(run, column);
        if (value < bin.Low || value > bin.High || (value == bin.High && !lastBin)) continue;
        selection.select(Table->model()->index(row, 0), Table->model()->index(row, kColumnCount - 1));
        if (first < 0) first = row;
    }
    Table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first >= 0) Table->scrollToItem(Table->item(first, kRunColumn));
}

TRunIdentity TRunTable::RunOfRow(int row) const {
    const TPlace place = PlaceOfRow(row);
    const TRunTableSeries& part = parts[place.Part];
    return TRunIdentity{part.Series->FirstRunNumber() + static_cast<int>(place.Index), RunAt(place).Start,
                        part.Overrides, part.Scenario};
}

std::vector<int> TRunTable::SelectedRuns() const {
    std::vector<int> runs;
    for (int row = 0; row < Table->rowCount(); ++row)
        if (Table->selectionModel()->isRowSelected(row, QModelIndex())) runs.push_back(RunOfRow(row).Run);
    return runs;
}

bool TRunTable::Replay(int row) {
    for (QObject* up = parent(); up; up = up->parent())
        if (auto* replayer = dynamic_cast<IRunReplayer*>(up)) return replayer->ReplayRun(RunOfRow(row));
    return false;
}
