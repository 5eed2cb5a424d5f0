// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>

#include "ui/Application.h"
#include "ui/ErrorBox.h"

namespace {

TErrorPlace Place(std::string file, int line, std::string section, std::string key, std::string value = "") {
    TErrorPlace place;
    place.File = std::move(file);
    place.Line = line;
    place.Section = std::move(section);
    place.Key = std::move(key);
    place.Value = std::move(value);
    return place;
}

// The error box explains the failure in Russian beside the run log's fixed
// message, and says where it was met as far as that is known; a message of
// its own (with names or figures in it) follows as the log has it.
TEST(ErrorBox, SaysWhatAndWhereBesideTheMessageOfTheLog) {
    struct Case {
        const char* Name;
        std::string Message;
        TErrorPlace Where;
        QString Text;
    };
    const std::vector<Case> cases = {
        {"non-numeric value", "Syntax error", Place("war.ini", 12, "set_sam", "gamma", "abc"),
         "Синтаксическая ошибка (Syntax error): файл war.ini, строка 12, секция [set_sam], ключ gamma, "
         "значение «abc»."},
        {"missing key", "Wrong type", Place("", 0, "obj_radar", "X"),
         "Ключ отсутствует или его значение имеет неверный тип (Wrong type): секция [obj_radar], ключ X."},
        {"file without a line", "Cannot open file \"war.ini\"", Place("war.ini", 0, "", ""),
         "Не удается открыть файл «war.ini»: файл war.ini.\nЗапись в журнале прогона: Cannot open file \"war.ini\""},
        {"unknown class of a set", "Unknown class id", Place("sets.ini", 4, "t_sam", "classid", "\"SAM\""),
         "Неизвестный класс объекта (Unknown class id): файл sets.ini, строка 4, секция [t_sam], ключ classid, "
         "значение «\"SAM\"»."},
        {"bad value", "Bad value of \"maxR\" in set \"R\": negative", TErrorPlace(),
         "Недопустимое значение ключа maxR в наборе «R»: negative.\n"
         "Запись в журнале прогона: Bad value of \"maxR\" in set \"R\": negative"},
        {"count out of its limits", "Bad value of \"aircrafts\" in set \"Base\": not a count of aircraft (0 to 10000)",
         Place("", 0, "obj_base", ""),
         "Недопустимое значение ключа aircrafts в наборе «Base»: не количество самолетов (от 0 до 10000): "
         "секция [obj_base].\nЗапись в журнале прогона: Bad value of \"aircrafts\" in set \"Base\": not a count of "
         "aircraft (0 to 10000)"},
        {"too many objects", "Too many objects in the scenario: war.ini has 2001, one run may hold 2000",
         Place("war.ini", 0, "", ""),
         "Слишком много объектов в сценарии: в war.ini их 2001, а один прогон вмещает не больше 2000: файл "
         "war.ini.\nЗапись в журнале прогона: Too many objects in the scenario: war.ini has 2001, one run may hold "
         "2000"},
        {"too many aircraft",
         "Bad value of \"aircrafts\" in set \"Base\": brings the aircraft of the scenario to 20001, more than the "
         "20000 one run may hold",
         TErrorPlace(),
         "Недопустимое значение ключа aircrafts в наборе «Base»: доводит число самолетов сценария до 20001, а один "
         "прогон вмещает не больше 20000.\nЗапись в журнале прогона: Bad value of \"aircrafts\" in set \"Base\": "
         "brings the aircraft of the scenario to 20001, more than the 20000 one run may hold"},
        {"too many aircraft-hours",
         "Bad value of \"aircrafts\" in set \"Base\": 313 aircraft in a run that may last 172800 s "
         "(max_model_time) are more than the 15000 aircraft-hours one run may take; lower max_model_time to "
         "172523 s or less, or take fewer aircraft",
         TErrorPlace(),
         "Недопустимое значение ключа aircrafts в наборе «Base»: 313 самолетов в прогоне длиной до 172800 с "
         "(max_model_time) — больше 15000 самолето-часов, допустимых для одного прогона; уменьшите max_model_time "
         "до 172523 с или меньше либо возьмите меньше самолетов.\nЗапись в журнале прогона: Bad value of "
         "\"aircrafts\" in set \"Base\": 313 aircraft in a run that may last 172800 s (max_model_time) are more "
         "than the 15000 aircraft-hours one run may take; lower max_model_time to 172523 s or less, or take fewer "
         "aircraft"},
        {"explained message", "Parse error\ninclude cycle: war.ini -> a.ini -> war.ini", Place("a.ini", 2, "", ""),
         "Ошибка разбора: неверное число, недопустимый символ или слишком глубокое вложение файлов (Parse error): "
         "файл a.ini, строка 2.\nПодробности: файлы включают друг друга: war.ini -> a.ini -> war.ini"},
        {"unknown message", "Something else", TErrorPlace(),
         "Ошибка при выполнении.\nЗапись в журнале прогона: Something else"},
        {"memory", "Out of memory", TErrorPlace(), "Недостаточно памяти (Out of memory)."},
        {"unknown exception", "Unexpected failure of an unknown kind", TErrorPlace(),
         "Непредвиденная ошибка (Unexpected failure of an unknown kind)."},
        {"file read", "Cannot read file \"a.ini\": Input/output error", Place("a.ini", 0, "", ""),
         "Не удается прочитать файл: файл a.ini.\nЗапись в журнале прогона: Cannot read file \"a.ini\": "
         "Input/output error"},
        // Names from a Windows-1251 file are shown readably.
        {"cp1251 section", "Syntax error", Place("war.ini", 3, "\xd0\xe0\xe4\xe0\xf0", "", "\xf5"),
         "Синтаксическая ошибка (Syntax error): файл war.ini, строка 3, секция [Радар], значение «х»."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorText(c.Message, c.Where), c.Text);
    }
}

TEST(ErrorBox, IsWideEnoughForAPathAndAMessage) {
    TErrorBox box(nullptr, ErrorText("Wrong type", Place("", 0, "a", "X")));
    box.show();
    EXPECT_GE(box.width(), TErrorBox::kMinimumTextWidth);
    EXPECT_EQ(box.windowTitle(), "Ошибка");
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    box.close();
}

// Qt's own buttons and dialogs speak Russian where Qt's translation is
// installed (Debian: qt6-translations-l10n); without it they stay English.
TEST(Application, QtsOwnTextsAreRussianWhereTheTranslationIsInstalled) {
    auto* application = qobject_cast<TApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    const QString installed = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
    if (!QFileInfo::exists(installed)) GTEST_SKIP() << "no " << installed.toStdString();
    EXPECT_TRUE(application->HasQtTranslation());
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), "Сохранить");
}

}  // namespace
