// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Warinfo.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Encoding.h"
#include "ui/RowsView.h"
#include "ui/WindowKeys.h"
#include "ui/WindowSettings.h"

namespace {
constexpr int kPanelHeight = 30;
}  // namespace

TObjectInfoForm::TObjectInfoForm(QWidget* owner, const TObjectRef& object, std::function<TRun*()> run)
    : QWidget(owner, Qt::Tool), WatchedRun(std::move(run)), Shown(object) {
    // Several may be open at once: each says whose rows it shows.
    setWindowTitle("Информация об объекте: " + QString::fromStdString(DisplayText(object.Object->GetName())));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(430, 481);

    ObjectView = new TRowsView(this);
    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(kPanelHeight);
    BitBtn1 = new QPushButton("Обновить", Panel1);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    panelLayout->addStretch();
    panelLayout->addWidget(BitBtn1);
    panelLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ObjectView);
    layout->addWidget(Panel1);

    connect(BitBtn1, &QPushButton::clicked, this, &TObjectInfoForm::BitBtn1Click);
    CloseOnEscape(this);
    RememberWindowLayout(this, "object");
}

void TObjectInfoForm::Fill() { ObjectView->Fill(*Shown.Object->GetInfo()); }

void TObjectInfoForm::BitBtn1Click() {
    TDispatcherAccess dispatcher(WatchedRun ? WatchedRun() : nullptr);
    if (dispatcher && Shown.HeldBy(*dispatcher.Get())) Fill();
}
