#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>

#include "ui/Application.h"
#include "ui/ErrorBox.h"

namespace {

TErrorPlace Place(std::string file, int line, std::string section, std::string key) {
    TErrorPlace place;
    place.File = std::move(file);
    place.Line = line;
    place.Section = std::move(section);
    place.Key = std::move(key);
    return place;
}

// The error box explains the failure in Russian, says where it was met as
// far as that is known, and ends with the message as the run log has it.
TEST(ErrorBox, SaysWhatWhereAndTheMessageOfTheLog) {
    struct Case {
        const char* Name;
        std::string Message;
        TErrorPlace Where;
        QString Text;
    };
    const std::vector<Case> cases = {
        {"missing key", "Wrong type", Place("", 0, "obj_radar", "X"),
         "Ключ отсутствует или его значение имеет неверный тип.\nРаздел [obj_radar], ключ X\nСообщение: Wrong type"},
        {"syntax", "Syntax error", Place("sets/radars.ini", 14, "radar_p18", ""),
         "Синтаксическая ошибка.\nФайл: sets/radars.ini, строка 14\nРаздел [radar_p18]\nСообщение: Syntax error"},
        {"file without a line", "Cannot open file \"war.ini\"", Place("war.ini", 0, "", ""),
         "Не удается открыть файл.\nФайл: war.ini\nСообщение: Cannot open file \"war.ini\""},
        {"key alone", "Wrong type", Place("", 0, "", "name"),
         "Ключ отсутствует или его значение имеет неверный тип.\nКлюч name\nСообщение: Wrong type"},
        {"bad value", "Bad value of \"maxR\" in set \"R\": negative", TErrorPlace(),
         "Недопустимое значение.\nСообщение: Bad value of \"maxR\" in set \"R\": negative"},
        {"unknown message", "Shit happens", TErrorPlace(), "Ошибка при выполнении.\nСообщение: Shit happens"},
        // A section name from a Windows-1251 file is shown readably.
        {"cp1251 section", "Syntax error", Place("war.ini", 3, "\xd0\xe0\xe4\xe0\xf0", ""),
         "Синтаксическая ошибка.\nФайл: war.ini, строка 3\nРаздел [Радар]\nСообщение: Syntax error"},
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
