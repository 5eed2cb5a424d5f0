#include "ui/Statwnd.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "core/Encoding.h"
#include "stats/WarStatistics.h"

namespace {
QString ValueText(const std::string& label, float value) {
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(value));
    return QString::fromStdString(DisplayText(label)) + ": " + QString::fromLatin1(number);
}
}  // namespace

TStatWindow::TStatWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Статистика");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    GroupBox1 = new QGroupBox("Статистика", this);
    TreeView = new QTreeWidget(GroupBox1);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(TreeView);

    Close = new QPushButton("Закрыть", this);
    connect(Close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    setFixedSize(480, 362);
    FormCreate();
}

void TStatWindow::FormCreate() {
    const TWarStatistics* statistics = WarStatistics.load();
    if (!statistics) return;
    for (const auto& [label, value] : statistics->RunValues())
        TreeView->addTopLevelItem(new QTreeWidgetItem(QStringList{ValueText(label, value)}));
    for (const auto& [name, values] : statistics->ObjectValues()) {
        auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(DisplayText(name))});
        for (const auto& [label, value] : values) node->addChild(new QTreeWidgetItem(QStringList{ValueText(label, value)}));
        TreeView->addTopLevelItem(node);
    }
}
