// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <ostream>

#include "UiTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Comparewnd.h"
#include "ui/RowsView.h"
#include "ui/Warinfo.h"

using testing_support::DispatcherScope;
using testing_support::MakeTTH;
using ui_testing::SceneThread;
using ui_testing::WaitUntil;

namespace {

// Checks the information window that a double click in the main window's object list opens: its
// layout, its closing, and when its rows change. The first fixture builds one named object in a
// dispatcher and drives the window by direct calls, so a form's rows change only when its refresh
// is invoked. The second starts a real worker and shows that the redraw timer refreshes an open
// form too. Expected values are read back from cells of the form's table, by position or by label.
QString NameRow(const TObjectInfoForm& form) {
    const QTableWidgetItem* item = form.ObjectView->item(0, 1);
    return item ? item->text() : QString();
}

class InfoWindowTest : public ::testing::Test {
protected:
    // The object gets its name before the list is filled, and row 0 must be current before a test
    // calls ObjectsListDblClick, which takes no argument and acts on the current entry.
    InfoWindowTest() {
        object = new TProtectedObject(Vector3D(0, 0, 0), MakeTTH("Склад", "6"));
        object->SetName("Склад 1");
        window.show();
        window.UpdateButtonClick();
        window.ObjectsList->setCurrentRow(0);
    }

    // Two double clicks on the same entry give two separate forms. Both are children of the main
    // window, which is how findChildren reaches them.
    QList<TObjectInfoForm*> OpenTwo() {
        window.ObjectsListDblClick();
        window.ObjectsListDblClick();
        return window.findChildren<TObjectInfoForm*>();
    }

    // Declared first, so the dispatcher exists before the constructor body creates the object, and
    // it is destroyed after the window.
    DispatcherScope scope;
    // The fixture never deletes this pointer. Tests that need the object gone do so themselves,
    // and must not use it afterwards.
    TProtectedObject* object;
    TMainWindow window;
};

TEST_F(InfoWindowTest, FormAsLaidOut) {
    window.ObjectsListDblClick();
    const auto forms = window.findChildren<TObjectInfoForm*>();
    ASSERT_EQ(forms.size(), 1);
    const TObjectInfoForm& form = *forms[0];
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowFlags() & Qt::Tool);
    // Several may be open: each is titled with its object's name.
    EXPECT_EQ(form.windowTitle(), "Информация об объекте: Склад 1");
    EXPECT_EQ(form.size(), QSize(430, 481));
    // The names' column fits the names; the values take the rest.
    EXPECT_EQ(form.ObjectView->columnWidth(0) + form.ObjectView->columnWidth(1), form.ObjectView->viewport()->width());
    EXPECT_FALSE(form.ObjectView->horizontalScrollBar()->isVisible());
    EXPECT_EQ(form.Panel1->height(), 30);
    EXPECT_EQ(form.BitBtn1->text(), "Обновить");
    ASSERT_EQ(form.ObjectView->rowCount(), 2);
    EXPECT_EQ(form.ObjectView->item(0, 0)->text(), "Имя");
    EXPECT_TRUE(form.ObjectView->item(0, 0)->font().bold());
    EXPECT_FALSE(form.ObjectView->item(0, 1)->font().bold());
    EXPECT_EQ(NameRow(form), "Склад 1");
}

// Escape closes the secondary windows that are not dialogs, as it closes
// the dialogs; the main window stays.
TEST_F(InfoWindowTest, EscapeClosesTheSecondaryWindows) {
    window.ObjectsListDblClick();
    const auto forms = window.findChildren<TObjectInfoForm*>();
    ASSERT_EQ(forms.size(), 1);
    // The main window is the parent and deletes it, so the test does not.
    auto* compare = new TCompareWindow(&window);
    compare->show();
    for (QWidget* secondary : {static_cast<QWidget*>(forms[0]), static_cast<QWidget*>(compare)}) {
        SCOPED_TRACE(secondary->metaObject()->className());
        secondary->activateWindow();
        // Activation is asynchronous, so the key is sent only once the window system has made this
        // window active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(secondary));
        QTest::keyClick(secondary, Qt::Key_Escape);
        EXPECT_FALSE(secondary->isVisible());
    }
    EXPECT_TRUE(window.isVisible());
}

TEST_F(InfoWindowTest, TwoWindowsOnOneObjectRefreshIndependently) {
    const auto forms = OpenTwo();
    ASSERT_EQ(forms.size(), 2);
    // Renaming alone leaves both forms as they are; each shows the new name only after its own
    // refresh.
    object->SetName("Склад 2");
    forms[0]->BitBtn1->click();
    EXPECT_EQ(NameRow(*forms[0]), "Склад 2");
    EXPECT_EQ(NameRow(*forms[1]), "Склад 1");
    forms[1]->BitBtn1Click();
    EXPECT_EQ(NameRow(*forms[1]), "Склад 2");

    // Closing only hides: the main window still owns the form.
    forms[0]->close();
    EXPECT_EQ(window.findChildren<TObjectInfoForm*>().size(), 2);
}

TEST_F(InfoWindowTest, RowsStayOnceTheObjectOrTheRunIsGone) {
    const auto forms = OpenTwo();
    delete object;
    forms[0]->BitBtn1Click();
    EXPECT_EQ(NameRow(*forms[0]), "Склад 1");
    EXPECT_EQ(forms[0]->ObjectView->rowCount(), 2);

    // The first form was refreshed with the object gone but the run alive; the second now meets no
    // run at all.
    scope.Destroy();
    forms[1]->BitBtn1Click();
    EXPECT_EQ(NameRow(*forms[1]), "Склад 1");
}

TEST_F(InfoWindowTest, ANewObjectAtTheSameAddressIsNotTakenForTheOldOne) {
    window.ObjectsListDblClick();
    TObjectInfoForm* form = window.findChildren<TObjectInfoForm*>().front();
    // Fetched before the destructor call, since the old object may not be read after it.
    TTH* tth = object->GetTTH();
    object->~TProtectedObject();
    // Placement new reuses the same storage, which guarantees an equal address; delete followed by
    // new would not. A form that compared only addresses would now show the successor's name.
    auto* successor = new (object) TProtectedObject(Vector3D(0, 0, 0), tth);
    successor->SetName("Другой");
    form->BitBtn1Click();
    EXPECT_EQ(NameRow(*form), "Склад 1");
}

TEST_F(InfoWindowTest, NothingOpensForAGoneObjectOrWithoutARun) {
    delete object;
    window.ObjectsListDblClick();
    EXPECT_TRUE(window.findChildren<TObjectInfoForm*>().empty());
    scope.Destroy();
    window.ObjectsListDblClick();
    EXPECT_TRUE(window.findChildren<TObjectInfoForm*>().empty());
}

// A run of one named aircraft that counts its ticks, until stopped.
void BuildScout() {
    new ui_testing::SceneAnchor;
    auto* scout =
        new ui_testing::SceneFlyer(Vector3D(0, 0, 3000), Vector3D(0.1f, 0.1f, 0), MakeTTH("Самолет", ""), 0, 100);
    scout->SetName("Разведчик");
}

// Finds the value by its label, so the row's position does not matter. A missing row gives a
// marker text, which a test can tell from an empty value.
QString RowValue(const TObjectInfoForm& form, const QString& name) {
    for (int row = 0; row < form.ObjectView->rowCount(); ++row) {
        const QTableWidgetItem* label = form.ObjectView->item(row, 0);
        const QTableWidgetItem* value = form.ObjectView->item(row, 1);
        if (label && value && label->text() == name) return value->text();
    }
    return QString("<нет строки>");
}

struct PaceCase {
    const char* Name;
    int Track;  // position of the speed slider
};

// GoogleTest finds this overload by the argument's namespace and prints the case name instead of
// raw bytes.
void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.Name; }

// Nothing is painted: Debian's Qt paints in a thread pool of its own, through
// hand-offs ThreadSanitizer cannot see, and the rows are read without it.
class InfoWindowDuringARun : public ::testing::TestWithParam<PaceCase>, private QObject {
protected:
    // A filter on the application object sees events before their receivers do. It is removed in
    // TearDown because the application outlives the fixture.
    void SetUp() override { qApp->installEventFilter(this); }
    void TearDown() override { qApp->removeEventFilter(this); }

private:
    // Returning true stops the event there, so the widget never receives it; other events pass
    // through.
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        return type == QEvent::Expose || type == QEvent::UpdateRequest || type == QEvent::Paint;
    }
};

// An open information window follows the run with the main window's list,
// at each of its redraws, without its button being pressed. While the
// redraws are held the run goes on and the rows stay as they were: nothing
// else refreshes them.
TEST_P(InfoWindowDuringARun, FollowsTheRunAtEachRedraw) {
    ui_testing::SceneWindow window;
    window.MakeWorker = [] { return std::make_unique<SceneThread>(BuildScout); };
    window.show();
    window.TimeTrack->setValue(GetParam().Track);
    window.PlayButton->click();
    // Asks the window for its worker at each call; the result is null while there is none or it
    // has another type.
    const auto worker = [&] { return dynamic_cast<SceneThread*>(window.Worker()); };
    ASSERT_TRUE(WaitUntil([&] { return worker() && worker()->EventsRun() >= 3; }, 30000));

    // Stopped before the form opens, so no redraw can change the rows between opening and the
    // reading kept in opened.
    window.RedrawTimer->stop();
    window.UpdateButtonClick();
    const auto listed = window.ObjectsList->findItems("Разведчик", Qt::MatchExactly);
    ASSERT_EQ(listed.size(), 1);
    window.ObjectsList->setCurrentItem(listed.first());
    window.ObjectsListDblClick();
    const auto forms = window.findChildren<TObjectInfoForm*>();
    ASSERT_EQ(forms.size(), 1);
    const TObjectInfoForm& form = *forms[0];
    QSignalSpy pressed(form.BitBtn1, &QPushButton::clicked);
    const QString opened = RowValue(form, "Тиков");
    ASSERT_NE(opened, "<нет строки>");

    // The count is taken after opening, so progress is measured from there: opened at 5 events,
    // the wait lasts until 25.
    const int eventsAtOpening = worker()->EventsRun();
    ASSERT_TRUE(WaitUntil([&] { return worker()->EventsRun() >= eventsAtOpening + 20; }, 30000));
    EXPECT_EQ(RowValue(form, "Тиков"), opened);

    window.RedrawTimer->start();
    EXPECT_TRUE(WaitUntil([&] { return RowValue(form, "Тиков") != opened; }, 30000))
        << "still " << opened.toStdString();
    // The wait above accepts any different text; comparing as numbers proves growth, as from 99 to
    // 100, which text order would get wrong.
    EXPECT_GT(RowValue(form, "Тиков").toInt(), opened.toInt());
    EXPECT_EQ(pressed.count(), 0);
    window.StopButton->click();
}

// At slider position 20 a model second takes 40 ms, at 40 it takes none, so the redraws are
// checked against both a paced and a free-running worker.
INSTANTIATE_TEST_SUITE_P(Pace, InfoWindowDuringARun, ::testing::Values(PaceCase{"Paced", 20}, PaceCase{"Unpaced", 40}),
                         [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.Name); });

}  // namespace
