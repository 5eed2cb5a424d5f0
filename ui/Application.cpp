#include "ui/Application.h"

#include <QMessageBox>
#include <exception>

#include "core/Encoding.h"
#include "core/Exceptions.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const TException& failure) {
        message = QString::fromStdString(DisplayText(failure.GetMessage()));
    } catch (const std::exception& failure) {
        message = QString::fromStdString(DisplayText(failure.what()));
    }
    QMessageBox::critical(activeWindow(), "Ошибка", message);
    return false;
}
