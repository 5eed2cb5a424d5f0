#include "ui/RowsView.h"

#include <QHeaderView>

#include "core/Encoding.h"

namespace {
QTableWidgetItem* MakeItem(const std::string& text, bool bold) {
    auto* item = new QTableWidgetItem(QString::fromStdString(DisplayText(text)));
    // A value cut short by a narrow column is read whole in its tip.
    item->setToolTip(item->text());
    QFont font = item->font();
    font.setBold(bold);
    item->setFont(font);
    return item;
}
}  // namespace

TRowsView::TRowsView(QWidget* parent) : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({"Имя", "Значения"});
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Names as wide as the widest, values in the rest: no horizontal
    // scroll bar while the names leave room for the values.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TRowsView::Fill(const TInfoRows& rows) {
    setUpdatesEnabled(false);
    setRowCount(0);
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        setItem(row, 0, MakeItem(rows[row].first, true));
        setItem(row, 1, MakeItem(rows[row].second, false));
    }
    setUpdatesEnabled(true);
}

void TRowsView::Empty() { setRowCount(0); }
