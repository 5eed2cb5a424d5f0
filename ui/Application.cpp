// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

#include "core/Failure.h"
#include "ui/ErrorBox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Without the translation Qt's texts stay English; nothing else changes.
    qtTranslationLoaded = qtTranslation.load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                          installTranslator(&qtTranslation);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    std::string message;
    TErrorPlace place;
    try {
        return QApplication::notify(receiver, event);
    } catch (const TException& failure) {
        message = failure.GetMessage();
        place = failure.GetPlace();
    } catch (...) {
        // Memory, a stream, another library: named, and the window goes on.
        message = CurrentFailureText();
    }
    ShowError(activeWindow(), message, place);
    return false;
}
