// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SweepResults.h"

#include <QFile>
#include <QMessageBox>

#include "core/Encoding.h"
#include "stats/SeriesReport.h"
#include "ui/Statwnd.h"

std::vector<std::string> TSweepResults::CsvComments() const {
    std::vector<std::string> comments;
    for (const std::string& text : OverrideTexts) comments.push_back("override: " + DisplayText(text));
    for (const std::string& text : SweepTexts) comments.push_back("sweep: " + DisplayText(text));
    const std::vector<TSweepVariant>& variants = Settings.Variants;
    for (std::size_t i = 0; i < variants.size(); ++i)
        comments.push_back("variant " + std::to_string(i + 1) + ": " + SweepSettingsText(variants[i].Texts()));
    return comments;
}

bool TSweepResults::WriteRunsCsv(const std::string& path, std::string* error) const {
    std::vector<const TSeriesResults*> series;
    for (const auto& record : Records) series.push_back(&record->Series());
    return WriteSeriesCsv(path, series, CsvComments(), true, error);
}

bool TSweepResults::WriteComparisonCsv(const std::string& path, std::string* error) const {
    return WriteSweepCsv(path, Rows, error);
}

namespace {
const QStringList kCsvFilters = {"Таблицы CSV (*.csv)", "Все файлы (*)"};

void TellSaved(QWidget* parent, bool saved, const std::string& error) {
    if (saved)
        QMessageBox::information(parent, "Информация", "Таблица сохранена.");
    else
        QMessageBox::critical(parent, "Ошибка",
                              "Не удалось записать таблицу.\n" + QString::fromStdString(DisplayText(error)));
}
}  // namespace

void SaveSweepRunsClick(QWidget* parent, const TSweepResults& results) {
    const QString path = AskSaveFileName(parent, "Сохранить таблицу прогонов", kCsvFilters, "csv");
    if (path.isEmpty()) return;
    std::string error;
    const bool saved = results.WriteRunsCsv(QFile::encodeName(path).toStdString(), &error);
    TellSaved(parent, saved, error);
}

void SaveComparisonClick(QWidget* parent, const std::vector<TSweepRow>& rows) {
    const QString path = AskSaveFileName(parent, "Сохранить таблицу сравнения", kCsvFilters, "csv");
    if (path.isEmpty()) return;
    std::string error;
    const bool saved = WriteSweepCsv(QFile::encodeName(path).toStdString(), rows, &error);
    TellSaved(parent, saved, error);
}
