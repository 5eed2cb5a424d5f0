#pragma once

#include <QApplication>

// The program's application object: an error that escapes a handler is
// shown in a message box, and the program goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
